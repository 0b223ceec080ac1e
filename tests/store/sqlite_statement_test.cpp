// The SQLite statement unit: values round-trip as bytes, null stays null,
// statements are finalized exactly once, and failures carry their kind.

#include "store/sqlite_statement.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quintar::store;

namespace {

// Owns a raw connection for the tests and closes it with sqlite3_close_v2 at scope exit, which
// defers the close while statements are still unfinalized.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~Db() { sqlite3_close_v2(db); }
};

// Runs f and returns the kind of the StoreError it throws; if f returns normally the test is
// marked failed, so a missing error cannot pass as Other.
StoreErrorKind KindOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const StoreError& e) {
        return e.Kind();
    }
    ADD_FAILURE() << "no error";
    return StoreErrorKind::Other;
}

} // namespace

TEST(SqliteStatement, ValuesRoundTripAsBytesAndNullStaysNull)
{
    Db d(":memory:");
    // The connection is in memory; this path is only passed along to Exec and Prepare.
    const std::string path = "MEM.MDB";
    Exec(d.db, path, "CREATE TABLE T(A, B)");
    Statement insert = Statement::Prepare(d.db, path, "INSERT INTO T VALUES(?, ?)");
    // Built with an explicit length of 5 so the zero and high bytes are all kept instead of the
    // string ending at the first zero byte.
    const std::string bytes("\0\xFF\x80 x", 5);
    // The second row holds an empty but present string, so an empty value and null must stay
    // distinguishable.
    const std::optional<std::string> rows[][2] = { { bytes, std::nullopt }, { std::string(), std::string("b") } };
    for (const auto& row : rows) {
        // Resetting before each bind lets one prepared insert run for every row; Step returning
        // false means it finished without a result row.
        insert.Reset();
        insert.BindValue(1, row[0]);
        insert.BindValue(2, row[1]);
        EXPECT_FALSE(insert.Step());
    }
    // rowid is column 0, so the value columns A and B are 1 and 2, which matches col and row[col -
    // 1] below.
    Statement select = Statement::Prepare(d.db, path, "SELECT rowid, A, B FROM T ORDER BY rowid");
    for (const auto& row : rows) {
        ASSERT_TRUE(select.Step());
        for (int col = 1; col <= 2; ++col) {
            const char* data = nullptr;
            // The sentinels show whether Bytes wrote anything; a null data pointer for a present
            // value is accepted and read as empty.
            std::size_t size = 99;
            const bool present = select.Bytes(col, data, size);
            EXPECT_EQ(present, row[col - 1].has_value());
            if (present) {
                EXPECT_EQ(std::string(data ? data : "", size), *row[col - 1]);
            }
        }
    }
    // After both rows Step reports the end; Reset then rewinds, so the first row comes back with
    // rowid 1 and the byte string in A.
    EXPECT_FALSE(select.Step());
    select.Reset();
    ASSERT_TRUE(select.Step()); // runs again after a reset
    EXPECT_EQ(select.Int64(0), 1);
    EXPECT_EQ(select.TextColumn(1), bytes);
}

// A moved statement is finalized once, by its last owner: SQLite closes a
// connection only when none is left.
TEST(SqliteStatement, MovedStatementsAreFinalizedOnce)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    {
        Statement a = Statement::Prepare(db, "X", "SELECT 1");
        Statement b = std::move(a);
        EXPECT_FALSE(a.IsPrepared());
        EXPECT_TRUE(b.IsPrepared());
        Statement c = Statement::Prepare(db, "X", "SELECT 2");
        c = std::move(b); // finalizes "SELECT 2"
        ASSERT_TRUE(c.Step());
        EXPECT_EQ(c.Int64(0), 1);
        c.Reset();
        EXPECT_EQ(sqlite3_close(db), SQLITE_BUSY); // "SELECT 1" still open
    }
    // Leaving the block destroys a, b and c; the close now succeeding shows that c finalized the
    // last open statement.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST(SqliteStatement, FailuresNameTheStoreAndCarryTheirKind)
{
    quintar::test::TempDir dir;
    const std::string path = dir.file("S.MDB");
    Db d(path);
    // A UNIQUE makes a second insert of 1 fail with a constraint error, which must map to Other.
    Exec(d.db, path, "PRAGMA journal_mode=WAL; CREATE TABLE T(A UNIQUE)");
    try {
        Statement::Prepare(d.db, path, "SELECT nope FROM T");
        ADD_FAILURE() << "prepared";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_EQ(e.Kind(), StoreErrorKind::Other);
    }
    Statement insert = Statement::Prepare(d.db, path, "INSERT INTO T VALUES(1)");
    EXPECT_FALSE(insert.Step());
    insert.Reset();
    EXPECT_EQ(KindOf([&] { insert.Step(); }), StoreErrorKind::Other); // a constraint

    Db other(path);
    // A 10 ms busy timeout makes the second connection's BEGIN IMMEDIATE give up quickly while d
    // holds the write lock.
    sqlite3_busy_timeout(other.db, 10);
    Exec(d.db, path, "BEGIN IMMEDIATE");
    EXPECT_EQ(KindOf([&] { Exec(other.db, path, "BEGIN IMMEDIATE"); }), StoreErrorKind::Locked);
    Exec(d.db, path, "ROLLBACK");

    struct Case {
        int rc;
        StoreErrorKind kind;
    };
    // Codes are fed straight to ThrowSqliteError with a null connection, so the mapping is checked
    // without provoking each failure; both the not-a-database and the corrupt codes give
    // NotAStore, and the extended write I/O code gives Io.
    for (const Case& c :
        { Case { SQLITE_FULL, StoreErrorKind::DiskFull }, Case { SQLITE_READONLY, StoreErrorKind::ReadOnly },
            Case { SQLITE_IOERR_WRITE, StoreErrorKind::Io }, Case { SQLITE_NOTADB, StoreErrorKind::NotAStore },
            Case { SQLITE_CORRUPT, StoreErrorKind::NotAStore }, Case { SQLITE_BUSY, StoreErrorKind::Locked } }) {
        // Labels any failure with its rc, so a failing case names its code.
        SCOPED_TRACE(c.rc);
        EXPECT_EQ(KindOf([&] { ThrowSqliteError(nullptr, c.rc, path); }), c.kind);
    }
}
