// Start-up to a shown start window on catalogues of growing size: the time of
// the program's own work (the window's load and first show; the shutdown is
// not timed) and how much the resident memory grows during it.
//   build/bench/bench_startup

#include "shell/start_window.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using namespace quintar;

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string number(const char* prefix, long i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%07ld", prefix, i);
    return buffer;
}

// QUINTAR.MDB with `rows` blanks (numbers in a few makers' fields, blanks in
// the rest, as in a real catalogue), MOBILARO.MDB with `rows` vehicles, an
// empty PICTURE.MDB; built once per size.
const test::TempDir& catalogue(long rows)
{
    static std::map<long, std::unique_ptr<test::TempDir>> made;
    auto& dir = made[rows];
    if (dir)
        return *dir;
    dir = std::make_unique<test::TempDir>();

    auto keyBlanks = store::Database::CreateDatabase(dir->file(schema::KeyBlankStore));
    auto keyBlankTable = CreateKeyBlankTable(*keyBlanks);
    keyBlanks->BeginTrans();
    for (long i = 0; i < rows; ++i) {
        keyBlankTable->AddNew();
        for (int field = 0; field < SupplierCount; ++field)
            keyBlankTable->SetValue(field, field % 5 == 0 ? number("K", (i * 7919 + field) % rows) : std::string("  "));
        keyBlankTable->Update();
    }
    keyBlanks->CommitTrans();
    keyBlankTable->Close();
    keyBlanks->Close();

    auto vehicles = store::Database::CreateDatabase(dir->file(schema::VehicleStore));
    auto vehicleTable = CreateVehicleTable(*vehicles);
    vehicles->BeginTrans();
    for (long i = 0; i < rows; ++i) {
        vehicleTable->AddNew();
        vehicleTable->SetValue("MARKE", number("MARKE", i % 500));
        vehicleTable->SetValue("TYP", number("TYP", i));
        vehicleTable->SetValue("BJ_VON", std::string("90"));
        vehicleTable->SetValue("BJ_BIS", std::string("99"));
        vehicleTable->SetValue("ZUENDUNG", number("K", i % 1000));
        vehicleTable->SetValue("FZ_TYP", std::string("AUTO"));
        vehicleTable->Update();
    }
    vehicles->CommitTrans();
    vehicleTable->Close();
    vehicles->Close();

    auto pictures = store::Database::CreateDatabase(dir->file(schema::PictureStore));
    CreatePictureTable(*pictures);
    pictures->Close();
    return *dir;
}

void BM_StartupToShownStartWindow(benchmark::State& state)
{
    const test::TempDir& data = catalogue(state.range(0));
    test::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        StartWindow window(data.path().string());
        if (!window.load()) {
            state.SkipWithError("start-up failed");
            break;
        }
        window.show();
        QApplication::processEvents();
        growth = residentKiB() - before; // the last iteration: warm, like every start but the first
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.counters["rss_growth_KiB"] = static_cast<double>(growth);
}

BENCHMARK(BM_StartupToShownStartWindow)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
