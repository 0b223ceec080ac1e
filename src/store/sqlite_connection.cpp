#include "store/sqlite_connection.h"

#include "store/definitions.h"
#include "store/lock_file.h"
#include "store/open_store_files.h"
#include "store/sqlite_row_source.h"
#include "text/win1252.h"

#include <sqlite3.h>

#include <filesystem>

#include <unistd.h>

namespace quintar::store {

namespace {

// Marks a file as one of our stores ("QII1"): any other SQLite file, or an
// empty one, is refused instead of being silently used.
constexpr int ApplicationId = 0x51494931;
constexpr int BusyTimeoutMs = 2000;

// "file:/a%20b/X.MDB?immutable=1": a path as an SQLite URI of a file that does not change.
std::string ImmutableUri(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '/' || c == '-'
            || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 15];
        }
    }
    return uri + "?immutable=1";
}

} // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
std::shared_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path, bool create, bool lockFile)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!create && !exists)
        throw StoreError("Datei nicht gefunden: " + PathText(path), StoreErrorKind::NotFound);
    if (create && exists)
        throw StoreError("Datei existiert bereits: " + PathText(path));

    std::shared_ptr<SqliteConnection> conn(new SqliteConnection(path));
    // In a folder the user may not write (a read-only share or medium) SQLite
    // cannot keep the WAL index beside the store, so the file is read as one
    // nobody changes; every write then fails as read-only. Not while a WAL is
    // left beside it: its rows would be missed.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const bool readOnlyFolder = !create && ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0
        && !std::filesystem::exists(path + "-wal", ec);
    const std::string name = readOnlyFolder ? ImmutableUri(path) : path;
    // One thread uses a connection: SQLite's own locking of it is spared.
    const int flags = SQLITE_OPEN_NOMUTEX
        | (readOnlyFolder ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                          : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
    const int rc = sqlite3_open_v2(name.c_str(), &conn->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(conn->db_);
        conn->db_ = nullptr;
        const int primary = rc & 0xFF;
        const StoreErrorKind kind = primary == SQLITE_READONLY || primary == SQLITE_PERM ? StoreErrorKind::ReadOnly
            : primary == SQLITE_FULL                                                     ? StoreErrorKind::DiskFull
            : primary == SQLITE_NOTADB                                                   ? StoreErrorKind::NotAStore
            : primary == SQLITE_BUSY                                                     ? StoreErrorKind::Locked
                                                                                         : StoreErrorKind::Io;
        throw StoreError((create ? "Datei kann nicht angelegt werden: "
                                 : "Datei kann nicht ge\xF6"
                                   "ffnet werden: ")
                + PathText(path),
            kind);
    }
    sqlite3_extended_result_codes(conn->db_, 1);
    sqlite3_busy_timeout(conn->db_, BusyTimeoutMs);
    try {
        if (create) {
            conn->Exec("PRAGMA journal_mode=WAL");
            conn->Exec("PRAGMA synchronous=NORMAL");
            conn->Exec("BEGIN IMMEDIATE");
            conn->Exec("PRAGMA application_id=" + std::to_string(ApplicationId));
            conn->Exec("PRAGMA user_version=1");
            conn->Schema().Create();
            conn->Exec("COMMIT");
        } else {
            // Checked before anything is written, so a foreign file stays untouched.
            Statement st = conn->Prepare("PRAGMA application_id");
            if (!st.Step() || st.Int64(0) != ApplicationId)
                throw StoreError("Keine g\xFCltige Datenbank: " + PathText(path), StoreErrorKind::NotAStore);
            st = Statement();
            if (sqlite3_db_readonly(conn->db_, "main") != 1) {
                conn->Exec("PRAGMA journal_mode=WAL");
                conn->Exec("PRAGMA synchronous=NORMAL");
            }
        }
    } catch (...) {
        conn->Close();
        if (create)
            std::filesystem::remove(path, ec);
        throw;
    }
    conn->lockFile_ = lockFile;
    if (lockFile)
        detail::AddLockEntry(path);
    detail::AddOpenStore(path);
    conn->listed_ = true;
    return conn;
}

void SqliteConnection::Compact(const std::string& source, const std::string& target)
{
    std::error_code ec;
    if (std::filesystem::exists(target, ec))
        throw StoreError("Datei existiert bereits: " + PathText(target));
    std::shared_ptr<SqliteConnection> conn = Open(source, false, false);
    try {
        Statement st = conn->Prepare("VACUUM INTO ?");
        st.BindText(1, target);
        st.Step();
    } catch (...) {
        std::filesystem::remove(target, ec); // no half-written copy
        throw;
    }
    conn->Close();
}

SqliteConnection::~SqliteConnection()
{
    Close();
}

void SqliteConnection::Close()
{
    if (!db_)
        return;
    ReleaseCursors();
    dataVersion_ = Statement();
    sqlite3_close_v2(db_); // rolls back a transaction left open
    db_ = nullptr;
    transDepth_ = 0;
    if (lockFile_)
        detail::RemoveLockEntry(path_);
    if (listed_)
        detail::RemoveOpenStore(path_);
    listed_ = false;
}

Statement SqliteConnection::Prepare(const std::string& sql)
{
    CheckOpen();
    return Statement::Prepare(db_, path_, sql);
}

void SqliteConnection::Exec(const std::string& sql)
{
    CheckOpen();
    store::Exec(db_, path_, sql);
}

std::int64_t SqliteConnection::DataVersion()
{
    if (!dataVersion_.IsPrepared())
        dataVersion_ = Prepare("PRAGMA data_version"); // kept for the life of the connection
    dataVersion_.Step();
    const std::int64_t v = dataVersion_.Int64(0);
    dataVersion_.Reset();
    return v;
}

std::unique_ptr<RowSource> SqliteConnection::OpenRowSource(const TableDef& def)
{
    CheckOpen();
    return std::make_unique<SqliteRowSource>(*this, def);
}

// --- table definitions

std::vector<TableDef> SqliteConnection::TableDefs()
{
    CheckOpen();
    return Schema().TableDefs();
}

std::optional<TableDef> SqliteConnection::FindTableDef(const std::string& name)
{
    CheckOpen();
    return Schema().FindTableDef(name);
}

// Cursors read their definition again after any attempt, made or refused.
template <typename F> void SqliteConnection::ChangeSchema(F&& change)
{
    CheckOpen();
    try {
        change(Schema());
    } catch (...) {
        NoteSchemaChange();
        throw;
    }
    NoteSchemaChange();
    NoteChange();
}

void SqliteConnection::AppendTableDef(const TableDef& def)
{
    ChangeSchema([&](SchemaMetadata s) { s.AppendTableDef(def); });
}

void SqliteConnection::DeleteTableDef(const std::string& name)
{
    ChangeSchema([&](SchemaMetadata s) { s.DeleteTableDef(name); });
}

void SqliteConnection::AppendIndex(const std::string& tableName, const Index& index)
{
    ChangeSchema([&](SchemaMetadata s) { s.AppendIndex(tableName, index); });
}

void SqliteConnection::DeleteIndex(const std::string& tableName, const std::string& indexName)
{
    ChangeSchema([&](SchemaMetadata s) { s.DeleteIndex(tableName, indexName); });
}

// --- transactions

void SqliteConnection::BeginTrans()
{
    // IMMEDIATE takes the write lock now (waiting the busy timeout at most), so
    // a long import cannot fail half-way because another writer came first.
    Exec(transDepth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT quintar_trans" + std::to_string(transDepth_));
    ++transDepth_;
}

void SqliteConnection::CommitTrans()
{
    if (transDepth_ == 0)
        throw StoreError("CommitTrans ohne BeginTrans: " + PathText(path_));
    Exec(transDepth_ == 1 ? "COMMIT" : "RELEASE quintar_trans" + std::to_string(transDepth_ - 1));
    --transDepth_;
    Refresh();
}

void SqliteConnection::Rollback()
{
    if (transDepth_ == 0)
        throw StoreError("Rollback ohne BeginTrans: " + PathText(path_));
    if (transDepth_ == 1) {
        Exec("ROLLBACK");
    } else {
        const std::string sp = "quintar_trans" + std::to_string(transDepth_ - 1);
        Exec("ROLLBACK TO " + sp);
        Exec("RELEASE " + sp);
    }
    --transDepth_;
    NoteChange();
    NoteSchemaChange();
    Refresh();
}

} // namespace quintar::store

#include "store/sqlite_handle.h"

namespace quintar::store {

sqlite3* SqliteHandle(const Database& db)
{
    auto* sqlite = dynamic_cast<SqliteConnection*>(&db.Backend());
    if (!sqlite)
        throw StoreError("Keine SQLite-Datenbank: " + PathText(db.Path()));
    return sqlite->Handle();
}

} // namespace quintar::store
