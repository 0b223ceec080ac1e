#include "store/sqlite_connection.h"

#include "store/lock_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace quintar::store::detail {

namespace {

// Marks a file as one of our stores ("QII1"): any other SQLite file, or an
// empty one, is refused instead of being silently used.
constexpr int ApplicationId = 0x51494931;
constexpr int BusyTimeoutMs = 2000;

constexpr const char* MetadataSchema = R"(
CREATE TABLE quintar_tables(seq INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE quintar_fields(table_seq INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
                            type INTEGER NOT NULL, size INTEGER NOT NULL, PRIMARY KEY(table_seq, position));
CREATE TABLE quintar_indexes(table_seq INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
                             fields TEXT NOT NULL, PRIMARY KEY(table_seq, position));
)";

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

void CheckName(const std::string& name, const char* what)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        throw StoreError(std::string("Ung\xFCltiger Name f\xFCr ") + what + ": \"" + name + "\"");
}

} // namespace

std::string Fold(const std::string& name)
{
    std::string out = name;
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            ch = static_cast<char>(c - 0x20);
        else if (c == 0x9A || c == 0x9C || c == 0x9E)
            ch = static_cast<char>(c - 0x10);
        else if (c == 0xFF)
            ch = static_cast<char>(0x9F);
    }
    return out;
}

std::string Quote(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string PathText(const std::string& path)
{
    // Code points up to U+00FF are the same in Windows-1252 (but for the
    // rarely used 0x80-0x9F); anything else becomes "?".
    std::string out;
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + len > path.size())
            len = 1;
        if (len == 1) {
            out += path[i];
        } else {
            unsigned cp = c & (0x7F >> len);
            for (int k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(path[i + k]) & 0x3F);
            out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        }
        i += len;
    }
    return out;
}

std::vector<std::string> SplitFieldList(const std::string& fields)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t end = fields.find(';', start);
        if (end == std::string::npos)
            end = fields.size();
        std::string part = fields.substr(start, end - start);
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        if (!part.empty() && part[0] == '+') // ascending, the only order there is
            part.erase(0, 1);
        if (!part.empty())
            out.push_back(part);
        start = end + 1;
    }
    return out;
}

std::string PhysicalIndexName(const std::string& table, const std::string& index)
{
    return table + ":" + index;
}

// ---------------------------------------------------------------------------
// Statement

Statement::~Statement()
{
    if (st_)
        sqlite3_finalize(st_);
}

Statement::Statement(Statement&& other) noexcept : conn_(other.conn_), st_(other.st_)
{
    other.st_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (st_)
            sqlite3_finalize(st_);
        conn_ = other.conn_;
        st_ = other.st_;
        other.st_ = nullptr;
    }
    return *this;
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
    sqlite3_reset(st_);
    conn_->Fail(rc);
}

std::int64_t Statement::Int64(int col) const
{
    return sqlite3_column_int64(st_, col);
}

std::string Statement::TextColumn(int col) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
}

void Statement::ReadValue(int col, std::optional<std::string>& out) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, col));
    if (!p && sqlite3_column_type(st_, col) == SQLITE_NULL) { // an empty value has no pointer either
        out.reset();
        return;
    }
    const auto n = p ? static_cast<std::size_t>(sqlite3_column_bytes(st_, col)) : 0;
    if (out)
        out->assign(p ? p : "", n);
    else
        out.emplace(p ? p : "", n);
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
    const int rc = value ? sqlite3_bind_blob64(st_, param, value->data(), value->size(), SQLITE_TRANSIENT)
                         : sqlite3_bind_null(st_, param);
    if (rc != SQLITE_OK)
        conn_->Fail(rc);
}

void Statement::BindText(int param, const std::string& value)
{
    const int rc = sqlite3_bind_text64(st_, param, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        conn_->Fail(rc);
}

void Statement::BindInt64(int param, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(st_, param, value);
    if (rc != SQLITE_OK)
        conn_->Fail(rc);
}

// ---------------------------------------------------------------------------
// Connection

std::shared_ptr<Connection> Connection::Open(const std::string& path, bool create, bool lockFile)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!create && !exists)
        throw StoreError("Datei nicht gefunden: " + PathText(path));
    if (create && exists)
        throw StoreError("Datei existiert bereits: " + PathText(path));

    auto conn = std::make_shared<Connection>();
    conn->path = path;
    // In a folder the user may not write (a read-only share or medium) SQLite
    // cannot keep the WAL index beside the store, so the file is read as one
    // nobody changes; every write then fails as read-only. Not while a WAL is
    // left beside it: its rows would be missed.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const bool readOnlyFolder = !create && ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0
                                && !std::filesystem::exists(path + "-wal", ec);
    const std::string name = readOnlyFolder ? ImmutableUri(path) : path;
    const int flags = readOnlyFolder ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                     : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(name.c_str(), &conn->db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(conn->db);
        conn->db = nullptr;
        throw StoreError((create ? "Datei kann nicht angelegt werden: " : "Datei kann nicht ge\xF6"
                                                                          "ffnet werden: ")
                         + PathText(path));
    }
    sqlite3_extended_result_codes(conn->db, 1);
    sqlite3_busy_timeout(conn->db, BusyTimeoutMs);
    try {
        if (create) {
            conn->Exec("PRAGMA journal_mode=WAL");
            conn->Exec("PRAGMA synchronous=NORMAL");
            conn->Exec("BEGIN IMMEDIATE");
            conn->Exec("PRAGMA application_id=" + std::to_string(ApplicationId));
            conn->Exec("PRAGMA user_version=1");
            conn->Exec(MetadataSchema);
            conn->Exec("COMMIT");
        } else {
            // Checked before anything is written, so a foreign file stays untouched.
            Statement st = conn->Prepare("PRAGMA application_id");
            if (!st.Step() || st.Int64(0) != ApplicationId)
                throw StoreError("Keine g\xFCltige Datenbank: " + PathText(path));
            st = Statement();
            if (sqlite3_db_readonly(conn->db, "main") != 1) {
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
        AddLockEntry(path);
    return conn;
}

Connection::~Connection()
{
    Close();
}

void Connection::CheckOpen() const
{
    if (!db)
        throw StoreError("Datenbank ist geschlossen: " + PathText(path));
}

void Connection::Close()
{
    if (!db)
        return;
    for (Cursor* c : cursors_)
        c->Release();
    cursors_.clear();
    dataVersion_ = Statement();
    sqlite3_close_v2(db); // rolls back a transaction left open
    db = nullptr;
    transDepth_ = 0;
    if (lockFile_)
        RemoveLockEntry(path);
}

Statement Connection::Prepare(const std::string& sql)
{
    CheckOpen();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    return Statement(this, st);
}

void Connection::Exec(const std::string& sql)
{
    CheckOpen();
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
}

void Connection::Fail(int rc) const
{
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
    default:
        throw StoreError(std::string("Datenbankfehler: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + " ("
                             + PathText(path) + ")",
                         (rc & 0xFF) == SQLITE_IOERR ? StoreErrorKind::Io : StoreErrorKind::Other);
    }
}

std::int64_t Connection::DataVersion()
{
    if (!dataVersion_.IsPrepared())
        dataVersion_ = Prepare("PRAGMA data_version"); // kept for the life of the connection
    dataVersion_.Step();
    const std::int64_t v = dataVersion_.Int64(0);
    dataVersion_.Reset();
    return v;
}

void Connection::Register(Cursor* cursor)
{
    cursors_.push_back(cursor);
}

void Connection::Unregister(Cursor* cursor)
{
    std::erase(cursors_, cursor);
}

// --- table definitions

std::optional<Connection::TableRow> Connection::FindTable(const std::string& name)
{
    const std::string wanted = Fold(name);
    Statement st = Prepare("SELECT seq, name FROM quintar_tables ORDER BY seq");
    while (st.Step()) {
        std::string n = st.TextColumn(1);
        if (Fold(n) == wanted)
            return TableRow{st.Int64(0), n};
    }
    return std::nullopt;
}

TableDef Connection::LoadTableDef(const TableRow& table)
{
    TableDef def;
    def.Name = table.name;
    Statement fields = Prepare("SELECT name, type, size FROM quintar_fields WHERE table_seq=? ORDER BY position");
    fields.BindInt64(1, table.seq);
    while (fields.Step())
        def.Fields.push_back(
            Field{fields.TextColumn(0), static_cast<int>(fields.Int64(1)), static_cast<int>(fields.Int64(2))});
    Statement indexes = Prepare("SELECT name, fields FROM quintar_indexes WHERE table_seq=? ORDER BY position");
    indexes.BindInt64(1, table.seq);
    while (indexes.Step())
        def.Indexes.push_back(Index{indexes.TextColumn(0), indexes.TextColumn(1)});
    return def;
}

std::vector<TableDef> Connection::TableDefs()
{
    std::vector<TableRow> rows;
    {
        Statement st = Prepare("SELECT seq, name FROM quintar_tables ORDER BY seq");
        while (st.Step())
            rows.push_back(TableRow{st.Int64(0), st.TextColumn(1)});
    }
    std::vector<TableDef> defs;
    for (const TableRow& r : rows)
        defs.push_back(LoadTableDef(r));
    return defs;
}

std::optional<TableDef> Connection::FindTableDef(const std::string& name)
{
    std::optional<TableRow> row = FindTable(name);
    if (!row)
        return std::nullopt;
    return LoadTableDef(*row);
}

template <typename F> void Connection::InSavepoint(F&& work)
{
    Exec("SAVEPOINT quintar_ddl");
    try {
        work();
        Exec("RELEASE quintar_ddl");
    } catch (...) {
        try {
            Exec("ROLLBACK TO quintar_ddl");
            Exec("RELEASE quintar_ddl");
        } catch (...) {
        }
        schemaGeneration++;
        throw;
    }
    schemaGeneration++;
    changes++;
}

void Connection::AppendTableDef(const TableDef& def)
{
    CheckOpen();
    CheckName(def.Name, "Tabelle");
    if (FindTable(def.Name))
        throw StoreError("Tabelle existiert bereits: " + def.Name);
    if (def.Fields.empty())
        throw StoreError("Tabelle ohne Felder: " + def.Name);
    std::string columns;
    for (std::size_t i = 0; i < def.Fields.size(); ++i) {
        const Field& f = def.Fields[i];
        CheckName(f.Name, "Feld");
        if (def.FieldIndex(f.Name) != static_cast<int>(i))
            throw StoreError("Feld doppelt: " + f.Name);
        if (f.Type != TypeText && f.Type != TypeMemo)
            throw StoreError("Ung\xFCltiger Feldtyp f\xFCr Feld " + f.Name + ": " + std::to_string(f.Type));
        if (f.Type == TypeText && (f.Size < 1 || f.Size > 255))
            throw StoreError("Ung\xFCltige Feldgr\xF6\xDF" "e f\xFCr Feld " + f.Name + ": " + std::to_string(f.Size));
        columns += (i ? "," : "") + Quote(f.Name); // no declared type: values stay the bytes written
    }
    InSavepoint([&] {
        Exec("CREATE TABLE " + Quote(def.Name) + "(" + columns + ")");
        Statement t = Prepare("INSERT INTO quintar_tables(name) VALUES(?)");
        t.BindText(1, def.Name);
        t.Step();
        const TableRow table{sqlite3_last_insert_rowid(db), def.Name};
        Statement f = Prepare("INSERT INTO quintar_fields(table_seq, position, name, type, size) VALUES(?,?,?,?,?)");
        for (std::size_t i = 0; i < def.Fields.size(); ++i) {
            f.Reset();
            f.BindInt64(1, table.seq);
            f.BindInt64(2, static_cast<std::int64_t>(i));
            f.BindText(3, def.Fields[i].Name);
            f.BindInt64(4, def.Fields[i].Type);
            f.BindInt64(5, def.Fields[i].Type == TypeText ? def.Fields[i].Size : 0);
            f.Step();
        }
        TableDef created = def;
        created.Indexes.clear();
        for (const Index& index : def.Indexes) {
            AppendIndexTo(table, created, index);
            created.Indexes.push_back(index);
        }
    });
}

void Connection::AppendIndexTo(const TableRow& table, const TableDef& def, const Index& index)
{
    CheckName(index.Name, "Index");
    for (const Index& existing : def.Indexes)
        if (Fold(existing.Name) == Fold(index.Name))
            throw StoreError("Index existiert bereits: " + index.Name + " (Tabelle " + table.name + ")");
    const std::vector<std::string> names = SplitFieldList(index.Fields);
    if (names.empty())
        throw StoreError("Index ohne Felder: " + index.Name);
    std::string columns, canonical;
    for (const std::string& n : names) {
        const int pos = def.FieldIndex(n);
        if (pos < 0)
            throw StoreError("Feld nicht gefunden: " + n + " (Index " + index.Name + ")");
        columns += (columns.empty() ? "" : ",") + Quote(def.Fields[pos].Name);
        canonical += (canonical.empty() ? "" : ";") + def.Fields[pos].Name;
    }
    Exec("CREATE INDEX " + Quote(PhysicalIndexName(table.name, index.Name)) + " ON " + Quote(table.name) + "("
         + columns + ")");
    Statement st = Prepare("INSERT INTO quintar_indexes(table_seq, position, name, fields) "
                           "VALUES(?1, (SELECT ifnull(max(position)+1, 0) FROM quintar_indexes WHERE table_seq=?1), ?2, ?3)");
    st.BindInt64(1, table.seq);
    st.BindText(2, index.Name);
    st.BindText(3, canonical);
    st.Step();
}

void Connection::AppendIndex(const std::string& tableName, const Index& index)
{
    CheckOpen();
    std::optional<TableRow> table = FindTable(tableName);
    if (!table)
        throw StoreError("Tabelle nicht gefunden: " + tableName + " (" + PathText(path) + ")");
    const TableDef def = LoadTableDef(*table);
    InSavepoint([&] { AppendIndexTo(*table, def, index); });
}

void Connection::DeleteIndex(const std::string& tableName, const std::string& indexName)
{
    CheckOpen();
    std::optional<TableRow> table = FindTable(tableName);
    if (!table)
        throw StoreError("Tabelle nicht gefunden: " + tableName + " (" + PathText(path) + ")");
    const TableDef def = LoadTableDef(*table);
    auto it = std::find_if(def.Indexes.begin(), def.Indexes.end(),
                           [&](const Index& i) { return Fold(i.Name) == Fold(indexName); });
    if (it == def.Indexes.end())
        throw StoreError("Index nicht gefunden: " + indexName + " (Tabelle " + table->name + ")");
    InSavepoint([&] {
        Exec("DROP INDEX " + Quote(PhysicalIndexName(table->name, it->Name)));
        Statement st = Prepare("DELETE FROM quintar_indexes WHERE table_seq=? AND name=?");
        st.BindInt64(1, table->seq);
        st.BindText(2, it->Name);
        st.Step();
    });
}

void Connection::DeleteTableDef(const std::string& name)
{
    CheckOpen();
    std::optional<TableRow> table = FindTable(name);
    if (!table)
        throw StoreError("Tabelle nicht gefunden: " + name + " (" + PathText(path) + ")");
    InSavepoint([&] {
        Exec("DROP TABLE " + Quote(table->name)); // its indexes go with it
        for (const char* sql : {"DELETE FROM quintar_indexes WHERE table_seq=?", "DELETE FROM quintar_fields WHERE table_seq=?",
                                "DELETE FROM quintar_tables WHERE seq=?"}) {
            Statement st = Prepare(sql);
            st.BindInt64(1, table->seq);
            st.Step();
        }
    });
}

// --- transactions

void Connection::BeginTrans()
{
    // IMMEDIATE takes the write lock now (waiting the busy timeout at most), so
    // a long import cannot fail half-way because another writer came first.
    Exec(transDepth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT quintar_trans" + std::to_string(transDepth_));
    ++transDepth_;
}

void Connection::CommitTrans()
{
    if (transDepth_ == 0)
        throw StoreError("CommitTrans ohne BeginTrans: " + PathText(path));
    Exec(transDepth_ == 1 ? "COMMIT" : "RELEASE quintar_trans" + std::to_string(transDepth_ - 1));
    --transDepth_;
    ++readGeneration;
}

void Connection::Rollback()
{
    if (transDepth_ == 0)
        throw StoreError("Rollback ohne BeginTrans: " + PathText(path));
    if (transDepth_ == 1) {
        Exec("ROLLBACK");
    } else {
        const std::string sp = "quintar_trans" + std::to_string(transDepth_ - 1);
        Exec("ROLLBACK TO " + sp);
        Exec("RELEASE " + sp);
    }
    --transDepth_;
    changes++;
    schemaGeneration++;
    ++readGeneration;
}

} // namespace quintar::store::detail
