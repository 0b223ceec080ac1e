// quintar-admin killed (SIGKILL) at random moments, many times: the store it
// worked on must open afterwards, pass SQLite's integrity check and hold
// what a committed state holds. An import leaves exactly the first k rows of
// its source, in order; a delete-all leaves the whole old store or the new
// empty one, under the store's own name.

#include "maintenance/dbf_writer.h"
#include "store/catalogue_schema.h"
#include "store/sqlite_handle.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quintar::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Kills = 200;
// Rows of the price list first imported whole. The kill rounds use as many
// of them as this machine imports in KillWindow (at least MinKillRows): most
// kills land inside the import, and 200 rounds stay near a minute also in a
// sanitizer build on a busy machine.
constexpr int ImportRows = 2000;
constexpr int MinKillRows = 200;
constexpr std::chrono::milliseconds KillWindow { 400 };
// Rows of the store that the delete-all empties.
constexpr int StoreRows = 2000;

// Starts quintar-admin with its output thrown away.
pid_t StartAdmin(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args { QUINTAR_ADMIN };
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs quintar-admin to its end; its exit status and how long it took.
std::pair<int, Clock::duration> RunAdmin(const std::vector<std::string>& arguments)
{
    const auto start = Clock::now();
    const pid_t pid = StartAdmin(arguments);
    int status = -1;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, Clock::now() - start };
}

// Starts quintar-admin, kills it after `delay`; true when it was still running.
bool KillAdminAfter(const std::vector<std::string>& arguments, Clock::duration delay)
{
    const pid_t pid = StartAdmin(arguments);
    if (pid <= 0)
        return false;
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

std::string IntegrityCheck(store::Database& db)
{
    std::string result;
    sqlite3_exec(
        store::SqliteHandle(db), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
            return 0;
        },
        &result, nullptr);
    return result;
}

// Removes a store's SQLite side files: a killed writer leaves them, and they
// must not be replayed into the fresh copy the next round starts from.
void ReplaceStore(const std::string& from, const std::string& to)
{
    for (const char* suffix : { "-wal", "-shm" })
        fs::remove(to + suffix);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

using Row = std::vector<std::optional<std::string>>; // the twenty fields as stored

class KillTest : public ::testing::Test {
protected:
    std::string dataDir() const { return work.dir(); }
    std::string store() const { return work.file(schema::KeyBlankStore); }

    // Every field of every row of QUINTAR in row order.
    static std::vector<Row> Rows(store::Table& table)
    {
        std::vector<Row> rows;
        const int fields = static_cast<int>(table.Definition().Fields.size());
        for (table.MoveFirst(); !table.EOF(); table.MoveNext()) {
            Row row;
            for (int i = 0; i < fields; ++i)
                row.push_back(table.Value(i));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    TempDir source;
    TempDir work;
};

TEST_F(KillTest, AKilledImportLeavesAPrefixOfTheSourceRows)
{
    // The source: distinct numbers in several columns, some lower case, the rest Null.
    std::vector<std::vector<std::pair<std::string, std::string>>> cells;
    std::vector<Row> expected;
    for (int i = 1; i <= ImportRows; ++i) {
        const std::string n = std::to_string(i);
        cells.push_back(
            { { "ORG", "O" + n }, { "BOE", "b" + n + "x" }, { "ERR", "HU" + n + "P2" }, { "TAY", "T-" + n } });
        Row row(Suppliers().size(), std::string("  "));
        for (const auto& [field, value] : cells.back())
            for (std::size_t f = 0; f < Suppliers().size(); ++f)
                if (field == Suppliers()[f].fieldCode)
                    row[f] = ScrambleText(value);
        expected.push_back(row);
    }
    const std::string dbf = source.file("PREISE.DBF");
    WriteDbf(dbf, KeyBlankDbf(cells));
    const std::string empty = source.file("EMPTY.MDB");
    {
        auto db = store::Database::CreateDatabase(empty);
        CreateKeyBlankTable(*db)->Close();
        db->Close();
    }
    // One import to its end: every row, and how long that takes here.
    auto importWhole = [&](const std::string& file) {
        ReplaceStore(empty, store());
        const auto [status, duration] = RunAdmin({ "--data", dataDir(), "import-keyblanks", file });
        EXPECT_EQ(status, 0);
        auto db = store::Database::OpenDatabase(store());
        auto table = db->OpenTable(schema::KeyBlankTableName);
        EXPECT_EQ(Rows(*table), expected);
        return duration;
    };
    auto full = importWhole(dbf);
    ASSERT_FALSE(HasFailure());

    const auto killRows
        = std::clamp<long long>(ImportRows * KillWindow / std::max(full, Clock::duration(1)), MinKillRows, ImportRows);
    std::string killedDbf = dbf;
    if (killRows < ImportRows) {
        cells.resize(static_cast<std::size_t>(killRows));
        expected.resize(static_cast<std::size_t>(killRows));
        killedDbf = source.file("TEIL.DBF");
        WriteDbf(killedDbf, KeyBlankDbf(cells));
        full = importWhole(killedDbf);
        ASSERT_FALSE(HasFailure());
    }
    const std::vector<std::string> import { "--data", dataDir(), "import-keyblanks", killedDbf };

    std::mt19937 random(20261217);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(full).count());
    int killed = 0, empties = 0, partial = 0, complete = 0;
    std::size_t fewest = expected.size(), most = 0;
    for (int round = 0; round < Kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ReplaceStore(empty, store());
        killed += KillAdminAfter(import, std::chrono::microseconds(delay(random)));

        auto db = store::Database::OpenDatabase(store());
        ASSERT_EQ(IntegrityCheck(*db), "ok");
        auto table = db->OpenTable(schema::KeyBlankTableName);
        const std::vector<Row> rows = Rows(*table);
        ASSERT_LE(rows.size(), expected.size());
        ASSERT_TRUE(std::equal(rows.begin(), rows.end(), expected.begin())) << rows.size() << " rows";
        EXPECT_EQ(table->RecordCount(), static_cast<std::int64_t>(rows.size()));
        table->Close();
        db->Close();
        fewest = std::min(fewest, rows.size());
        most = std::max(most, rows.size());
        empties += rows.empty();
        complete += rows.size() == expected.size();
        partial += !rows.empty() && rows.size() < expected.size();
    }
    std::cout << "import-keyblanks of " << expected.size() << " rows ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(full).count() << " ms): " << Kills << " runs, "
              << killed << " killed while running; rows kept " << fewest << ".." << most << " (none " << empties
              << ", part " << partial << ", all " << complete << ")\n";
    EXPECT_GT(partial, 0) << "no kill landed inside the import";
}

TEST_F(KillTest, AKilledDeleteAllLeavesTheOldStoreOrTheNewOneUnderItsName)
{
    const std::string full = source.file("FULL.MDB");
    {
        auto db = store::Database::CreateDatabase(full);
        auto table = CreateKeyBlankTable(*db);
        db->BeginTrans();
        for (int i = 1; i <= StoreRows; ++i) {
            table->AddNew();
            table->SetValue("ORG", ScrambleText("O" + std::to_string(i)));
            table->SetValue("ERR", ScrambleText("HU" + std::to_string(i)));
            table->Update();
        }
        db->CommitTrans();
        table->Close();
        db->Close();
    }
    const std::vector<std::string> deleteAll { "--data", dataDir(), "delete-keyblanks", "--yes" };
    const auto indexes = schema::KeyBlankTableDef().Indexes.size();

    ReplaceStore(full, store());
    const auto [status, duration] = RunAdmin(deleteAll);
    ASSERT_EQ(status, 0);

    std::mt19937 random(20261218);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    int killed = 0, oldStores = 0, newStores = 0, leftovers = 0;
    for (int round = 0; round < Kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A temporary file left by the round before stays: the next run must cope.
        ReplaceStore(full, store());
        killed += KillAdminAfter(deleteAll, std::chrono::microseconds(delay(random)));

        ASSERT_TRUE(fs::exists(store()));
        leftovers += fs::exists(work.file("QUINTAR.$$$"));
        auto db = store::Database::OpenDatabase(store());
        ASSERT_EQ(IntegrityCheck(*db), "ok");
        const auto def = db->FindTableDef(schema::KeyBlankTableName);
        ASSERT_TRUE(def);
        EXPECT_EQ(def->Indexes.size(), indexes);
        auto table = db->OpenTable(schema::KeyBlankTableName);
        const auto rows = table->RecordCount();
        ASSERT_TRUE(rows == 0 || rows == StoreRows) << rows << " rows";
        (rows == 0 ? newStores : oldStores) += 1;
        table->Close();
        db->Close();
    }
    std::cout << "delete-keyblanks of " << StoreRows << " rows ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() << " ms): " << Kills
              << " runs, " << killed << " killed while running; old store kept " << oldStores << ", new empty store "
              << newStores << ", temporary file left " << leftovers << "\n";

    // After all that, a run to its end still works.
    ReplaceStore(full, store());
    EXPECT_EQ(RunAdmin(deleteAll).first, 0);
    auto db = store::Database::OpenDatabase(store());
    EXPECT_EQ(db->OpenTable(schema::KeyBlankTableName)->RecordCount(), 0);
    EXPECT_FALSE(fs::exists(work.file("QUINTAR.$$$")));
}

} // namespace
} // namespace quintar::test
