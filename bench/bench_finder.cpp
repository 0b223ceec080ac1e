// The finder on a large catalogue: 200,000 key blanks, each of the 20
// numberings present on one blank in five (the rest blank).
//   - one keystroke through the finder window (offscreen): the search and the
//     redraw of its results, for texts of 1, 2, 4 and 8 characters;
//   - typing texts of 1 to 6 characters (worn first characters among them),
//     each keystroke timed: median and 99th percentile, wall and CPU;
//   - the rebuild of the number index from scratch;
//   - quintar-admin find as a whole process, on the current index.
// Each is repeated 5 times; the median of the repetitions is the figure.
//
//   build/bench/bench_finder

#include "finder/finder_window.h"
#include "finder/index_upkeep.h"
#include "finder/number_index.h"
#include "large_catalogue.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace quintar;

constexpr int KeyBlanks = 200'000;

// Numbers as the makers write them: letters and digits, some with a dash.
std::string Number(std::mt19937& random, const Supplier& supplier)
{
    std::uniform_int_distribution<int> digits(0, 999'999), kind(0, 2);
    char text[24];
    switch (kind(random)) {
    case 0:
        std::snprintf(text, sizeof text, "%.2s%06d", supplier.fieldCode, digits(random));
        break;
    case 1:
        std::snprintf(text, sizeof text, "%d-%04d", digits(random) % 90 + 10, digits(random) % 10000);
        break;
    default:
        std::snprintf(text, sizeof text, "HU%dP%d", digits(random) % 200, digits(random) % 9 + 1);
        break;
    }
    return text;
}

class LargeCatalogue {
public:
    LargeCatalogue()
    {
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> present(0, 4);
        bench::AddKeyBlanks(catalogue, KeyBlanks, [&](int) {
            test::KeyBlankNumbers numbers;
            for (const Supplier& supplier : Suppliers())
                if (present(random) == 0)
                    numbers[supplier.fieldCode] = Number(random, supplier);
            return numbers;
        });
        finder::KeepNumberIndex(*catalogue.state().KeyBlanks.database);
        finder::NumberIndexBuilder(*catalogue.state().KeyBlanks.database).Finish();
        catalogue.state().Settings.SetTargetSupplier(4);
    }
    test::CatalogueFixture catalogue;
};

LargeCatalogue& Catalogue()
{
    static LargeCatalogue large;
    return large;
}

void BM_Keystroke(benchmark::State& state, std::vector<std::string> texts)
{
    Catalogue();
    test::ScriptedDialogs dialogs;
    finder::FinderWindow window(Catalogue().catalogue.state().ForFinder(), 4);
    window.show();
    auto* box = window.findChild<QLineEdit*>("Text1");
    std::size_t next = 0;
    for (auto _ : state) {
        box->setText(QString::fromLatin1(texts[next++ % texts.size()].c_str())); // searches at once
        window.repaint();
    }
    state.counters["shown"] = window.ResultCount();
}
BENCHMARK_CAPTURE(BM_Keystroke, 1_char, std::vector<std::string> { "1", "H", "B", "3", "T", "5" })
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Keystroke, 2_chars, std::vector<std::string> { "HU", "BO", "12", "3-", "TA", "57" })
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Keystroke, 4_chars, std::vector<std::string> { "hu 1", "BO12", "12-3", "ta 0", "571", "hu-66" })
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Keystroke, 8_chars, std::vector<std::string> { "BO123456", "12-3456", "hu 12p3", "TA000001" })
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Typing as at the counter, one character at a time, texts of 1 to 6
// characters: whole numbers' beginnings and ones with a worn first character
// or two (whose search goes on into the worn keys). Each keystroke (search and
// redraw) is timed by itself: "median_ms" and "p99_ms" over every keystroke of
// every run.
void BM_KeystrokeTyping(benchmark::State& state)
{
    Catalogue();
    test::ScriptedDialogs dialogs;
    finder::FinderWindow window(Catalogue().catalogue.state().ForFinder(), 4);
    window.show();
    auto* box = window.findChild<QLineEdit*>("Text1");
    const std::vector<std::string> words = { "HU12P3", "U12P3", "12P3", "BO1234", "O12345", "123456", "12-345",
        "2-3456", "-3456", "TA0000", "A00000", "SK9999" };
    // The thread's own CPU time beside the wall time: on a busy machine the
    // wall time's tail is the scheduler's.
    auto cpuMs = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    std::vector<double> times, cpuTimes;
    for (auto _ : state) {
        for (const std::string& word : words) {
            for (std::size_t n = 1; n <= word.size() && n <= 6; ++n) {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = cpuMs();
                box->setText(QString::fromLatin1(word.substr(0, n).c_str())); // searches at once
                window.repaint();
                cpuTimes.push_back(cpuMs() - cpuStart);
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        }
    }
    auto percentile = [](std::vector<double>& values, std::size_t per100) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, values.size() * per100 / 100)];
    };
    state.counters["median_ms"] = percentile(times, 50);
    state.counters["p99_ms"] = percentile(times, 99);
    state.counters["cpu_median_ms"] = percentile(cpuTimes, 50);
    state.counters["cpu_p99_ms"] = percentile(cpuTimes, 99);
}
BENCHMARK(BM_KeystrokeTyping)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RebuildFromScratch(benchmark::State& state)
{
    store::Database& db = *Catalogue().catalogue.state().KeyBlanks.database;
    for (auto _ : state) {
        state.PauseTiming();
        db.DeleteTableDef(finder::index_schema::EntryTable);
        db.DeleteTableDef(finder::index_schema::MarkerTable);
        state.ResumeTiming();
        finder::NumberIndexBuilder(db).Finish();
    }
}
BENCHMARK(BM_RebuildFromScratch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_AdminFindProcess(benchmark::State& state)
{
    const std::string dir = Catalogue().catalogue.state().DataDirectory;
    const char* texts[] = { "bo 12", "hu-66", "12-34", "TA000001" };
    std::size_t next = 0;
    rusage before {};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        const char* argv[] = { QUINTAR_ADMIN_PROGRAM, "--data", dir.c_str(), "find", texts[next++ % 4], nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            state.SkipWithError("cannot start quintar-admin");
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
            state.SkipWithError("quintar-admin find failed");
    }
    // The processes' own CPU time, user and system, per run: the figure the
    // machine's load does not stretch.
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    state.counters["process_cpu_ms"]
        = (ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime))
        / double(state.iterations());
}
BENCHMARK(BM_AdminFindProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
