// quintar-admin chart as a whole process, the way a user runs it: a
// Börkey -> Silca chart of 20,000 and of 200,000 blanks (every blank has a
// Börkey number, two in three a Silca number), without profiles.
//   build/bench/bench_chart --benchmark_repetitions=5
// Time is the wall time of the process (start-up, both passes, writing the
// PDF); "peak_rss_MiB" is the process's peak resident memory, so the two
// sizes show whether memory stays flat as the chart grows.
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace quintar;
namespace fs = std::filesystem;

// One store per size, made once and shared by the repetitions.
const test::TempDir& Catalogue(int blanks)
{
    static std::map<int, std::unique_ptr<test::TempDir>> made;
    auto& dir = made[blanks];
    if (dir)
        return *dir;
    dir = std::make_unique<test::TempDir>();
    auto db = store::Database::CreateDatabase(dir->file(schema::KeyBlankStore));
    auto table = CreateKeyBlankTable(*db);
    db->BeginTrans();
    char number[24];
    for (int i = 0; i < blanks; ++i) {
        table->AddNew();
        for (int f = 0; f < SupplierCount; ++f)
            table->SetValue(f, std::string("  "));
        std::snprintf(number, sizeof number, "BQ-%06d", (i * 7919) % blanks); // stored out of order
        table->SetValue(1, ScrambleText(number));
        if (i % 3 != 0) {
            std::snprintf(number, sizeof number, "SQ%05dA", i);
            table->SetValue(9, ScrambleText(number));
        }
        table->Update();
    }
    db->CommitTrans();
    table->Close();
    db->Close();
    return *dir;
}

void BM_ChartProcess(benchmark::State& state)
{
    const test::TempDir& data = Catalogue(static_cast<int>(state.range(0)));
    const std::string out = data.file("chart.pdf");
    long peakKiB = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            execl(QUINTAR_ADMIN_PROGRAM, "quintar-admin", "--data", data.dir().c_str(), "chart", "--from", "BOE",
                  "--to", "SIL", out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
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
BENCHMARK(BM_ChartProcess)->Arg(20'000)->Arg(200'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
