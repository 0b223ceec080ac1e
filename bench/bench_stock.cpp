// quintar-admin stock for beside quintar-admin lookup, each as a whole
// process, on 200,000 key blanks (every numbering present on one blank in
// five, BOE on every one) with 5,000 stock entries spread over the
// equivalents of 2,500 of them. The two run in turn, 20 times each, on the
// numbers of blanks in stock; the figure is the median wall time of each and
// the ratio of the medians.
//
//   build/bench/bench_stock [FOLDER]   (FOLDER: made once and kept for re-runs)

#include "finder/number_index.h"
#include "large_catalogue.h"
#include "stock/stock.h"
#include "store/catalogue_schema.h"
#include "store/transaction.h"
#include "text/scramble.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace quintar;

constexpr int KeyBlanks = 200'000;
constexpr int StockedBlanks = 2'500; // two entries each
constexpr int Runs = 20;

std::string BlankNumber(int i)
{
    return bench::Numbered("BO", i);
}

// The stores in `folder`, as quintar-admin create and an import make them.
void Prepare(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    std::unique_ptr<store::Database> keyBlanks = store::Database::CreateDatabase(folder + schema::KeyBlankStore);
    {
        std::unique_ptr<store::Table> table = CreateKeyBlankTable(*keyBlanks);
        finder::KeepNumberIndex(*keyBlanks);
        std::mt19937 random(20261218);
        std::uniform_int_distribution<int> present(0, 4);
        for (int first = 0; first < KeyBlanks; first += 10'000) {
            store::Transaction batch(*keyBlanks, store::Transaction::Inserts::Batched);
            for (int i = first; i < first + 10'000; ++i) {
                table->AddNew();
                for (int s = 0; s < SupplierCount; ++s) {
                    const bool has = s == 1 || s == 9 || present(random) == 0;
                    table->SetValue(s,
                        has ? ScrambleText(s == 1
                                ? BlankNumber(i)
                                : bench::Numbered(Suppliers()[static_cast<std::size_t>(s)].fieldCode, i))
                            : std::string("  "));
                }
                table->Update();
            }
            batch.Commit();
        }
        table->Close();
        finder::NumberIndexBuilder(*keyBlanks).Finish();
    }
    keyBlanks->Close();
    {
        std::unique_ptr<store::Database> vehicles = store::Database::CreateDatabase(folder + schema::VehicleStore);
        CreateVehicleTable(*vehicles)->Close();
        vehicles->Close();
        std::unique_ptr<store::Database> pictures = store::Database::CreateDatabase(folder + schema::PictureStore);
        CreatePictureTable(*pictures);
        pictures->Close();
    }

    std::unique_ptr<store::Database> db = store::Database::CreateDatabase(folder + schema::StockStore);
    CreateStockTables(*db);
    {
        stock::Stock held(*db);
        std::vector<stock::Stock::SetLine> lines;
        for (int n = 0; n < StockedBlanks; ++n) {
            const int blank = n * (KeyBlanks / StockedBlanks);
            lines.push_back({ 1, BlankNumber(blank), { n % 40, std::string("Lade ") + std::to_string(n % 300), 2 } });
            lines.push_back({ 9, bench::Numbered("SIL", blank), { 5, std::string("Wand"), 1 } });
        }
        held.SetAll(lines);
    }
    db->Close();
}

// Wall milliseconds of one run; exits the benchmark when the run fails.
double Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s %s\n", arguments[3].c_str(), arguments[4].c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return (times[times.size() / 2] + times[(times.size() - 1) / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "/tmp/quintar-bench-stock/";
    if (!std::filesystem::exists(folder + "LAGER.MDB")) {
        std::printf("making %d key blanks and %d stock entries in %s\n", KeyBlanks, 2 * StockedBlanks, folder.c_str());
        Prepare(folder);
    }
    std::vector<double> stockFor, lookup;
    for (int i = 0; i < Runs + 1; ++i) { // the first pair warms the cache and is not counted
        const std::string number = BlankNumber((i * 37 % StockedBlanks) * (KeyBlanks / StockedBlanks));
        const double a = Run({ QUINTAR_ADMIN_PROGRAM, "--data", folder, "stock", "for", "BOE", number });
        const double b = Run({ QUINTAR_ADMIN_PROGRAM, "--data", folder, "lookup", number, "--supplier", "BOE" });
        if (i > 0) {
            stockFor.push_back(a);
            lookup.push_back(b);
        }
    }
    const double a = Median(stockFor), b = Median(lookup);
    std::printf("stock for: median %.1f ms of %d runs\nlookup:    median %.1f ms of %d runs\nratio:     %.2f\n", a,
        Runs, b, Runs, a / b);
    return 0;
}
