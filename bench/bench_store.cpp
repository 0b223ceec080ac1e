// The table store on a catalogue-sized "QUINTAR" table: cursor steps, Seek and
// a page read, each next to the same work done by one plain indexed SQLite
// query in the same run ("raw_us", "vs_raw"; on a busy machine the CPU-time
// figures "store_cpu_us", "raw_cpu_us", "cpu_vs_raw" are the steadier ones);
// inserts with and without a transaction. Run with 2,000 and 200,000 rows: a
// cursor operation must not grow with the number of rows sharing the blank
// key. Each iteration of the cursor benchmarks starts with Refresh, as a new
// user action does after the rows a cursor read ahead have gone stale.
//   build/bench/bench_store --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "store/catalogue_schema.h"
#include "store/sqlite_handle.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>

using namespace quintar;
using namespace quintar::store;

namespace {

constexpr int PageSize = 17;
const std::string Blanks20(20, ' ');
const char* const Master = "BOE";
const char* const Target = "ERR";

// 80% of every supplier's fields are blank (two blanks, as the imports write).
std::string SupplierValue(int row, int supplier)
{
    const unsigned h = static_cast<unsigned>(row) * 2654435761u + static_cast<unsigned>(supplier) * 40503u;
    if ((h >> 7) % 5 != 0)
        return "  ";
    return ScrambleText("K" + std::to_string((h >> 3) % 900000));
}

struct Catalogue {
    test::TempDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Table> table;
};

Catalogue& CatalogueOf(int rows)
{
    static std::map<int, std::unique_ptr<Catalogue>> built;
    auto& c = built[rows];
    if (!c) {
        c = std::make_unique<Catalogue>();
        c->db = Database::CreateDatabase(c->dir.file("QUINTAR.MDB"));
        c->table = CreateKeyBlankTable(*c->db);
        c->db->BeginTrans();
        for (int r = 0; r < rows; ++r) {
            c->table->AddNew();
            for (int s = 0; s < SupplierCount; ++s)
                c->table->SetValue(s, SupplierValue(r, s));
            c->table->Update();
        }
        c->db->CommitTrans();
        sqlite3_exec(SqliteHandle(*c->db), "ANALYZE", nullptr, nullptr, nullptr);
    }
    c->table->SetIndex(Master);
    return *c;
}

struct Raw {
    sqlite3_stmt* st = nullptr;
    Raw(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr); }
    ~Raw() { sqlite3_finalize(st); }
};

using Clock = std::chrono::steady_clock;

// Wall and CPU time of this thread, in microseconds.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = CpuNow();
    static double CpuNow()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    }
    double WallUs() const { return std::chrono::duration<double, std::micro>(Clock::now() - wall).count(); }
    double CpuUs() const { return CpuNow() - cpu; }
};

struct Spent {
    double wallUs, cpuUs;
};
Spent SpentSince(const Stopwatch& w)
{
    return { w.WallUs(), w.CpuUs() };
}

// Runs `raw` as often as the benchmark loop ran and reports both.
template <typename F> void CompareWithRaw(benchmark::State& state, Spent store, int itemsPerIteration, F raw)
{
    const auto n = state.iterations();
    const Stopwatch w;
    for (benchmark::IterationCount i = 0; i < n; ++i)
        raw();
    const Spent rawSpent = SpentSince(w);
    const double items = double(n * itemsPerIteration);
    state.counters["store_us"] = store.wallUs / items;
    state.counters["raw_us"] = rawSpent.wallUs / items;
    state.counters["vs_raw"] = store.wallUs / rawSpent.wallUs;
    state.counters["store_cpu_us"] = store.cpuUs / items;
    state.counters["raw_cpu_us"] = rawSpent.cpuUs / items;
    state.counters["cpu_vs_raw"] = store.cpuUs / rawSpent.cpuUs;
}

void BindBlob(sqlite3_stmt* st, int i, const std::string& v)
{
    sqlite3_bind_blob(st, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
}

void BM_SeekFirstNumbered(benchmark::State& state)
{
    Catalogue& c = CatalogueOf(static_cast<int>(state.range(0)));
    const Stopwatch w;
    for (auto _ : state) {
        c.table->Seek(">", Blanks20);
        benchmark::DoNotOptimize(c.table->NoMatch());
    }
    const Spent storeTime = SpentSince(w);
    Raw raw(SqliteHandle(*c.db),
        std::string("SELECT rowid FROM QUINTAR WHERE ") + Master + " > ? ORDER BY " + Master + ", rowid LIMIT 1");
    CompareWithRaw(state, storeTime, 1, [&] {
        BindBlob(raw.st, 1, Blanks20);
        sqlite3_step(raw.st);
        benchmark::DoNotOptimize(sqlite3_column_int64(raw.st, 0));
        sqlite3_reset(raw.st);
    });
}

// From the first numbered row 17 steps back into the blank rows and 17 forward again.
void BM_StepsAcrossBlankBoundary(benchmark::State& state)
{
    Catalogue& c = CatalogueOf(static_cast<int>(state.range(0)));
    c.table->Seek(">", Blanks20);
    const Stopwatch w;
    for (auto _ : state) {
        c.db->Refresh();
        for (int i = 0; i < PageSize; ++i)
            c.table->MovePrevious();
        for (int i = 0; i < PageSize; ++i)
            c.table->MoveNext();
    }
    const Spent storeTime = SpentSince(w);
    state.SetItemsProcessed(state.iterations() * 2 * PageSize);
    Raw back(SqliteHandle(*c.db),
        std::string("SELECT rowid FROM QUINTAR WHERE ") + Master + " <= ? ORDER BY " + Master
            + " DESC, rowid DESC LIMIT 17");
    Raw ahead(SqliteHandle(*c.db),
        std::string("SELECT rowid FROM QUINTAR WHERE ") + Master + " > ? ORDER BY " + Master + ", rowid LIMIT 17");
    CompareWithRaw(state, storeTime, 2 * PageSize, [&] {
        for (sqlite3_stmt* st : { back.st, ahead.st }) {
            BindBlob(st, 1, Blanks20);
            while (sqlite3_step(st) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
        }
    });
}

// What a page fill does: 17 rows, master and target number decoded, back to the page start.
void BM_PageRead(benchmark::State& state)
{
    Catalogue& c = CatalogueOf(static_cast<int>(state.range(0)));
    c.table->Seek(">", Blanks20);
    const int masterPos = c.table->Definition().FieldIndex(Master);
    const int targetPos = c.table->Definition().FieldIndex(Target);
    const Stopwatch w;
    for (auto _ : state) {
        c.db->Refresh();
        const Bookmark start = c.table->GetBookmark();
        for (int i = 0; i < PageSize && !c.table->EOF(); ++i) {
            benchmark::DoNotOptimize(UnscrambleText(c.table->Text(masterPos)));
            benchmark::DoNotOptimize(UnscrambleText(c.table->Text(targetPos)));
            c.table->MoveNext();
        }
        c.table->SetBookmark(start);
    }
    const Spent storeTime = SpentSince(w);
    Raw raw(SqliteHandle(*c.db),
        std::string("SELECT ") + Master + ", " + Target + " FROM QUINTAR WHERE " + Master + " > ? ORDER BY " + Master
            + ", rowid LIMIT 17");
    CompareWithRaw(state, storeTime, 1, [&] {
        BindBlob(raw.st, 1, Blanks20);
        while (sqlite3_step(raw.st) == SQLITE_ROW) {
            for (int col = 0; col < 2; ++col) {
                const auto* p = static_cast<const char*>(sqlite3_column_blob(raw.st, col));
                benchmark::DoNotOptimize(
                    UnscrambleText(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(raw.st, col)))));
            }
        }
        sqlite3_reset(raw.st);
    });
}

// One step with nothing read ahead, each way across the first numbered row:
// the dearest a single MoveNext or MovePrevious gets.
void BM_SingleStepUnread(benchmark::State& state)
{
    Catalogue& c = CatalogueOf(static_cast<int>(state.range(0)));
    c.table->Seek(">", Blanks20);
    const Stopwatch w;
    for (auto _ : state) {
        c.db->Refresh();
        c.table->MovePrevious();
        c.db->Refresh();
        c.table->MoveNext();
    }
    const Spent storeTime = SpentSince(w);
    state.SetItemsProcessed(state.iterations() * 2);
    Raw back(SqliteHandle(*c.db),
        std::string("SELECT rowid FROM QUINTAR WHERE ") + Master + " <= ? ORDER BY " + Master
            + " DESC, rowid DESC LIMIT 1");
    Raw ahead(SqliteHandle(*c.db),
        std::string("SELECT rowid FROM QUINTAR WHERE ") + Master + " > ? ORDER BY " + Master + ", rowid LIMIT 1");
    CompareWithRaw(state, storeTime, 2, [&] {
        for (sqlite3_stmt* st : { back.st, ahead.st }) {
            BindBlob(st, 1, Blanks20);
            while (sqlite3_step(st) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
        }
    });
}

void BM_RecordCount(benchmark::State& state)
{
    Catalogue& c = CatalogueOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.table->RecordCount());
}

void InsertRows(benchmark::State& state, bool oneTransaction)
{
    test::TempDir dir;
    auto db = Database::CreateDatabase(dir.file("QUINTAR.MDB"));
    auto table = CreateKeyBlankTable(*db);
    int row = 0;
    for (auto _ : state) {
        if (oneTransaction)
            db->BeginTrans();
        for (int i = 0; i < 1000; ++i, ++row) {
            table->AddNew();
            for (int s = 0; s < SupplierCount; ++s)
                table->SetValue(s, SupplierValue(row, s));
            table->Update();
        }
        if (oneTransaction)
            db->CommitTrans();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_InsertCommitPerRow(benchmark::State& state)
{
    InsertRows(state, false);
}

void BM_InsertOneTransaction(benchmark::State& state)
{
    InsertRows(state, true);
}

} // namespace

BENCHMARK(BM_SeekFirstNumbered)->Arg(2000)->Arg(200000);
BENCHMARK(BM_StepsAcrossBlankBoundary)->Arg(2000)->Arg(200000);
BENCHMARK(BM_SingleStepUnread)->Arg(2000)->Arg(200000);
BENCHMARK(BM_PageRead)->Arg(2000)->Arg(200000);
BENCHMARK(BM_RecordCount)->Arg(2000)->Arg(200000);
BENCHMARK(BM_InsertCommitPerRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertOneTransaction)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
