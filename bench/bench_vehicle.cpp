// The vehicle window on a large catalogue: 200,000 vehicles and 200,000 key
// blanks. A page move (page fill, blank column and details of the selected
// vehicle, profile drawing included) and the make-and-type search whose two
// runs hold 20,000 rows each.
#include "vehicle/vehicle_catalogue.h"
#include "windows/page_item_model.h"
#include "windows/vehicle_window.h"

#include "large_catalogue.h"
#include "picture/profile_tiff.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "support/controls.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using namespace quintar;
using quintar::test::Find;

// Every vehicle's ignition and door numbers are taken modulo this, so they always name an ERR
// number that fillKeyBlanks wrote.
constexpr int Vehicles = 200'000;
constexpr int KeyBlanks = 200'000;
constexpr int RunRows = 20'000;
constexpr int Pictures = 2'000;

using bench::Numbered;

// Returns one 120 × 200 black-and-white profile as TIFF bytes; the shape shifts with `n`, so each
// picture differs.
std::string Profile(int n)
{
    constexpr int W = 120, H = 200;
    // Row-major pixels, 24,000 in all: pixel (x, y) sits at y * W + x.
    std::vector<bool> black(std::size_t(W * H));
    for (int y = 0; y < H; ++y) {
        // The left edge swings 10 pixels either side of column 35 as y grows; for n = 0, y = 0 it
        // is 35, so columns 35 to 90 are black. Columns 61 to 65 stay white below row 20.
        const double left = 35 + 10 * std::sin((y + n) / 15.0);
        for (int x = 0; x < W; ++x)
            black[std::size_t(y * W + x)] = x >= left && x <= 90 && !(x > 60 && x < 66 && y > 20);
    }
    return EncodeProfileTiff(W, H, black);
}

// The catalogue, built once per process; its vehicles as AddSearchVehicles makes them.
class LargeCatalogue {
public:
    // The global state points at this object for its whole life; the destructor resets it to
    // nullptr.
    LargeCatalogue()
    {
        for (int i = 0; i < SupplierCount; ++i)
            state.SupplierNames[std::size_t(i)] = Suppliers()[std::size_t(i)].displayName;
        state.Settings.SetTargetSupplier(1);
        state.NotesUnavailable = false;

        state.KeyBlanks.database = store::Database::CreateDatabase(dir.file("QUINTAR.MDB"));
        state.KeyBlanks.table = CreateKeyBlankTable(*state.KeyBlanks.database);
        state.Vehicles.database = store::Database::CreateDatabase(dir.file("MOBILARO.MDB"));
        state.Vehicles.table = CreateVehicleTable(*state.Vehicles.database);
        state.Pictures.database = store::Database::CreateDatabase(dir.file("PICTURE.MDB"));
        CreatePictureTable(*state.Pictures.database);
        // CreatePictureTable's result is not kept, so the table is opened by name. The same holds
        // for NOTIZ below.
        state.Pictures.table = state.Pictures.database->OpenTable("PICTURE");
        state.Notes.database = store::Database::CreateDatabase(dir.file("NOTIZ.MDB"));
        CreateNotesTable(*state.Notes.database);
        state.Notes.table = state.Notes.database->OpenTable("NOTIZ");
        SetState(&state);

        // Each store is filled in one transaction of its own.
        fillKeyBlanks();
        fillVehicles();
        fillPictures();
    }
    ~LargeCatalogue() { SetState(nullptr); }

    test::TempDir dir;
    AppState state;
    test::ScriptedDialogs dialogs;

private:
    void fillKeyBlanks()
    {
        store::Database& db = *state.KeyBlanks.database;
        store::Table& t = *state.KeyBlanks.table;
        db.BeginTrans();
        for (int n = 0; n < KeyBlanks; ++n) {
            t.AddNew();
            // Every supplier field starts as two blanks. Only ERR and BOE get a number on every
            // row. CEA gets one on rows 0, 3, 6 …, which is 66,667 of the 200,000.
            for (int i = 0; i < SupplierCount; ++i)
                t.SetValue(i, std::string("  "));
            t.SetValue("ERR", ScrambleText(Numbered("E", n)));
            t.SetValue("BOE", ScrambleText(Numbered("B", n)));
            if (n % 3 == 0)
                t.SetValue("CEA", ScrambleText(Numbered("C", n)));
            t.Update();
        }
        db.CommitTrans();
    }

    void addVehicle(const std::string& make, const std::string& type, int blank)
    {
        store::Table& t = *state.Vehicles.table;
        t.AddNew();
        t.SetValue("MARKE", ScrambleText(make));
        t.SetValue("TYP", ScrambleText(type));
        t.SetValue("BJ_VON", ScrambleText("90"));
        t.SetValue("BJ_BIS", ScrambleText("05"));
        // The door number is the ignition number plus 7, wrapped. For blank 199,995 the ignition
        // is E199995 and the door is E2.
        t.SetValue("ZUENDUNG", ScrambleText(Numbered("E", blank % KeyBlanks)));
        t.SetValue("TUER_LENK", ScrambleText(Numbered("E", (blank + 7) % KeyBlanks)));
        t.SetValue("KOFFER_SIT", std::string("  "));
        t.SetValue("TANK", std::string("  "));
        t.SetValue("HAND_HELM", std::string("  "));
        // Every fifth blank index is entered as a motorcycle; the rest are cars.
        t.SetValue("FZ_TYP", ScrambleText(blank % 5 == 0 ? "MOTORRAD" : "AUTO"));
        t.Update();
    }

    void fillVehicles()
    {
        store::Database& db = *state.Vehicles.database;
        db.BeginTrans();
        // AddSearchVehicles decides makes, types and blank indexes; each vehicle it asks for is
        // written through addVehicle.
        bench::AddSearchVehicles(Vehicles, RunRows,
            [&](const std::string& make, const std::string& type, int blank) { addVehicle(make, type, blank); });
        db.CommitTrans();
    }

    void fillPictures()
    {
        store::Database& db = *state.Pictures.database;
        store::Table& t = *state.Pictures.table;
        db.BeginTrans();
        for (int n = 0; n < Pictures; ++n) {
            t.AddNew();
            // The pictures are named E0, E13, … E25987, so only those ERR numbers have a profile
            // to draw.
            t.SetValue("NAME", ScrambleText(Numbered("E", n * 13)));
            t.SetValue("PICTURE", Profile(n));
            t.Update();
        }
        db.CommitTrans();
    }
};

// The build runs on the first call. Each benchmark calls this before its timed loop, so the build
// is never timed.
LargeCatalogue& Catalogue()
{
    static LargeCatalogue catalogue;
    return catalogue;
}

// ">>" through the make index; back to the first page at the end.
void BM_VehiclePageMove(benchmark::State& state)
{
    // The catalogue is built before the window is made, so State() already holds it.
    Catalogue();
    VehicleWindow window(State());
    window.Load();
    window.show();
    const auto& page = *static_cast<const PageItemModel*>(Find<QListView>(window, "List1")->model());
    for (auto _ : state) {
        // A page shorter than PageSize means the end of the make index was reached. The loop then
        // wraps to the first page instead of stepping past the end.
        if (page.PageRows() < PageSize)
            window.showFirstPage();
        else
            window.showNextPage();
        benchmark::DoNotOptimize(page.PageRows());
    }
}
BENCHMARK(BM_VehiclePageMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One row forward: the same work for a page that mostly stays.
void BM_VehicleRowStep(benchmark::State& state)
{
    Catalogue();
    VehicleWindow window(State());
    window.Load();
    window.show();
    const auto& page = *static_cast<const PageItemModel*>(Find<QListView>(window, "List1")->model());
    for (auto _ : state) {
        window.showNextRow();
        benchmark::DoNotOptimize(page.PageRows());
    }
}
BENCHMARK(BM_VehicleRowStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Make and type both given, each run 20,000 rows, the common row last.
void BM_MakeAndTypeSearch(benchmark::State& state)
{
    // The index and starting row are set once, outside the timed loop.
    store::Table& vehicles = Catalogue().state.VehicleTable();
    vehicles.SetIndex("MARKE");
    vehicles.MoveFirst();
    for (auto _ : state) {
        auto found = vehicle::SearchVehicle(vehicles, "RUNMAKE", "RUNTYPE");
        // A missing common row marks the run as failed rather than reporting a time for a search
        // that found nothing.
        if (!found)
            state.SkipWithError("the common row was not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MakeAndTypeSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same search from the window: search, page fill and details.
void BM_MakeAndTypeSearchInWindow(benchmark::State& state)
{
    Catalogue();
    VehicleWindow window(State());
    window.Load();
    window.show();
    auto* makeBox = Find<QLineEdit>(window, "Text1");
    auto* typeBox = Find<QLineEdit>(window, "Text2");
    const auto& page = *static_cast<const PageItemModel*>(Find<QListView>(window, "List1")->model());
    for (auto _ : state) {
        window.search(); // arm
        makeBox->setText("RUNMAKE");
        typeBox->setText("RUNTYPE");
        window.search();
        benchmark::DoNotOptimize(page.PageRows());
    }
}
BENCHMARK(BM_MakeAndTypeSearchInWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
