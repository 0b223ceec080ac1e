// The key-blank import of a 20,000-row price list (one commit per row, as the
// maintenance mode does it) next to raw SQLite inserts of the same scrambled
// rows into the same table with its 20 indexes: one commit per row, and all
// in one transaction. What keeping the number index adds to that import and
// to a batched one: BM_ImportKeepingNumberIndex/N; what the same entries cost
// SQLite alone: BM_RawNumberIndexEntries/N/M. Memory: the growth of the
// resident set while a file is read, for a small and a ten times larger file.
//
// quintar-admin import-keyblanks and import-vehicles as whole processes
// (batched commits) beside the SQLite C API inserting the rows they store,
// with the same indexes, in one transaction: BM_AdminImport/N (0 key blanks,
// 1 vehicles) runs both in turn and reports "vs_raw" (wall time) and
// "cpu_vs_raw" (CPU time of the program against that of the inserts, the
// steadier figure on a busy machine); BM_RawInsertStoredRows/N is the
// inserts alone.
//
// Beside both, the sqlite3 shell as a whole process inserting the same rows
// from SQL text (blob literals) in one transaction, as the program is measured
// as a whole process: "vs_sqlite3" and "cpu_vs_sqlite3".
//
//   build/bench/bench_import --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "finder/number_index.h"
#include "finder/number_key.h"
#include "maintenance/dbase_reader.h"
#include "maintenance/dbf_writer.h"
#include "maintenance/import_engine.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quintar;

extern char** environ;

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
            cells.push_back({ { "ERR", "QX" + std::to_string(1000 + i) + (i % 3 ? "" : "P2") },
                { "SIL", "SQ" + std::to_string(500 + i) }, { "BOE", "BQ-" + std::to_string(700 + i / 2) },
                { "JMA", i % 2 ? "JQ" + std::to_string(i) : "" }, { "CEA", i % 5 ? "" : "CQ" + std::to_string(i) } });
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

// An empty key-blank table with its 20 indexes; with the number index kept
// beside it, as the program and quintar-admin keep it.
struct FreshStore {
    explicit FreshStore(const std::string& path, bool numberIndex = false)
        : db(store::Database::CreateDatabase(path))
        , table(CreateKeyBlankTable(*db))
    {
        if (numberIndex) {
            finder::CreateNumberIndex(*db);
            finder::KeepNumberIndex(*db);
        }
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

// The C API's insert of a key-blank row, its twenty numbers bound in order.
std::string KeyBlankInsertSql()
{
    std::string sql = "INSERT INTO \"QUINTAR\"(";
    for (int f = 0; f < SupplierCount; ++f)
        sql += std::string(f ? "," : "") + "\"" + Suppliers()[f].fieldCode + "\"";
    sql += ") VALUES(?";
    for (int f = 1; f < SupplierCount; ++f)
        sql += ",?";
    return sql + ")";
}

void RawInserts(benchmark::State& state, bool oneTransaction)
{
    const auto rows = ScrambledRows(PriceList(ImportRows));
    const std::string sql = KeyBlankInsertSql();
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
    state.counters["rows/s"]
        = benchmark::Counter(double(rows.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

static void ImportKeyBlanks(benchmark::State& state, bool numberIndex)
{
    const std::string& file = PriceList(ImportRows);
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir dir;
        auto store = std::make_unique<FreshStore>(dir.file("QUINTAR.MDB"), numberIndex);
        const long before = ResidentKilobytes();
        state.ResumeTiming();
        maintenance::ImportKeyBlanks(file, *store->table);
        state.PauseTiming();
        growth = std::max(growth, ResidentKilobytes() - before);
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"]
        = benchmark::Counter(double(ImportRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rss_growth_kB"] = double(growth);
}

static void BM_ImportKeyBlanks(benchmark::State& state)
{
    ImportKeyBlanks(state, false);
}
BENCHMARK(BM_ImportKeyBlanks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_RawInsertOneCommitPerRow(benchmark::State& state)
{
    RawInserts(state, false);
}
BENCHMARK(BM_RawInsertOneCommitPerRow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_RawInsertOneTransaction(benchmark::State& state)
{
    RawInserts(state, true);
}
BENCHMARK(BM_RawInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

namespace {

// A vehicle file of `rows` rows: a few makes, many types, locks on most rows.
const std::string& VehicleFile(int rows)
{
    static test::TempDir dir;
    static const std::string path = dir.file("FAHRZEUG.DBF");
    static bool written = false;
    if (!written) {
        test::DbfTable table;
        table.columns = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK",
            "HAND_HELM", "FZ_TYP" };
        table.widths = { 30, 4, 4, 30, 20, 20, 20, 20, 20, 10 };
        const char* makes[] = { "AUDI", "BMW", "FIAT", "FORD", "OPEL", "VW", "HONDA", "SUZUKI" };
        for (int i = 0; i < rows; ++i)
            table.rows.push_back({ std::string(makes[i % 8]), std::to_string(1980 + i % 30),
                std::to_string(1990 + i % 30), "TYP " + std::to_string(i), "QX" + std::to_string(1000 + i % 5000),
                "QX" + std::to_string(1000 + (i + 7) % 5000), std::nullopt, std::nullopt,
                i % 4 ? std::optional<std::string>() : "QX" + std::to_string(i % 900),
                std::string(i % 5 ? "AUTO" : "MOTORRAD") });
        test::WriteDbf(path, table);
        written = true;
    }
    return path;
}

struct AdminImport {
    const char* command;
    const char* storeFile;
    const char* tableName;
    const std::string& (*source)(int);
};

const AdminImport& AdminImportOf(std::int64_t which)
{
    static const AdminImport imports[] = {
        { "import-keyblanks", "QUINTAR.MDB", schema::KeyBlankTableName, PriceList },
        { "import-vehicles", "MOBILARO.MDB", schema::VehicleTableName, VehicleFile },
    };
    return imports[which];
}

// The exit code; `cpuMs`, when given, receives the CPU time the program used.
int RunProgram(std::vector<std::string> args, double* cpuMs = nullptr)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    rusage usage {};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        ::wait4(pid, &status, 0, &usage);
    if (cpuMs)
        *cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Empty catalogue stores, made by the program itself.
void CreateStores(const test::TempDir& dir)
{
    if (RunProgram({ QUINTAR_ADMIN_PROGRAM, "--data", dir.dir(), "create" }) != 0)
        throw std::runtime_error("quintar-admin create failed");
}

// The rows the import stored, field by field in table order.
std::vector<std::vector<std::string>> StoredRows(const std::string& storePath, const char* tableName)
{
    auto db = store::Database::OpenDatabase(storePath);
    auto table = db->OpenTable(tableName);
    std::vector<std::vector<std::string>> rows;
    const int fields = int(table->Definition().Fields.size());
    for (table->MoveFirst(); !table->EOF(); table->MoveNext()) {
        std::vector<std::string> row;
        for (int f = 0; f < fields; ++f)
            row.push_back(table->Text(f));
        rows.push_back(std::move(row));
    }
    table->Close();
    db->Close();
    return rows;
}

// The rows the program stores for an import, and the C API's insert of them.
struct StoredRowInserts {
    explicit StoredRowInserts(const AdminImport& of)
        : import(of)
    {
        test::TempDir source;
        CreateStores(source);
        if (RunProgram({ QUINTAR_ADMIN_PROGRAM, "--data", source.dir(), import.command, import.source(ImportRows) })
            != 0)
            throw std::runtime_error("the import failed");
        rows = StoredRows(source.file(import.storeFile), import.tableName);
        const auto fields
            = store::Database::OpenDatabase(source.file(import.storeFile))->FindTableDef(import.tableName)->Fields;
        sql = std::string("INSERT INTO \"") + import.tableName + "\"(";
        for (std::size_t f = 0; f < fields.size(); ++f)
            sql += std::string(f ? "," : "") + "\"" + fields[f].Name + "\"";
        sql += ") VALUES(?";
        for (std::size_t f = 1; f < fields.size(); ++f)
            sql += ",?";
        sql += ")";
    }

    // Into the empty table of the store the program made in `dir`, in one
    // transaction; from opening the store to closing it.
    void Run(const test::TempDir& dir) const
    {
        sqlite3* db = nullptr;
        const std::string path = dir.file(import.storeFile);
        Check(sqlite3_open(path.c_str(), &db), db);
        Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db);
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (const auto& row : rows) {
            for (std::size_t f = 0; f < row.size(); ++f)
                sqlite3_bind_blob(insert, int(f) + 1, row[f].data(), int(row[f].size()), SQLITE_STATIC);
            Check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    // The same inserts as a script for the sqlite3 shell.
    void WriteShellScript(const std::string& path) const
    {
        static const char hex[] = "0123456789ABCDEF";
        std::string insert = sql.substr(0, sql.find(" VALUES("));
        std::ofstream out(path, std::ios::binary);
        out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\nBEGIN;\n";
        for (const auto& row : rows) {
            std::string line = insert + " VALUES(";
            for (std::size_t f = 0; f < row.size(); ++f) {
                line += f ? ",X'" : "X'";
                for (unsigned char c : row[f]) {
                    line += hex[c >> 4];
                    line += hex[c & 15];
                }
                line += "'";
            }
            out << line << ");\n";
        }
        out << "COMMIT;\n";
    }

    const AdminImport& import;
    std::vector<std::vector<std::string>> rows;
    std::string sql;
};

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

// What keeping the number index adds to an import: each iteration imports the
// price list into a store without the index and into one that keeps it, in
// turn (the order alternating), each from the start to the store closed, so
// both meet the same load. /0 commits each row, as the windows import; /1 in
// batches, as quintar-admin does. "added" is the share of wall time the index
// adds, "cpu_added" that of CPU time (the steadier figure on a busy machine).
static void BM_ImportKeepingNumberIndex(benchmark::State& state)
{
    const std::string& file = PriceList(ImportRows);
    const bool batched = state.range(0) == 1;
    double ms[2] = {}, cpuMs[2] = {};
    static int turn = 0; // goes on across repetitions
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int kept = (k + turn) % 2;
            test::TempDir dir;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            {
                FreshStore store(dir.file("QUINTAR.MDB"), kept == 1);
                const maintenance::BatchCommits batches { *store.db };
                maintenance::ImportKeyBlanks(file, *store.table, {}, batched ? &batches : nullptr);
            }
            cpuMs[kept] += ThreadCpuMs() - cpuStart;
            ms[kept] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        ++turn;
    }
    const double n = double(state.iterations());
    state.counters["plain_ms"] = ms[0] / n;
    state.counters["kept_ms"] = ms[1] / n;
    state.counters["added"] = ms[1] / ms[0] - 1;
    state.counters["plain_cpu_ms"] = cpuMs[0] / n;
    state.counters["kept_cpu_ms"] = cpuMs[1] / n;
    state.counters["cpu_added"] = cpuMs[1] / cpuMs[0] - 1;
}
BENCHMARK(BM_ImportKeepingNumberIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Each iteration: the program's import (timed), then the C API's inserts of
// the same rows (beside it, same load).
static void BM_AdminImport(benchmark::State& state)
{
    const AdminImport& import = AdminImportOf(state.range(0));
    const std::string& file = import.source(ImportRows);
    const StoredRowInserts raw(import);
    static test::TempDir scripts;
    const std::string script = scripts.file(std::string(import.command) + ".sql");
    raw.WriteShellScript(script);
    double programCpuMs = 0, rawMs = 0, rawCpuMs = 0, shellMs = 0, shellCpuMs = 0;
    std::chrono::duration<double, std::milli> programMs {};
    for (auto _ : state) {
        state.PauseTiming();
        {
            test::TempDir dir;
            CreateStores(dir);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            raw.Run(dir);
            rawCpuMs += ThreadCpuMs() - cpuStart;
            rawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        {
            test::TempDir dir;
            CreateStores(dir);
            double cpuMs = 0;
            const auto start = std::chrono::steady_clock::now();
            if (RunProgram({ "/usr/bin/sqlite3", dir.file(import.storeFile), ".read " + script }, &cpuMs) != 0)
                state.SkipWithError("the sqlite3 shell failed");
            shellMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            shellCpuMs += cpuMs;
        }
        test::TempDir dir;
        CreateStores(dir);
        double cpuMs = 0;
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (RunProgram({ QUINTAR_ADMIN_PROGRAM, "--data", dir.dir(), import.command, file }, &cpuMs) != 0)
            state.SkipWithError("the import failed");
        state.PauseTiming();
        programMs += std::chrono::steady_clock::now() - start;
        programCpuMs += cpuMs;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(double(ImportRows) * n, benchmark::Counter::kIsRate);
    state.counters["raw_ms"] = rawMs / n;
    state.counters["vs_raw"] = programMs.count() / rawMs;
    state.counters["cpu_ms"] = programCpuMs / n;
    state.counters["raw_cpu_ms"] = rawCpuMs / n;
    state.counters["cpu_vs_raw"] = programCpuMs / rawCpuMs;
    state.counters["sqlite3_ms"] = shellMs / n;
    state.counters["sqlite3_cpu_ms"] = shellCpuMs / n;
    state.counters["vs_sqlite3"] = programMs.count() / shellMs;
    state.counters["cpu_vs_sqlite3"] = programCpuMs / shellCpuMs;
}
BENCHMARK(BM_AdminImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same rows, stored by the program once beforehand, inserted through the
// C API into a fresh table of the program's making in one transaction.
static void BM_RawInsertStoredRows(benchmark::State& state)
{
    const StoredRowInserts raw(AdminImportOf(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir dir;
        CreateStores(dir);
        state.ResumeTiming();
        raw.Run(dir);
    }
    state.counters["rows/s"]
        = benchmark::Counter(double(raw.rows.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawInsertStoredRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What the number index's entries cost SQLite itself, without the program:
// the price list's stored rows inserted through the C API into a fresh
// key-blank table, with and without each row's entries (the program's keys,
// made beforehand), in turn. /0/N the entries as the program stores them: a
// table and its index on the key; /1/N one b-tree keyed on key and row
// (WITHOUT ROWID), the cheapest shape an index of every number can take.
// N rows a commit: 1 as the windows import, 1,000 as quintar-admin. "added" and "cpu_added" are what the
// entries add: the least any way of keeping them in SQLite can add.
static void BM_RawNumberIndexEntries(benchmark::State& state)
{
    const bool oneTree = state.range(0) == 1;
    const std::size_t rowsPerCommit = std::size_t(state.range(1));
    const auto rows = ScrambledRows(PriceList(ImportRows));
    std::vector<std::vector<std::string>> keys; // per row: key, or key + row for one tree
    std::size_t entryCount = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        store::RowValues values(rows[r].begin(), rows[r].end());
        const std::vector<std::string> numbers = finder::NormalisedNumbers(values);
        std::vector<std::string> rowKeys;
        for (int n = 0; n < SupplierCount; ++n)
            if (!numbers[n].empty() && numbers[n].size() <= finder::MaxNumberLength)
                rowKeys.push_back(finder::NumberKey(n, numbers[n]) + (oneTree ? "\x01" + std::to_string(r + 1) : ""));
        entryCount += rowKeys.size();
        keys.push_back(std::move(rowKeys));
    }
    const std::string insertRow = KeyBlankInsertSql();
    double ms[2] = {}, cpuMs[2] = {};
    static int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int kept = (k + turn) % 2;
            test::TempDir dir;
            std::make_unique<FreshStore>(dir.file("QUINTAR.MDB"), kept == 1 && !oneTree).reset();
            sqlite3* db = nullptr;
            Check(sqlite3_open(dir.file("QUINTAR.MDB").c_str(), &db), db);
            Check(
                sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
            if (kept && oneTree)
                Check(sqlite3_exec(db, "CREATE TABLE ENTRIES(K PRIMARY KEY) WITHOUT ROWID", nullptr, nullptr, nullptr),
                    db);
            sqlite3_stmt* insert = nullptr;
            sqlite3_stmt* entry = nullptr;
            Check(sqlite3_prepare_v2(db, insertRow.c_str(), -1, &insert, nullptr), db);
            if (kept)
                Check(sqlite3_prepare_v2(db,
                          oneTree ? "INSERT INTO ENTRIES VALUES(?)" : "INSERT INTO \"NUMMERN\" VALUES(?,?)", -1, &entry,
                          nullptr),
                    db);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (r % rowsPerCommit == 0)
                    Check(sqlite3_exec(db, r ? "COMMIT; BEGIN" : "BEGIN", nullptr, nullptr, nullptr), db);
                for (int f = 0; f < SupplierCount; ++f)
                    sqlite3_bind_blob(insert, f + 1, rows[r][f].data(), int(rows[r][f].size()), SQLITE_STATIC);
                Check(sqlite3_step(insert), db);
                sqlite3_reset(insert);
                if (!kept)
                    continue;
                const std::string row = std::to_string(sqlite3_last_insert_rowid(db));
                for (const std::string& key : keys[r]) {
                    sqlite3_bind_blob(entry, 1, key.data(), int(key.size()), SQLITE_STATIC);
                    if (!oneTree)
                        sqlite3_bind_blob(entry, 2, row.data(), int(row.size()), SQLITE_STATIC);
                    Check(sqlite3_step(entry), db);
                    sqlite3_reset(entry);
                }
            }
            Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
            sqlite3_finalize(insert);
            sqlite3_finalize(entry);
            sqlite3_close(db);
            cpuMs[kept] += ThreadCpuMs() - cpuStart;
            ms[kept] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        ++turn;
    }
    state.counters["entries_per_row"] = double(entryCount) / double(rows.size());
    state.counters["added"] = ms[1] / ms[0] - 1;
    state.counters["cpu_added"] = cpuMs[1] / cpuMs[0] - 1;
}
BENCHMARK(BM_RawNumberIndexEntries)
    ->ArgsProduct({ { 0, 1 }, { 1, 1000 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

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
    state.counters["rows/s"]
        = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rss_growth_kB"] = double(growth);
}
BENCHMARK(BM_ReadPriceList)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
