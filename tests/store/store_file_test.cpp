// Store files: opening and its errors, lock files, a second process holding
// the write lock, compaction, table definitions, closing.

#include "store/store.h"
#include "store_factory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace quintar::store;
using quintar::test::TempDir;

namespace {

// Returns the message of the StoreError that f throws, or "(no error)" so that an unexpected
// success shows up as a mismatched message.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const StoreError& e) {
        return e.what();
    }
    return "(no error)";
}

// A call that throws nothing yields Other without flagging a failure, so only comparisons against
// other kinds catch a missing error.
StoreErrorKind KindOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const StoreError& e) {
        return e.Kind();
    }
    return StoreErrorKind::Other;
}

// Reads the whole file in binary mode; a missing file gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next call reads the path.
    std::ofstream(path, std::ios::binary) << bytes;
}

// One text field K of size 10 with an index K over it, the minimal table that several tests share.
TableDef Simple(const std::string& name)
{
    return TableDef { name, { { "K", TypeText, 10 } }, { { "K", "K" } } };
}

// Appends one row through the AddNew, SetValue, Update sequence; Update is the step that writes
// it.
void AddRow(Table& t, const std::string& k)
{
    t.AddNew();
    t.SetValue("K", k);
    t.Update();
}

} // namespace

TEST(StoreFile, OpenFailuresNameTheFileAndLeaveItAlone)
{
    TempDir dir;
    const std::string missing = dir.file("MISSING.MDB");
    // Opening a missing file must fail with NotFound and a message naming the path, and must not
    // create the file.
    EXPECT_EQ(ErrorOf([&] { Database::OpenDatabase(missing); }), "Datei nicht gefunden: " + missing);
    EXPECT_EQ(KindOf([&] { Database::OpenDatabase(missing); }), StoreErrorKind::NotFound);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // 4096 bytes from a fixed arithmetic pattern, the same on every run and not an SQLite file.
    std::string noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>(i * 7919 % 251);
    // A real SQLite file that has a table of that name but was not created by the store, so being
    // SQLite is not enough to be accepted.
    sqlite3* foreign = nullptr;
    sqlite3_open(dir.file("FOREIGN.MDB").c_str(), &foreign);
    sqlite3_exec(foreign, "CREATE TABLE QUINTAR(ORG)", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    // The foreign file's bytes are read back first so that the loop rewrites the same content and
    // can then check that it stayed unchanged.
    const std::pair<const char*, std::string> notStores[]
        = { { "EMPTY.MDB", "" }, { "NOISE.MDB", noise }, { "FOREIGN.MDB", ReadFile(dir.file("FOREIGN.MDB")) } };
    for (const auto& [name, bytes] : notStores) {
        const std::string path = dir.file(name);
        WriteFile(path, bytes);
        // Each refused file must give NotAStore, keep its bytes and leave no lock file behind.
        EXPECT_EQ(ErrorOf([&] { Database::OpenDatabase(path); }), "Keine g\xFCltige Datenbank: " + path);
        EXPECT_EQ(KindOf([&] { Database::OpenDatabase(path); }), StoreErrorKind::NotAStore) << name;
        EXPECT_EQ(ReadFile(path), bytes) << name;
        EXPECT_FALSE(std::filesystem::exists(LockFilePath(path))) << name;
    }

    // A missing table is reported together with the store's path in parentheses, and creating over
    // an existing file is refused.
    auto db = Database::CreateDatabase(dir.file("S.MDB"));
    EXPECT_EQ(
        ErrorOf([&] { db->OpenTable("QUINTAR"); }), "Tabelle nicht gefunden: QUINTAR (" + dir.file("S.MDB") + ")");
    EXPECT_EQ(
        ErrorOf([&] { Database::CreateDatabase(dir.file("S.MDB")); }), "Datei existiert bereits: " + dir.file("S.MDB"));
}

TEST(StoreFile, LockFileBesideOpenStoreUntilLastClose)
{
    TempDir dir;
    const std::string path = dir.file("QUINTAR.MDB");
    const std::string lock = dir.file("QUINTAR.LDB");
    // Only the extension changes and its case is kept: .MDB gives .LDB and .mdb gives .ldb.
    EXPECT_EQ(LockFilePath(path), lock);
    EXPECT_EQ(LockFilePath("/x/notiz.mdb"), "/x/notiz.ldb");

    auto db = Database::CreateDatabase(path);
    ASSERT_TRUE(std::filesystem::exists(lock));
    // The lock file's contents include this process's id.
    EXPECT_NE(ReadFile(lock).find(std::to_string(::getpid())), std::string::npos);
    auto second = Database::OpenDatabase(path);
    db->Close();
    EXPECT_TRUE(std::filesystem::exists(lock)); // still held by `second`
    second->Close();
    // A second Close on a closed store is accepted; the lock file goes only when the last
    // connection closes.
    second->Close();
    EXPECT_FALSE(std::filesystem::exists(lock));

    // Left behind by a program that died: no obstacle, and cleaned up.
    pid_t dead = fork();
    // The child exits at once and is reaped, so its pid names a process that no longer exists.
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // A "host pid" line for this host and the dead pid imitates a lock left by a crashed program;
    // opening must succeed and the lock must stop naming that pid.
    WriteFile(lock, std::string(host) + " " + std::to_string(dead) + "\n");
    db = Database::OpenDatabase(path);
    EXPECT_EQ(ReadFile(lock).find(" " + std::to_string(dead)), std::string::npos);
    db->Close();
    EXPECT_FALSE(std::filesystem::exists(lock));
}

// A store held by a static object closes at exit, after the statics made
// while it was opened; the sanitizer build catches a closing that reaches one.
namespace {
// Kept in a static so the store is destroyed during the static destruction that std::exit runs,
// not by the test body.
std::unique_ptr<Database> storeHeldToExit;
} // namespace

TEST(StoreFile, AStoreHeldUntilExitClosesCleanly)
{
    TempDir dir;
    // The exit happens in a child, and only a normal exit with code 0 passes, so a crash or abort
    // while closing fails the test.
    const pid_t child = fork();
    if (child == 0) {
        storeHeldToExit = Database::CreateDatabase(dir.file("QUINTAR.MDB"));
        std::exit(0); // runs the static destructors, unlike _exit
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Another process holds the write lock: a write fails after the short busy
// wait with a readable error instead of hanging, and works once it is free.
TEST(StoreFile, WriteFailsWhileAnotherProcessHoldsTheWriteLock)
{
    TempDir dir;
    const std::string path = dir.file("NOTIZ.MDB");
    auto db = Database::CreateDatabase(path);
    db->AppendTableDef(Simple("T"));
    auto t = db->OpenTable("T");

    // Two pipes order the processes: the child reports on ready whether it took the write lock,
    // then blocks reading release until the parent has made its checks.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    if (child == 0) {
        sqlite3* other = nullptr;
        sqlite3_open(path.c_str(), &other);
        const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO T VALUES(x'41')", nullptr, nullptr, nullptr);
        // '1' reports that the lock was taken, so the parent stops at the assertion if the child
        // never got it.
        char c = rc == SQLITE_OK ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');

    t->AddNew();
    t->SetValue("K", std::string("B"));
    // While the child holds the lock, both Update and BeginTrans fail with Locked and a message
    // naming the path instead of waiting.
    EXPECT_EQ(ErrorOf([&] { t->Update(); }), "Datenbank gesperrt: " + path);
    EXPECT_EQ(KindOf([&] { t->Update(); }), StoreErrorKind::Locked);
    EXPECT_EQ(ErrorOf([&] { db->BeginTrans(); }), "Datenbank gesperrt: " + path);
    EXPECT_EQ(t->RecordCount(), 0); // reading goes on

    (void)!write(release[1], &c, 1);
    // The child rolls back before exiting, so its pending row never appears and the count after
    // one AddRow is 1.
    waitpid(child, nullptr, 0);
    AddRow(*t, "C");
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST(StoreFile, CompactCopiesEveryTableAndRefusesAnExistingTarget)
{
    TempDir dir;
    const std::string source = dir.file("QUINTAR.MDB");
    const std::string target = dir.file("QUINTAR.$$$");
    auto db = Database::CreateDatabase(source);
    // Two tables of 2000 rows, each filled in one transaction; dropping GONE afterwards leaves
    // space that compaction can drop.
    for (const char* name : { "GONE", "KEPT" }) {
        db->AppendTableDef(Simple(name));
        auto t = db->OpenTable(name);
        db->BeginTrans();
        for (int i = 0; i < 2000; ++i)
            AddRow(*t, std::to_string(i));
        db->CommitTrans();
    }
    // Lower-case "gone" deletes GONE, so table names match without regard to case.
    db->DeleteTableDef("gone");
    EXPECT_FALSE(db->FindTableDef("GONE"));
    db->Close();
    const auto before = std::filesystem::file_size(source);

    // Compaction must write a smaller target, leave the source's size unchanged, and leave no lock
    // file beside the source.
    Database::CompactDatabase(source, target);
    EXPECT_LT(std::filesystem::file_size(target), before);
    EXPECT_EQ(std::filesystem::file_size(source), before);
    EXPECT_FALSE(std::filesystem::exists(LockFilePath(source)));

    auto copy = Database::OpenDatabase(target);
    // The copy holds only KEPT, with all 2000 rows and a working index for Seek.
    ASSERT_EQ(copy->TableDefs().size(), 1u);
    auto kept = copy->OpenTable("KEPT");
    EXPECT_EQ(kept->RecordCount(), 2000);
    kept->SetIndex("K");
    kept->Seek("=", "1999");
    EXPECT_FALSE(kept->NoMatch());
    copy->AppendTableDef(Simple("GONE")); // its index name is free again
    copy->Close();

    // Compacting again onto the now existing target is refused; a missing source gives the
    // not-found message and no target is created.
    EXPECT_EQ(ErrorOf([&] { Database::CompactDatabase(source, target); }), "Datei existiert bereits: " + target);
    EXPECT_EQ(ErrorOf([&] { Database::CompactDatabase(dir.file("NONE.MDB"), dir.file("NONE.$$$")); }),
        "Datei nicht gefunden: " + dir.file("NONE.MDB"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("NONE.$$$")));
}

// Runs the following definition tests once for each engine from StoreFactories, named by
// EngineName.
class StoreDefinitions : public testing::TestWithParam<quintar::test::StoreFactory> { };

INSTANTIATE_TEST_SUITE_P(
    Engines, StoreDefinitions, testing::ValuesIn(quintar::test::StoreFactories()), quintar::test::EngineName);

TEST_P(StoreDefinitions, TableDefinitionsKeepNamesTypesSizesAndOrder)
{
    auto stores = GetParam().make();
    {
        // Made and changed inside a block so this connection ends before Open reads the
        // definitions back through a new one.
        auto db = stores->Create("D");
        db->AppendTableDef(
            TableDef { "N", { { "Z", TypeText, 7 }, { "A", TypeMemo, 0 }, { "M", TypeText, 255 } }, {} });
        // ZM is first given with blanks, a "+" and lower-case names, then dropped through
        // lower-case names and added again as "M;Z", so the readback lists A first and ZM second.
        db->AppendIndex("N", Index { "ZM", " z ; +m " });
        db->AppendIndex("N", Index { "A", "A" });
        db->DeleteIndex("n", "zm");
        db->AppendIndex("N", Index { "ZM", "M;Z" });
        struct Bad {
            TableDef def;
        };
        // Each is refused: no fields, text size 0 or 256, type number 11, two field names
        // differing only in case, an index on a missing field, and an empty table name.
        for (const TableDef& bad : { TableDef { "E", {}, {} }, TableDef { "E", { { "X", TypeText, 0 } }, {} },
                 TableDef { "E", { { "X", TypeText, 256 } }, {} }, TableDef { "E", { { "X", 11, 5 } }, {} },
                 TableDef { "E", { { "X", TypeText, 5 }, { "x", TypeText, 5 } }, {} },
                 TableDef { "E", { { "X", TypeText, 5 } }, { { "I", "Y" } } },
                 TableDef { "", { { "X", TypeText, 5 } }, {} } })
            EXPECT_THROW(db->AppendTableDef(bad), StoreError);
        EXPECT_FALSE(db->FindTableDef("E")); // a refused definition leaves nothing behind
        EXPECT_THROW(db->DeleteIndex("N", "NONE"), StoreError);
        EXPECT_THROW(db->DeleteTableDef("NONE"), StoreError);
    }
    auto db = stores->Open("D");
    // Found through lower-case "n"; the fields keep their given order, and sizes 7 and 255 are
    // both kept.
    const TableDef def = *db->FindTableDef("n");
    ASSERT_EQ(def.Fields.size(), 3u);
    EXPECT_EQ(def.Fields[0].Name, "Z");
    EXPECT_EQ(def.Fields[0].Size, 7);
    EXPECT_EQ(def.Fields[1].Type, TypeMemo);
    EXPECT_EQ(def.Fields[2].Size, 255);
    ASSERT_EQ(def.Indexes.size(), 2u);
    EXPECT_EQ(def.Indexes[0].Name, "A");
    EXPECT_EQ(def.Indexes[1].Fields, "M;Z");
}

TEST_P(StoreDefinitions, ClosingTheDatabaseClosesItsCursorsSafely)
{
    auto stores = GetParam().make();
    auto db = stores->Create("C");
    db->AppendTableDef(Simple("T"));
    auto t = db->OpenTable("T");
    AddRow(*t, "A");
    // Closing the database closes its open cursor too: moves, counts and OpenTable throw
    // afterwards.
    db->Close();
    EXPECT_FALSE(db->IsOpen());
    EXPECT_FALSE(t->IsOpen());
    EXPECT_THROW(t->MoveFirst(), StoreError);
    EXPECT_THROW(t->RecordCount(), StoreError);
    EXPECT_THROW(db->OpenTable("T"), StoreError);
    EXPECT_EQ(t->OthersChanges(), 0u); // never throws
    db.reset(); // the cursor outlives its database
    EXPECT_THROW(t->MoveNext(), StoreError);
    // Close on an already closed cursor is accepted, here twice.
    t->Close();
    t->Close();
    // The rows are still there for the next connection.
    EXPECT_EQ(stores->Open("C")->OpenTable("T")->RecordCount(), 1);
}

// A closed store's file is really closed: it can be replaced, as the rebuild does.
TEST(StoreFile, AClosedStoreFileCanBeReplaced)
{
    TempDir dir;
    auto db = Database::CreateDatabase(dir.file("C.MDB"));
    db->AppendTableDef(Simple("T"));
    auto t = db->OpenTable("T");
    AddRow(*t, "A");
    db->Close();
    // The file can be removed after Close, and the store created in its place has no tables, so
    // nothing of the old store carries over.
    std::filesystem::remove(dir.file("C.MDB"));
    db = Database::CreateDatabase(dir.file("C.MDB"));
    EXPECT_TRUE(db->TableDefs().empty());
}
