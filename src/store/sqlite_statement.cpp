/*
 * Wraps the SQLite C API: Prepare makes a Statement owning one sqlite3_stmt, Step and the column
 * readers run it, and the Bind methods fill its parameters. Every non-OK result goes through
 * ThrowSqliteError, which maps the code to a StoreErrorKind and names the store through the path
 * pointer the statement keeps. Exec runs SQL text directly on the connection with the same error
 * handling.
 */
#include "store/sqlite_statement.h"

#include "store/definitions.h"
#include "text/win1252.h"

#include <sqlite3.h>

namespace quintar::store {

void ThrowSqliteError(sqlite3* db, int rc, const std::string& path)
{
    // Extended result codes keep the primary code in the low byte, so SQLITE_IOERR_READ (266)
    // masks to SQLITE_IOERR (10) and lands in the Io case.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw StoreError("Datenbank gesperrt: " + PathText(path), StoreErrorKind::Locked);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw StoreError("Keine g\xFCltige Datenbank: " + PathText(path), StoreErrorKind::NotAStore);
    case SQLITE_READONLY:
        throw StoreError("Datenbank schreibgesch\xFCtzt: " + PathText(path), StoreErrorKind::ReadOnly);
    case SQLITE_FULL:
        throw StoreError("Datentr\xE4ger voll: " + PathText(path), StoreErrorKind::DiskFull);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        throw StoreError(std::string("Datenbankfehler: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + " ("
                + PathText(path) + ")",
            StoreErrorKind::Io);
    default:
        throw StoreError(std::string("Datenbankfehler: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + " ("
            + PathText(path) + ")");
    }
}

Statement Statement::Prepare(sqlite3* db, const std::string& path, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    // The length is passed so SQLite need not search for the terminator; text holding no statement
    // yields OK with a null handle, and IsPrepared is then false.
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc, path);
    return Statement(db, &path, st);
}

Statement::~Statement()
{
    if (st_)
        sqlite3_finalize(st_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_)
    , path_(other.path_)
    , st_(other.st_)
{
    // Nulling the source's handle keeps its destructor from finalizing the statement now owned
    // here.
    other.st_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (st_)
            sqlite3_finalize(st_);
        db_ = other.db_;
        path_ = other.path_;
        st_ = other.st_;
        other.st_ = nullptr;
    }
    return *this;
}

void Statement::Fail(int rc) const
{
    ThrowSqliteError(db_, rc, *path_);
}

void Statement::Reset()
{
    sqlite3_reset(st_);
}

bool Statement::Step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The failed run is ended before the exception leaves, so the statement can be stepped again.
    sqlite3_reset(st_);
    Fail(rc);
}

std::int64_t Statement::Int64(int col) const
{
    return sqlite3_column_int64(st_, col);
}

std::string Statement::TextColumn(int col) const
{
    // Read as a blob, so the bytes come back unconverted; a null value gives "".
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
}

bool Statement::Bytes(int col, const char*& data, std::size_t& size) const
{
    data = static_cast<const char*>(sqlite3_column_blob(st_, col));
    if (!data) {
        size = 0;
        return sqlite3_column_type(st_, col) != SQLITE_NULL; // an empty value has no pointer either
    }
    size = static_cast<std::size_t>(sqlite3_column_bytes(st_, col));
    return true;
}

void Statement::BindValue(int param, const std::optional<std::string>& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may change once this returns;
    // nullopt binds NULL.
    const int rc = value ? sqlite3_bind_blob64(st_, param, value->data(), value->size(), SQLITE_TRANSIENT)
                         : sqlite3_bind_null(st_, param);
    if (rc != SQLITE_OK)
        Fail(rc);
}

void Statement::BindBorrowed(int param, const std::optional<std::string>& value)
{
    // SQLITE_STATIC leaves the bytes in place, and SQLite reads them at each step.
    const int rc = value ? sqlite3_bind_blob64(st_, param, value->data(), value->size(), SQLITE_STATIC)
                         : sqlite3_bind_null(st_, param);
    if (rc != SQLITE_OK)
        Fail(rc);
}

void Statement::BindText(int param, const std::string& value)
{
    const int rc = sqlite3_bind_text64(st_, param, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        Fail(rc);
}

void Statement::BindInt64(int param, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(st_, param, value);
    if (rc != SQLITE_OK)
        Fail(rc);
}

void Exec(sqlite3* db, const std::string& path, const std::string& sql)
{
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc, path);
}

} // namespace quintar::store
