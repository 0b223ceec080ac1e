// The key-blank import of a 20,000-row price list (one commit per row, as the
// maintenance mode does it) next to raw SQLite inserts of the same scrambled
// rows into the same table with its 20 indexes: one commit per row, and all
// in one transaction. Memory: the growth of the resident set while a file is
// read, for a small and a ten times larger file.
//
//   build/bench/bench_import

#include "maintenance/dbase_reader.h"
#include "maintenance/dbf_writer.h"
#include "maintenance/import_engine.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

using namespace quintar;

namespace {

constexpr int ImportRows = 20000;

// A price list like the real ones: an Errebi number on every row, a few
// other suppliers filled, most of them empty.
const std::string& PriceList(int rows)
{
    static test::TempDir dir;
    static std::map<int, std::string> files;
    auto [it, added] = files.try_emplace(rows, dir.file("PREISE" + std::to_string(rows) + ".DBF"));
    if (added) {
        std::vector<std::vector<std::pair<std::string, std::string>>> cells;
        cells.reserve(rows);
        for (int i = 0; i < rows; ++i)
            cells.push_back({{"ERR", "QX" + std::to_string(1000 + i) + (i % 3 ? "" : "P2")},
                             {"SIL", "SQ" + std::to_string(500 + i)},
                             {"BOE", "BQ-" + std::to_string(700 + i / 2)},
                             {"JMA", i % 2 ? "JQ" + std::to_string(i) : ""},
                             {"CEA", i % 5 ? "" : "CQ" + std::to_string(i)}});
        test::WriteDbf(it->second, test::KeyBlankDbf(cells));
    }
    return it->second;
}

// The rows as the import stores them, read back through our reader.
std::vector<std::vector<std::string>> ScrambledRows(const std::string& file)
{
    maintenance::DbaseReader reader(file);
    std::vector<int> columns;
    for (const Supplier& s : Suppliers())
        columns.push_back(reader.requireColumn(s.fieldCode));
    std::vector<std::vector<std::string>> rows;
    while (reader.next()) {
        std::vector<std::string> row;
        for (int c : columns) {
            const auto cell = reader.value(c);
            row.push_back(ScrambleText(cell ? cell->substr(0, 20) : "  "));
        }
        rows.push_back(row);
    }
    return rows;
}

// An empty key-blank table with its 20 indexes.
struct FreshStore {
    explicit FreshStore(const std::string& path)
        : db(store::Database::CreateDatabase(path)), table(CreateKeyBlankTable(*db))
    {
    }
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::Table> table;
    ~FreshStore()
    {
        table->Close();
        db->Close();
    }
};

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void RawInserts(benchmark::State& state, bool oneTransaction)
{
    const auto rows = ScrambledRows(PriceList(ImportRows));
    std::string sql = "INSERT INTO \"QUINTAR\"(";
    for (int f = 0; f < SupplierCount; ++f)
        sql += std::string(f ? "," : "") + "\"" + Suppliers()[f].fieldCode + "\"";
    sql += ") VALUES(?";
    for (int f = 1; f < SupplierCount; ++f)
        sql += ",?";
    sql += ")";
    for (auto _ : state) {
        state.PauseTiming();
        // The table made by the store, then a connection of our own with the
        // store's settings, so nothing of the store's runs while we insert.
        test::TempDir dir;
        std::make_unique<FreshStore>(dir.file("QUINTAR.MDB")).reset();
        sqlite3* db = nullptr;
        Check(sqlite3_open(dir.file("QUINTAR.MDB").c_str(), &db), db);
        Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db);
        state.ResumeTiming();
        if (oneTransaction)
            Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (const auto& row : rows) {
            for (int f = 0; f < SupplierCount; ++f)
                sqlite3_bind_blob(insert, f + 1, row[f].data(), int(row[f].size()), SQLITE_STATIC);
            Check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        if (oneTransaction)
            Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

} // namespace

static void BM_ImportKeyBlanks(benchmark::State& state)
{
    const std::string& file = PriceList(ImportRows);
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir dir;
        auto store = std::make_unique<FreshStore>(dir.file("QUINTAR.MDB"));
        const long before = ResidentKilobytes();
        state.ResumeTiming();
        maintenance::ImportKeyBlanks(file, *store->table);
        state.PauseTiming();
        growth = std::max(growth, ResidentKilobytes() - before);
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(ImportRows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["rss_growth_kB"] = double(growth);
}
BENCHMARK(BM_ImportKeyBlanks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_RawInsertOneCommitPerRow(benchmark::State& state) { RawInserts(state, false); }
BENCHMARK(BM_RawInsertOneCommitPerRow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_RawInsertOneTransaction(benchmark::State& state) { RawInserts(state, true); }
BENCHMARK(BM_RawInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Reading alone, for a file and one ten times its size: the resident set
// must not grow with the file.
static void BM_ReadPriceList(benchmark::State& state)
{
    const std::string& file = PriceList(int(state.range(0)));
    long growth = 0;
    for (auto _ : state) {
        const long before = ResidentKilobytes();
        maintenance::DbaseReader reader(file);
        std::size_t bytes = 0;
        while (reader.next())
            for (int c = 0; c < int(reader.fields().size()); ++c)
                if (const auto cell = reader.value(c))
                    bytes += cell->size();
        benchmark::DoNotOptimize(bytes);
        growth = std::max(growth, ResidentKilobytes() - before);
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["rss_growth_kB"] = double(growth);
}
BENCHMARK(BM_ReadPriceList)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
