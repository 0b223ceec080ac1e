// quintar-admin chart as a whole process, the way a user runs it: a
// Börkey -> Silca chart of 20,000 and of 150,000 blanks (every blank has a
// Börkey number, two in three a Silca number), and the Silca vehicle chart of
// 50,000 vehicles, without profiles.
//   build/bench/bench_chart --benchmark_repetitions=5
// Time is the wall time of the process (start-up, reading, layout, writing
// the PDF); "peak_rss_MiB" is the process's peak resident memory.
// With QUINTAR_BENCH_CATALOGUES=DIR the catalogues are made in DIR/keyblanks-N
// and DIR/vehicles-N and kept, so two builds' programs can be timed side by
// side on the same files.
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace quintar;
namespace fs = std::filesystem;

// A catalogue folder: a kept one under QUINTAR_BENCH_CATALOGUES, else a
// temporary one for the process's life.
struct Folder {
    std::unique_ptr<test::TempDir> temporary;
    std::string dir; // ends in "/"
    bool made = false;
};

Folder& FolderFor(const std::string& name)
{
    static std::map<std::string, Folder> folders;
    Folder& folder = folders[name];
    if (!folder.dir.empty())
        return folder;
    if (const char* kept = std::getenv("QUINTAR_BENCH_CATALOGUES")) {
        folder.dir = (fs::path(kept) / name).string() + "/";
        folder.made = fs::exists(folder.dir + schema::KeyBlankStore);
        fs::create_directories(folder.dir);
    } else {
        folder.temporary = std::make_unique<test::TempDir>();
        folder.dir = folder.temporary->dir();
    }
    return folder;
}

void AddBlanks(store::Database& db, int blanks, bool forVehicles)
{
    auto table = CreateKeyBlankTable(db);
    db.BeginTrans();
    char number[24];
    for (int i = 0; i < blanks; ++i) {
        table->AddNew();
        for (int f = 0; f < SupplierCount; ++f)
            table->SetValue(f, std::string("  "));
        if (forVehicles) {
            std::snprintf(number, sizeof number, "E%05d", i);
            table->SetValue(ErrebiSupplier, ScrambleText(number));
        } else {
            std::snprintf(number, sizeof number, "BQ-%06d", (i * 7919) % blanks); // stored out of order
            table->SetValue(1, ScrambleText(number));
        }
        if (i % 3 != 0) {
            std::snprintf(number, sizeof number, "SQ%05dA", i);
            table->SetValue(9, ScrambleText(number));
        }
        table->Update();
    }
    db.CommitTrans();
    table->Close();
}

const std::string& KeyBlankCatalogue(int blanks)
{
    Folder& folder = FolderFor("keyblanks-" + std::to_string(blanks));
    if (!folder.made) {
        auto db = store::Database::CreateDatabase(folder.dir + schema::KeyBlankStore);
        AddBlanks(*db, blanks, false);
        db->Close();
        folder.made = true;
    }
    return folder.dir;
}

// Vehicles over 400 makes, of the three kinds, each lock naming one of
// 2,000 blanks (two in three with a Silca number).
const std::string& VehicleCatalogue(int vehicles)
{
    Folder& folder = FolderFor("vehicles-" + std::to_string(vehicles));
    if (!folder.made) {
        auto keyBlanks = store::Database::CreateDatabase(folder.dir + schema::KeyBlankStore);
        AddBlanks(*keyBlanks, 2000, true);
        keyBlanks->Close();
        auto db = store::Database::CreateDatabase(folder.dir + schema::VehicleStore);
        auto table = CreateVehicleTable(*db);
        static const char* const locks[] = { "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM" };
        static const char* const kinds[] = { "AUTO", "AUTO", "AUTO", "LKW", "MOTORRAD" };
        char text[32];
        db->BeginTrans();
        for (int i = 0; i < vehicles; ++i) {
            table->AddNew();
            std::snprintf(text, sizeof text, "MAKE %03d", i % 400);
            table->SetValue("MARKE", ScrambleText(text));
            std::snprintf(text, sizeof text, "TYPE %d %s", i / 400, i % 11 == 0 ? "VARIANT SYNCRO" : "GT");
            table->SetValue("TYP", ScrambleText(text));
            table->SetValue("BJ_VON", ScrambleText("90"));
            table->SetValue("BJ_BIS", ScrambleText("99"));
            for (int lock = 0; lock < 5; ++lock) {
                if ((i + lock) % 4 == 3) {
                    table->SetValue(locks[lock], std::string("  "));
                    continue;
                }
                std::snprintf(text, sizeof text, "E%05d", (i * 13 + lock * 7) % 2000);
                table->SetValue(locks[lock], ScrambleText(text));
            }
            table->SetValue("FZ_TYP", ScrambleText(kinds[i % 5]));
            table->Update();
        }
        db->CommitTrans();
        table->Close();
        db->Close();
        folder.made = true;
    }
    return folder.dir;
}

void RunChart(benchmark::State& state, const std::string& data, const std::vector<std::string>& arguments)
{
    const std::string out = data + "chart.pdf";
    std::vector<std::string> all { "quintar-admin", "--data", data, "chart" };
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(out);
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    long peakKiB = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            execv(QUINTAR_ADMIN_PROGRAM, argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage {};
        wait4(child, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("quintar-admin chart failed");
            return;
        }
        state.SetIterationTime(seconds);
        peakKiB = usage.ru_maxrss;
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["pdf_KiB"] = static_cast<double>(fs::file_size(out)) / 1024.0;
}

void BM_ChartProcess(benchmark::State& state)
{
    RunChart(state, KeyBlankCatalogue(static_cast<int>(state.range(0))), { "--from", "BOE", "--to", "SIL" });
}
BENCHMARK(BM_ChartProcess)->Arg(20'000)->Arg(150'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_VehicleChartProcess(benchmark::State& state)
{
    RunChart(state, VehicleCatalogue(static_cast<int>(state.range(0))), { "--vehicles", "--to", "SIL" });
}
BENCHMARK(BM_VehicleChartProcess)->Arg(50'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
