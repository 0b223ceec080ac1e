// The server mode beside the SQLite files, in the same run: a PostgreSQL
// server of its own (as the tests start one), the same catalogue in both.
//   - a key-blank page move (">>") in the real window, with the page fill
//     and ShowKeyBlankDetails: 200,000 key blanks, each supplier's number on
//     one blank in five;
//   - the vehicle make-and-type search whose two runs hold 20,000 rows each,
//     among 200,000 vehicles;
//   - quintar-admin's push of that catalogue (rows per second);
//   - quintar-admin's import of a 50,000-row price list on the server
//     beside the same import into a folder, and the same rows imported as
//     the windows do (batched by time).
// Each is repeated 5 times; read the medians. Times are wall-clock: the
// server works in a process of its own.
#include "vehicle/vehicle_catalogue.h"
#include "windows/keyblank_window.h"

#include "large_catalogue.h"
#include "picture/profile_tiff.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "store/server_push.h"
#include "store/server_store.h"
#include "support/postgres_server.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include "finder/number_index.h"
#include "maintenance/dbf_writer.h"
#include "maintenance/import_engine.h"

#include <QApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace quintar;
using Clock = std::chrono::steady_clock;

constexpr int KeyBlanks = 200'000;
constexpr int Vehicles = 200'000;
constexpr int RunRows = 20'000;
// Picture names step by 97 through the ER numbers (picture 3 is named for 291); the largest, 1,999
// × 97 = 193,903, stays below KeyBlanks.
constexpr int Pictures = 2'000;

using bench::Numbered;

// The index n shifts the sine and cosine flanks, so the callers' i % 50 yields 50 different
// shapes. For y = 0 and n = 0 the left edge is 40 and the right 112, so pixels 40 to 112 are
// black; below row 30 the columns 76 to 81 stay white as a notch.
std::string Profile(int n)
{
    constexpr int W = 160, H = 300;
    std::vector<bool> black(std::size_t(W * H));
    for (int y = 0; y < H; ++y) {
        const double left = 40 + 12 * std::sin((y + n) / 17.0);
        const double right = 120 - 8 * std::cos((y + 2 * n) / 11.0);
        for (int x = 0; x < W; ++x)
            black[std::size_t(y * W + x)] = x >= left && x <= right && !(x > 75 && x < 82 && y > 30);
    }
    return EncodeProfileTiff(W, H, black);
}

// The blank index is taken modulo KeyBlanks, so an index past the catalogue wraps onto an existing
// blank: 200,005 gives the ER number of blank 5. The four unused fields get two unscrambled
// blanks.
void AddVehicle(store::Table& t, const std::string& make, const std::string& type, int blank)
{
    t.AddNew();
    t.SetValue("MARKE", ScrambleText(make));
    t.SetValue("TYP", ScrambleText(type));
    t.SetValue("BJ_VON", ScrambleText("90"));
    t.SetValue("BJ_BIS", ScrambleText("05"));
    t.SetValue("ZUENDUNG", ScrambleText(Numbered("ER", blank % KeyBlanks)));
    for (const char* field : { "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM" })
        t.SetValue(field, std::string("  "));
    t.SetValue("FZ_TYP", ScrambleText("AUTO"));
    t.Update();
}

// The catalogue as SQLite files in a folder, then pushed onto the server;
// an AppState on each. Built once per process.
class TwoCatalogues {
public:
    // The order matters: the server and its bench database must exist before the push, the folder
    // must be filled and its files closed before the push reads them, and both AppStates are
    // opened only after the push has written the server's tables.
    TwoCatalogues()
        : server(test::PostgresServer::Start())
    {
        server.execute("postgres", "CREATE DATABASE bench TEMPLATE template0");
        address = std::make_unique<store::ServerAddress>(server.uri("bench"));
        fillFolder();
        pushed = store::PushToServer(*address, folder.dir(), true);
        openFiles();
        openServer();
    }
    // The global state is cleared first so nothing points at the two AppStates while they are torn
    // down; each cursor is dropped before its database is closed, and the server is stopped only
    // after every connection to it is closed.
    ~TwoCatalogues()
    {
        SetState(nullptr);
        for (AppState* state : { &files, &onServer })
            for (OpenStore* s : { &state->KeyBlanks, &state->Vehicles, &state->Pictures, &state->Notes }) {
                s->table.reset();
                if (s->database)
                    s->database->Close();
            }
        server.Stop();
    }

    AppState& State(bool serverMode) { return serverMode ? onServer : files; }

    // Members are built in declaration order, so the folder exists before the server starts; the
    // destructor body stops the server before any member is destroyed.
    test::TempDir folder;
    test::PostgresServer server;
    std::unique_ptr<store::ServerAddress> address;
    store::PushReport pushed;

private:
    void fillFolder()
    {
        auto quintar = store::Database::CreateDatabase(folder.file("QUINTAR.MDB"));
        auto keyBlanks = CreateKeyBlankTable(*quintar);
        // Same seed as the key-blank window benchmark, so a run draws the same numbers each time.
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> present(0, 4);
        quintar->BeginTrans();
        for (int n = 0; n < KeyBlanks; ++n) {
            keyBlanks->AddNew();
            for (int i = 0; i < SupplierCount; ++i) {
                const Supplier& supplier = Suppliers()[std::size_t(i)];
                const bool errebi = i == ErrebiSupplier;
                // The Errebi field is filled on every blank with the blank's own index n, so each
                // of its numbers is unique; because of the short-circuit, Errebi draws nothing
                // from `present`. Any other supplier's number appears when `present` draws 0 of 0
                // to 4, one blank in five, and only then is the random number drawn; absent fields
                // are 20 spaces.
                keyBlanks->SetValue(i,
                    errebi || present(random) == 0
                        ? ScrambleText(Numbered(supplier.fieldCode, errebi ? n : int(random() % 999'999)))
                        : std::string(20, ' '));
            }
            keyBlanks->Update();
        }
        quintar->CommitTrans();
        keyBlanks->Close();
        quintar->Close();

        auto mobilaro = store::Database::CreateDatabase(folder.file("MOBILARO.MDB"));
        auto vehicles = CreateVehicleTable(*mobilaro);
        mobilaro->BeginTrans();
        // AddSearchVehicles calls the lambda once per vehicle row, and all of them land in the
        // single transaction around this call.
        bench::AddSearchVehicles(Vehicles, RunRows, [&](const std::string& make, const std::string& type, int blank) {
            AddVehicle(*vehicles, make, type, blank);
        });
        mobilaro->CommitTrans();
        vehicles->Close();
        mobilaro->Close();

        auto picture = store::Database::CreateDatabase(folder.file("PICTURE.MDB"));
        CreatePictureTable(*picture);
        // The table made by CreatePictureTable is not kept; it is opened again by name to fill it.
        auto pictures = picture->OpenTable("PICTURE");
        picture->BeginTrans();
        for (int i = 0; i < Pictures; ++i) {
            pictures->AddNew();
            pictures->SetValue("NAME", ScrambleText(Numbered("ER", i * 97)));
            pictures->SetValue("PICTURE", Profile(i % 50));
            pictures->Update();
        }
        picture->CommitTrans();
        pictures->Close();
        picture->Close();

        // The notes store only gets its table; it stays empty so both AppStates have all four
        // stores to open.
        auto notes = store::Database::CreateDatabase(folder.file("NOTIZ.MDB"));
        CreateNotesTable(*notes);
        notes->Close();
    }

    // Fill needs each store's database already set; it opens every table under the same name as
    // its file's stem and reads that table's definition, and both catalogues get master supplier 1
    // and target supplier 4 so they page alike.
    static void Fill(AppState& state)
    {
        for (int i = 0; i < SupplierCount; ++i)
            state.SupplierNames[std::size_t(i)] = Suppliers()[std::size_t(i)].displayName;
        state.Settings.SetMasterSupplier(1);
        state.Settings.SetTargetSupplier(4);
        for (auto [store, table] :
            { std::pair { &state.KeyBlanks, "QUINTAR" }, std::pair { &state.Vehicles, "MOBILARO" },
                std::pair { &state.Pictures, "PICTURE" }, std::pair { &state.Notes, "NOTIZ" } }) {
            store->table = store->database->OpenTable(table);
            store->definition = *store->database->FindTableDef(table);
        }
    }

    void openFiles()
    {
        files.KeyBlanks.database = store::Database::OpenDatabase(folder.file("QUINTAR.MDB"));
        files.Vehicles.database = store::Database::OpenDatabase(folder.file("MOBILARO.MDB"));
        files.Pictures.database = store::Database::OpenDatabase(folder.file("PICTURE.MDB"));
        files.Notes.database = store::Database::OpenDatabase(folder.file("NOTIZ.MDB"));
        Fill(files);
    }

    void openServer()
    {
        // On the server each store is found by the file name it had in the folder, the names the
        // push was given.
        onServer.KeyBlanks.database = store::OpenServerDatabase(*address, "QUINTAR.MDB");
        onServer.Vehicles.database = store::OpenServerDatabase(*address, "MOBILARO.MDB");
        onServer.Pictures.database = store::OpenServerDatabase(*address, "PICTURE.MDB");
        onServer.Notes.database = store::OpenServerDatabase(*address, "NOTIZ.MDB");
        Fill(onServer);
    }

    AppState files;
    AppState onServer;
};

TwoCatalogues& Catalogues()
{
    static TwoCatalogues catalogues;
    return catalogues;
}

const char* EngineName(bool serverMode)
{
    return serverMode ? "PostgreSQL" : "SQLite";
}

// The global state must point at the chosen catalogue before the window is made and stay so until
// it closes. With 1,000 iterations the walk goes back to the first page at moves 400 and 800,
// untimed, so it never reaches the last page.
void BM_KeyBlankPageMove(benchmark::State& state)
{
    const bool serverMode = state.range(0) != 0;
    SetState(&Catalogues().State(serverMode));
    test::ScriptedDialogs dialogs;
    KeyBlankWindow window { Catalogues().State(serverMode) };
    window.Load();
    window.show();
    int moves = 0;
    for (auto _ : state) {
        if (++moves % 400 == 0) {
            state.PauseTiming();
            window.showFirstPage(); // back to the first page now and then
            state.ResumeTiming();
        }
        window.showNextPage();
    }
    // Closing the window and clearing the global state here lets the next argument switch to the
    // other catalogue.
    window.close();
    SetState(nullptr);
    state.SetLabel(EngineName(serverMode));
}
// Argument 0 times the SQLite files, 1 the server; only the aggregates of the 5 repetitions are
// reported.
BENCHMARK(BM_KeyBlankPageMove)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// No window is made: the search runs on the vehicle table directly, which is set to the MARKE
// index and moved to its first row once, outside the timed loop.
void BM_MakeAndTypeSearch(benchmark::State& state)
{
    const bool serverMode = state.range(0) != 0;
    AppState& app = Catalogues().State(serverMode);
    store::Table& vehicles = app.VehicleTable();
    vehicles.SetIndex("MARKE");
    vehicles.MoveFirst();
    for (auto _ : state) {
        auto found = vehicle::SearchVehicle(vehicles, "RUNMAKE", "RUNTYPE");
        // A failed search marks the whole run as an error, so a time for a search that found
        // nothing is not reported.
        if (!found)
            state.SkipWithError("the common row was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(EngineName(serverMode));
}
BENCHMARK(BM_MakeAndTypeSearch)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole catalogue pushed again (--replace), in one transaction.
void BM_Push(benchmark::State& state)
{
    TwoCatalogues& c = Catalogues();
    // The cursors of the server's AppState would hold the tables the push replaces.
    std::int64_t rows = 0;
    for (auto _ : state) {
        // Each iteration pushes the same folder again with replacing on; rows counts key blanks,
        // vehicles and pictures from the report, while the notes store is left out.
        const store::PushReport report = store::PushToServer(*c.address, c.folder.dir(), true);
        rows = report.keyBlanks + report.vehicles + report.pictures;
    }
    // An iteration-invariant rate multiplies the value by the iterations and divides by the time:
    // if the report totals 400,000 rows and the push takes 5 s, the counter shows 80,000.
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    // This rate uses the constant 200,000 rather than the report's key-blank count.
    state.counters["key_blanks_per_s"]
        = benchmark::Counter(double(KeyBlanks), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Push)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// quintar-admin import-keyblanks of a 50,000-row price list into empty
// stores made by create, on the server and into a folder, side by side in
// each iteration (no counter open meanwhile). Both times are whole runs of
// the program.
constexpr int AdminImportRows = 50'000;

// The time includes starting the program. Closing its input at once means it never waits on input.
// A run longer than 600,000 ms (ten minutes), a crash or a nonzero exit throws with the program's
// error output; the callers catch it and skip the benchmark.
double RunAdminMs(const QStringList& arguments, const QString& program = QUINTAR_ADMIN_PROGRAM)
{
    QProcess process;
    const auto start = Clock::now();
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool done = process.waitForFinished(600'000);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!done || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("quintar-admin " + arguments.join(' ').toStdString()
            + " failed: " + process.readAllStandardError().toStdString());
    return ms;
}

// The suite's kind of server, for the imports: started once, stopped at exit.
struct OwnServer {
    // This server is apart from the TwoCatalogues one, so the import benchmarks never build the
    // 200,000-blank catalogue; as a function-local static it starts on first use and stops when
    // the program exits.
    test::PostgresServer server = test::PostgresServer::Start();
    ~OwnServer() { server.Stop(); }
};

OwnServer& ImportServer()
{
    static OwnServer own;
    return own;
}

const QString& PriceListFile()
{
    // The folder is static so the price list lives for the whole process; the file is written on
    // the first call only.
    static test::TempDir sources;
    static const QString file = [] {
        const std::string path = sources.file("PREISE.DBF");
        std::vector<std::vector<std::pair<std::string, std::string>>> cells;
        // Row i gives ERR the text QX(1000 + i) with P2 added on every third row (row 0 is
        // QX1000P2, row 1 QX1001), SIL always SQ(500 + i), BOE BQ-(700 + i / 2) so rows 0 and 1
        // share BQ-700, JMA only on odd rows and CEA only on every fifth.
        for (int i = 0; i < AdminImportRows; ++i)
            cells.push_back({ { "ERR", "QX" + std::to_string(1000 + i) + (i % 3 ? "" : "P2") },
                { "SIL", "SQ" + std::to_string(500 + i) }, { "BOE", "BQ-" + std::to_string(700 + i / 2) },
                { "JMA", i % 2 ? "JQ" + std::to_string(i) : "" }, { "CEA", i % 5 ? "" : "CQ" + std::to_string(i) } });
        test::WriteDbf(path, test::KeyBlankDbf(cells));
        return QString::fromStdString(path);
    }();
    return file;
}

// A new database on the import server with the stores `program`'s create makes.
std::string NewImportDatabase(OwnServer& own, const QString& program)
{
    // The counter names the databases import1, import2 and so on, so every call gets a fresh,
    // empty one; the create run through RunAdminMs is included in any timing the caller has
    // running.
    static int databases = 0;
    const std::string name = "import" + std::to_string(++databases);
    own.server.execute("postgres", "CREATE DATABASE " + name + " TEMPLATE template0");
    RunAdminMs({ "--server", QString::fromStdString(own.server.uri(name)), "create" }, program);
    return name;
}

void BM_AdminImportSideBySide(benchmark::State& state)
{
    OwnServer& own = ImportServer();
    const QString& priceList = PriceListFile();
    // Another build's quintar-admin (QUINTAR_BENCH_BASELINE=path) imports on
    // the server in the same iteration, on a server of its own making.
    const QString baseline = QString::fromLocal8Bit(qgetenv("QUINTAR_BENCH_BASELINE"));
    // The sums cover all iterations and are divided by the iteration count at the end.
    double filesMs = 0, serverMs = 0, baselineMs = 0;
    try {
        for (auto _ : state) {
            // Making the folder, its stores and the server databases stays outside the framework's
            // timing.
            state.PauseTiming();
            test::TempDir folder;
            const QString data = QString::fromStdString(folder.dir());
            RunAdminMs({ "--data", data, "create" });
            const QString uri = QString::fromStdString(own.server.uri(NewImportDatabase(own, QUINTAR_ADMIN_PROGRAM)));
            const QString baselineUri = baseline.isEmpty()
                ? QString()
                : QString::fromStdString(own.server.uri(NewImportDatabase(own, baseline)));
            state.ResumeTiming();
            // Only these two runs are timed by the framework, and each sum adds its program's
            // whole wall-clock time.
            filesMs += RunAdminMs({ "--data", data, "import-keyblanks", priceList });
            serverMs += RunAdminMs({ "--server", uri, "import-keyblanks", priceList });
            // The baseline run is paused, so the framework's time compares only the two imports of
            // this build.
            state.PauseTiming();
            if (!baseline.isEmpty())
                baselineMs += RunAdminMs({ "--server", baselineUri, "import-keyblanks", priceList }, baseline);
            state.ResumeTiming();
        }
    } catch (const std::exception& e) {
        // A failure in any run skips the benchmark before any counter is set.
        state.SkipWithError(e.what());
        return;
    }
    const double n = double(state.iterations());
    state.counters["sqlite_ms"] = filesMs / n;
    state.counters["server_ms"] = serverMs / n;
    // A ratio above 1 means the server is slower: 1,200 ms on the server against 800 ms into the
    // folder gives 1.5.
    state.counters["server_vs_sqlite"] = serverMs / filesMs;
    if (!baseline.isEmpty()) {
        state.counters["baseline_server_ms"] = baselineMs / n;
        state.counters["baseline_vs_sqlite"] = baselineMs / filesMs;
    }
}
BENCHMARK(BM_AdminImportSideBySide)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

// The import as the windows run it (batched by time, the number index kept
// by the rows, events let through after each row), on the server and into a
// folder, side by side in each iteration: 50,000 rows into empty stores.
void BM_WindowImportSideBySide(benchmark::State& state)
{
    OwnServer& own = ImportServer();
    double filesMs = 0, serverMs = 0;
    // The lambda takes ownership of the database. The index setting, the index pause, the import
    // lock and the batching are all set up before the clock starts, so only ImportKeyBlanks is
    // timed; the progress callback lets Qt handle pending events. Any stored count other than
    // 50,000 rows throws, which skips the benchmark.
    auto importInto = [&](std::unique_ptr<store::Database> db) {
        finder::KeepNumberIndex(*db);
        auto table = db->OpenTable(schema::KeyBlankTableName);
        const finder::NumberIndexPause pause;
        const store::ServerImportLock importing(*db);
        const maintenance::BatchCommits batches = maintenance::BatchCommits::ByTime(*db);
        const auto start = Clock::now();
        const maintenance::ImportResult result = maintenance::ImportKeyBlanks(
            PriceListFile().toStdString(), *table,
            [](std::int64_t, std::int64_t) { QCoreApplication::processEvents(); }, &batches);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (result.rowsStored != AdminImportRows)
            throw std::runtime_error("the import stored " + std::to_string(result.rowsStored) + " rows");
        table->Close();
        db->Close();
        return ms;
    };
    try {
        for (auto _ : state) {
            // Nothing is paused in this benchmark, so the framework's time includes making the
            // stores; the counters use only the times importInto measured. The folder is removed
            // at the end of each iteration.
            test::TempDir folder;
            RunAdminMs({ "--data", QString::fromStdString(folder.dir()), "create" });
            const std::string name = NewImportDatabase(own, QUINTAR_ADMIN_PROGRAM);
            // The folder import runs first, then the server one, each into stores just made empty.
            filesMs += importInto(store::Database::OpenDatabase(folder.file("QUINTAR.MDB")));
            serverMs
                += importInto(store::OpenServerDatabase(store::ServerAddress(own.server.uri(name)), "QUINTAR.MDB"));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double n = double(state.iterations());
    state.counters["sqlite_ms"] = filesMs / n;
    state.counters["server_ms"] = serverMs / n;
    state.counters["server_vs_sqlite"] = serverMs / filesMs;
}
BENCHMARK(BM_WindowImportSideBySide)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set only when none is given, so a caller can still choose another;
    // setenv comes from POSIX.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The QApplication must exist before any benchmark makes a window or lets events through.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
