/*
 * Opens a named store as a schema on a PostgreSQL server over a shared PgSession, keeping the
 * store's table, field and index definitions in three catalogue tables of that schema and one
 * physical table per store table. Every statement goes through Run or RunPrepared, whose BeforeUse
 * reconnects, treats a new session generation as unknown outside change, and takes notifications
 * from other connections so cursors read again. Definition changes pass through ChangeSchema,
 * which runs them in a transaction, announces them on the change channel and marks definitions
 * stale whether they commit or not. Row counts and data notifications come from a trigger function
 * made with the schema.
 */
#include "store/postgres_connection.h"

#include "store/cursor_sql.h"
#include "store/definitions.h"
#include "store/libpq_functions.h"
#include "store/postgres_row_source.h"
#include "store/server_schema.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>

namespace quintar::store {

namespace {

// Shared by the trigger function, whose payload is the schema name, and by ChangeSchema, whose
// payload adds ":ddl"; TakeNotifications tells the two apart.
constexpr const char* Channel = "quintar_changes";

// Two lower-case digits per byte, high half first: the byte 0x2F becomes "2f", so the result is
// twice the input's length.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += { digits[c >> 4], digits[c & 15] };
    return out;
}

// Identifiers are quoted as in the SQLite engine's cursor SQL.
using sql::Quote;

// A name of plain letters, digits and underscores as itself (lower case),
// anything else as hex, so every name makes a valid identifier.
std::string Identifier(const std::string& name)
{
    std::string out;
    // Any byte outside ASCII letters, digits and underscore sends the whole name to hex at once,
    // e.g. "a-b" becomes "x612d62", with no cap on its length.
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            out += c;
        else
            return "x" + Hex(name);
    }
    // An empty name gives just "x"; a plain name over 40 characters gives "x" and the hex of its
    // first 20 bytes, 41 characters in all.
    return out.empty() || out.size() > 40 ? "x" + Hex(name).substr(0, 40) : out;
}

} // namespace

// --- connecting

std::string PostgresConnection::SchemaName(const std::string& storeName)
{
    // Only the part before the first dot names the schema: "Lager.mdb" and "Lager" both give
    // "lager"; with no dot, find returns npos and the whole name is kept.
    return Identifier(storeName.substr(0, storeName.find('.')));
}

// The later initialisers read session_ and storeName_, so those members have to stay declared
// before address_, schema_ and path_.
PostgresConnection::PostgresConnection(std::shared_ptr<PgSession> session, std::string storeName)
    : session_(std::move(session))
    , address_(session_->Address())
    , storeName_(std::move(storeName))
    , schema_(SchemaName(storeName_))
    , quotedSchema_(Quote(schema_))
    , path_(storeName_ + " auf " + address_.Display())
{
}

PostgresConnection::~PostgresConnection()
{
    Close();
}

std::shared_ptr<PostgresConnection> PostgresConnection::Open(
    const ServerAddress& address, const std::string& storeName, bool create)
{
    return Open(PgSession::Connect(address), storeName, create);
}

std::shared_ptr<PostgresConnection> PostgresConnection::Open(
    std::shared_ptr<PgSession> session, const std::string& storeName, bool create)
{
    std::shared_ptr<PostgresConnection> conn(new PostgresConnection(std::move(session), storeName));
    // The store exists exactly when its schema holds the catalogue table quintar_tables; the
    // schema name travels as a text parameter, not inside the SQL.
    const PgResult found = conn->Run("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND tablename = "
                                     "'quintar_tables'",
        { conn->schema_ }, "t");
    // Creating refuses a store already there; opening refuses a missing one with NotFound, so a
    // caller can tell a missing store from other failures.
    if (create) {
        if (found.Rows() > 0)
            throw StoreError("Datenbank existiert bereits: " + conn->path_);
        conn->CreateSchema();
    } else if (found.Rows() == 0) {
        throw StoreError("Datenbank nicht gefunden: " + conn->path_, StoreErrorKind::NotFound);
    }
    return conn;
}

bool PostgresConnection::Exists(const ServerAddress& address, const std::string& storeName)
{
    return Exists(PgSession::Connect(address), storeName);
}

bool PostgresConnection::Exists(std::shared_ptr<PgSession> session, const std::string& storeName)
{
    // The connection is built only to reuse Run with its schema name; it is dropped on return
    // without creating anything.
    std::shared_ptr<PostgresConnection> conn(new PostgresConnection(std::move(session), storeName));
    return conn->Run("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND tablename = 'quintar_tables'",
                   { conn->schema_ }, "t")
               .Rows()
        > 0;
}

void PostgresConnection::CreateSchema()
{
    const std::string& s = quotedSchema_;
    // One transaction for the whole schema, so a failure part way leaves no schema, catalogue
    // table or function behind.
    BeginTrans();
    try {
        Run("CREATE SCHEMA " + s);
        Run("CREATE TABLE " + s
            + ".quintar_tables(seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name bytea NOT NULL,"
              " fold bytea NOT NULL UNIQUE, row_count bigint NOT NULL DEFAULT 0)");
        Run("CREATE TABLE " + s + ".quintar_fields(table_seq bigint NOT NULL REFERENCES " + s
            + ".quintar_tables ON DELETE CASCADE, position bigint NOT NULL, name bytea NOT NULL,"
              " type bigint NOT NULL, size bigint NOT NULL, PRIMARY KEY(table_seq, position))");
        Run("CREATE TABLE " + s + ".quintar_indexes(table_seq bigint NOT NULL REFERENCES " + s
            + ".quintar_tables ON DELETE CASCADE, position bigint NOT NULL, name bytea NOT NULL,"
              " fields bytea NOT NULL, physical text NOT NULL, PRIMARY KEY(table_seq, position))");
        // The count row changes in the statement's own transaction; every
        // change tells the other counters.
        Run("CREATE FUNCTION " + s
            + ".quintar_count() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
              "DECLARE d bigint := 0;\n"
              "BEGIN\n"
              "  IF TG_OP = 'INSERT' THEN SELECT count(*) INTO d FROM new_rows;\n"
              "  ELSIF TG_OP = 'DELETE' THEN SELECT -count(*) INTO d FROM old_rows;\n"
              "  END IF;\n"
              "  IF TG_OP = 'TRUNCATE' THEN\n"
              "    UPDATE "
            + s
            + ".quintar_tables SET row_count = 0 WHERE seq = TG_ARGV[0]::bigint;\n"
              "  ELSIF d <> 0 THEN\n"
              "    UPDATE "
            + s
            + ".quintar_tables SET row_count = row_count + d WHERE seq = TG_ARGV[0]::bigint;\n"
              "  END IF;\n"
              "  PERFORM pg_notify('"
            + Channel
            + "', TG_TABLE_SCHEMA);\n"
              "  RETURN NULL;\n"
              "END $f$");
        for (const std::string& sql : WriteSchemaVersionStatements(s))
            Run(sql);
        CommitTrans();
    } catch (...) {
        // A failing rollback is swallowed so the caller sees the error that stopped the creation.
        try {
            Rollback();
        } catch (...) {
        }
        throw;
    }
}

void PostgresConnection::Close()
{
    // Close can run twice, from the caller and from the destructor: the second call finds session_
    // empty and returns.
    if (!session_)
        return;
    ReleaseCursors();
    session_.reset(); // the last store on it closes the connection
}

void PostgresConnection::BeforeUse()
{
    CheckOpen();
    session_->EnsureConnected(path_);
    // generation_ is 0 only before the first use, which merely records the session's generation;
    // any later difference means the session reconnected, so definitions and data are treated as
    // changed by others.
    if (generation_ != session_->Generation()) {
        // A new connection: whatever happened meanwhile is unknown.
        if (generation_ != 0) {
            NoteSchemaChange();
            Refresh();
            ++othersChanges_;
        }
        generation_ = session_->Generation();
    }
    TakeNotifications(false);
}

void PostgresConnection::BatchInserts()
{
    CheckOpen();
    session_->BatchInserts();
}

std::int64_t PostgresConnection::QueueInsert(const std::string& table, const Values& values)
{
    if (!session_->Connected())
        BeforeUse(); // says that the transaction is lost
    return session_->QueueInsert(table, values, path_);
}

void PostgresConnection::TakeNotifications(bool read)
{
    // Another counter's change: what the cursors keep is read again.
    for (const auto& [pid, payload] : session_->TakeNotifications(read)) {
        // Notifications this backend sent, or whose payload doesn't begin with this schema's name,
        // are passed over.
        if (pid == session_->BackendPid() || payload.rfind(schema_, 0) != 0)
            continue;
        Refresh();
        ++othersChanges_;
        // Only a ":ddl" payload marks definitions stale; the trigger's plain schema payload
        // refreshes data alone.
        if (payload == schema_ + ":ddl")
            NoteSchemaChange();
    }
}

std::uint64_t PostgresConnection::OthersChanges()
{
    if (session_ && session_->Connected())
        TakeNotifications(true);
    return othersChanges_;
}

std::optional<std::uint64_t> PostgresConnection::DataStamp()
{
    // No stamp inside a transaction, and none when the session is disconnected or on a generation
    // this connection hasn't taken up, since then the counters don't describe the current
    // connection.
    if (!session_ || session_->TransactionDepth() > 0)
        return std::nullopt;
    OthersChanges(); // each notification taken moves the read generation
    if (!session_->Connected() || generation_ != session_->Generation())
        return std::nullopt;
    // Each counter only grows, so the sum moves whenever one does.
    return Changes() + SchemaGeneration() + ReadGeneration();
}

PgResult PostgresConnection::Run(const std::string& sql, const PgParams& params, const std::string& types)
{
    BeforeUse();
    return session_->Run(sql, params, types, path_);
}

PgResult PostgresConnection::RunPrepared(
    const std::string& name, const std::string& sql, const PgParams& params, const std::string& types)
{
    BeforeUse();
    return session_->RunPrepared(name, sql, params, types, path_);
}

std::unique_ptr<RowSource> PostgresConnection::OpenRowSource(const TableDef& def)
{
    CheckOpen();
    return std::make_unique<PostgresRowSource>(*this, def);
}

std::string PostgresConnection::PhysicalTable(const std::string& tableName) const
{
    // The table name is folded before it becomes an identifier, so names that Fold makes equal
    // share one physical table, just as they share one catalogue row through the UNIQUE fold
    // column.
    return quotedSchema_ + "." + Quote("t_" + Identifier(Fold(tableName)));
}

// --- table definitions

std::optional<std::int64_t> PostgresConnection::FindTableSeq(const std::string& name)
{
    const PgResult r = Run("SELECT seq FROM " + quotedSchema_ + ".quintar_tables WHERE fold = $1", { Fold(name) });
    if (r.Rows() == 0)
        return std::nullopt;
    return r.Int64(0, 0);
}

TableDef PostgresConnection::LoadTableDef(std::int64_t seq, const std::string& name)
{
    TableDef def;
    def.Name = name;
    const std::string id = std::to_string(seq);
    const PgResult fields = Run(
        "SELECT name, type, size FROM " + quotedSchema_ + ".quintar_fields WHERE table_seq = $1 ORDER BY position",
        { id }, "i");
    // Fields come back in position order; type and size are narrowed to int from the bigint
    // columns.
    for (int i = 0; i < fields.Rows(); ++i)
        def.Fields.push_back(
            Field { fields.Bytes(i, 0), static_cast<int>(fields.Int64(i, 1)), static_cast<int>(fields.Int64(i, 2)) });
    const PgResult indexes
        = Run("SELECT name, fields FROM " + quotedSchema_ + ".quintar_indexes WHERE table_seq = $1 ORDER BY position",
            { id }, "i");
    // Only name and field list are loaded; the physical index name stays in the catalogue for
    // DeleteIndex.
    for (int i = 0; i < indexes.Rows(); ++i)
        def.Indexes.push_back(Index { indexes.Bytes(i, 0), indexes.Bytes(i, 1) });
    return def;
}

std::vector<TableDef> PostgresConnection::TableDefs()
{
    const PgResult r = Run("SELECT seq, name FROM " + quotedSchema_ + ".quintar_tables ORDER BY seq");
    std::vector<TableDef> defs;
    defs.reserve(static_cast<std::size_t>(r.Rows()));
    // One query for the tables, then two per table, in seq order, which is the order the tables
    // were appended.
    for (int i = 0; i < r.Rows(); ++i)
        defs.push_back(LoadTableDef(r.Int64(i, 0), r.Bytes(i, 1)));
    return defs;
}

std::optional<TableDef> PostgresConnection::FindTableDef(const std::string& name)
{
    const PgResult r
        = Run("SELECT seq, name FROM " + quotedSchema_ + ".quintar_tables WHERE fold = $1", { Fold(name) });
    if (r.Rows() == 0)
        return std::nullopt;
    return LoadTableDef(r.Int64(0, 0), r.Bytes(0, 1));
}

// A change of definitions runs in a transaction (or a savepoint of the
// caller's), tells the other counters, and makes cursors read their
// definition again, made or refused.
template <typename F> void PostgresConnection::ChangeSchema(F&& change)
{
    CheckOpen();
    BeginTrans();
    try {
        change();
        // The notification is sent inside the transaction, so PostgreSQL delivers it to the other
        // connections only if the change commits.
        Run("SELECT pg_notify($1, $2)", { std::string(Channel), schema_ + ":ddl" }, "tt");
        CommitTrans();
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
        }
        // Cursors may have read definitions from inside the failed transaction, so they read them
        // again on failure too.
        NoteSchemaChange();
        throw;
    }
    NoteSchemaChange();
    NoteChange();
}

void PostgresConnection::AppendTableDef(const TableDef& def)
{
    // The checks and the existence test run before any transaction, so a refused definition opens
    // none.
    CheckNewTable(def);
    if (FindTableSeq(def.Name))
        throw StoreError("Tabelle existiert bereits: " + def.Name);
    ChangeSchema([&] {
        const std::string table = PhysicalTable(def.Name);
        // One bytea column per field, named by position: three fields give "id …, c0 bytea, c1
        // bytea, c2 bytea".
        std::string columns = "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
        for (std::size_t i = 0; i < def.Fields.size(); ++i)
            columns += ", c" + std::to_string(i) + " bytea";
        Run("CREATE TABLE " + table + "(" + columns + ")");
        // A table made anew keeps what was granted on the one it replaces.
        if (const auto granted = droppedGrants_.find(Fold(def.Name)); granted != droppedGrants_.end())
            for (const std::string& grant : granted->second)
                Run(grant);
        const PgResult r
            = Run("INSERT INTO " + quotedSchema_ + ".quintar_tables(name, fold) VALUES($1, $2) RETURNING seq",
                { def.Name, Fold(def.Name) });
        const std::int64_t seq = r.Int64(0, 0);
        const std::string id = std::to_string(seq);
        // Size is stored for text fields only, 0 for every other type; the field's index in def
        // becomes its position.
        for (std::size_t i = 0; i < def.Fields.size(); ++i)
            Run("INSERT INTO " + quotedSchema_
                    + ".quintar_fields(table_seq, position, name, type, size)"
                      " VALUES($1, $2, $3, $4, $5)",
                { id, std::to_string(i), def.Fields[i].Name, std::to_string(def.Fields[i].Type),
                    std::to_string(def.Fields[i].Type == TypeText ? def.Fields[i].Size : 0) },
                "iibii");
        const std::string call
            = " FOR EACH STATEMENT EXECUTE FUNCTION " + quotedSchema_ + ".quintar_count('" + id + "')";
        // Statement triggers with transition tables: inserts pass new_rows so the function adds
        // their count, deletes pass old_rows to subtract, updates only notify, truncate resets the
        // count to 0. The quoted seq reaches the function as TG_ARGV[0].
        Run("CREATE TRIGGER quintar_insert AFTER INSERT ON " + table + " REFERENCING NEW TABLE AS new_rows" + call);
        Run("CREATE TRIGGER quintar_delete AFTER DELETE ON " + table + " REFERENCING OLD TABLE AS old_rows" + call);
        Run("CREATE TRIGGER quintar_update AFTER UPDATE ON " + table + call);
        Run("CREATE TRIGGER quintar_truncate AFTER TRUNCATE ON " + table + call);
        TableDef created = def;
        created.Indexes.clear();
        // created grows one index at a time, so each index is checked against those already made
        // from this definition.
        for (const Index& index : def.Indexes) {
            AppendIndexTo(seq, created, index);
            created.Indexes.push_back(index);
        }
    });
}

// Each index is on its fields, then the row identity, so duplicate keys have
// a fixed order and every keyset step is one search.
void PostgresConnection::AppendIndexTo(std::int64_t seq, const TableDef& def, const Index& index)
{
    CheckNewIndex(def, index);
    std::string columns, canonical;
    // Fields at positions 2 and 0 give the columns "c2 NULLS FIRST, c0 NULLS FIRST, " before the
    // closing id, and the canonical list joins their names with ";".
    for (int pos : IndexFields(def, index)) {
        columns += "c" + std::to_string(pos) + " NULLS FIRST, ";
        canonical += (canonical.empty() ? "" : ";") + def.Fields[static_cast<std::size_t>(pos)].Name;
    }
    const std::string id = std::to_string(seq);
    // The next position is one past the highest, or 0 for a table without indexes; it also makes
    // the physical name, "t_<name>_i<position>".
    const PgResult next
        = Run("SELECT coalesce(max(position) + 1, 0) FROM " + quotedSchema_ + ".quintar_indexes WHERE table_seq = $1",
            { id }, "i");
    const std::int64_t position = next.Int64(0, 0);
    const std::string physical = "t_" + Identifier(Fold(def.Name)) + "_i" + std::to_string(position);
    Run("CREATE INDEX " + Quote(physical) + " ON " + PhysicalTable(def.Name) + "(" + columns + "id)");
    // The type letters follow the columns: two bigint numbers, name and field list as bytea, the
    // physical name as text.
    Run("INSERT INTO " + quotedSchema_
            + ".quintar_indexes(table_seq, position, name, fields, physical)"
              " VALUES($1, $2, $3, $4, $5)",
        { id, std::to_string(position), index.Name, canonical, physical }, "iibbt");
}

void PostgresConnection::AppendIndex(const std::string& tableName, const Index& index)
{
    const auto seq = FindTableSeq(tableName);
    if (!seq)
        throw StoreError("Tabelle nicht gefunden: " + tableName + " (" + path_ + ")", StoreErrorKind::NotFound);
    const TableDef def = *FindTableDef(tableName);
    ChangeSchema([&] { AppendIndexTo(*seq, def, index); });
}

void PostgresConnection::DeleteIndex(const std::string& tableName, const std::string& indexName)
{
    const auto seq = FindTableSeq(tableName);
    if (!seq)
        throw StoreError("Tabelle nicht gefunden: " + tableName + " (" + path_ + ")", StoreErrorKind::NotFound);
    const PgResult r = Run("SELECT position, name, physical FROM " + quotedSchema_
            + ".quintar_indexes WHERE table_seq = $1 ORDER BY position",
        { std::to_string(*seq) }, "i");
    for (int i = 0; i < r.Rows(); ++i) {
        // Names compare folded, and only the first match is dropped, in a schema change of its
        // own.
        if (Fold(r.Bytes(i, 1)) != Fold(indexName))
            continue;
        const std::string position = std::to_string(r.Int64(i, 0));
        const std::string physical = r.Bytes(i, 2);
        ChangeSchema([&] {
            Run("DROP INDEX " + quotedSchema_ + "." + Quote(physical));
            Run("DELETE FROM " + quotedSchema_ + ".quintar_indexes WHERE table_seq = $1 AND position = $2",
                { std::to_string(*seq), position }, "ii");
        });
        return;
    }
    throw StoreError("Index nicht gefunden: " + indexName + " (Tabelle " + tableName + ")", StoreErrorKind::NotFound);
}

void PostgresConnection::DeleteTableDef(const std::string& name)
{
    const auto seq = FindTableSeq(name);
    if (!seq)
        throw StoreError("Tabelle nicht gefunden: " + name + " (" + path_ + ")", StoreErrorKind::NotFound);
    // The grants are read before the table goes, since dropping the table takes its ACL with it.
    std::vector<std::string> grants = GrantsOn(PhysicalTable(name));
    ChangeSchema([&] {
        Run("DROP TABLE " + PhysicalTable(name)); // its indexes and triggers go with it
        Run("DELETE FROM " + quotedSchema_ + ".quintar_tables WHERE seq = $1", { std::to_string(*seq) }, "i");
    });
    // An empty result erases any older entry, so a later table of this name doesn't take the
    // grants of an earlier one; AppendTableDef replays what is kept here.
    if (grants.empty())
        droppedGrants_.erase(Fold(name));
    else
        droppedGrants_[Fold(name)] = std::move(grants);
}

// What roles other than the owner may do with a table, as the GRANT
// statements that give it to them again. Role names come quoted from the
// server; privileges are taken only from the known words.
std::vector<std::string> PostgresConnection::GrantsOn(const std::string& physicalTable)
{
    // aclexplode yields one row per privilege and grantee, with grantee 0 meaning PUBLIC. The
    // owner's own rights and rows whose grantee has no role are left out, and $1::regclass
    // resolves the quoted table name.
    const PgResult r = Run("SELECT a.privilege_type,"
                           " CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(g.rolname) END, a.is_grantable"
                           " FROM pg_catalog.pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a"
                           " LEFT JOIN pg_catalog.pg_roles g ON g.oid = a.grantee WHERE c.oid = $1::regclass"
                           " AND a.grantee <> c.relowner AND (a.grantee = 0 OR g.oid IS NOT NULL)",
        { physicalTable }, "t");
    static const std::set<std::string> privileges { "SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES",
        "TRIGGER" };
    std::vector<std::string> grants;
    for (int i = 0; i < r.Rows(); ++i) {
        const std::string privilege = r.Bytes(i, 0);
        // A privilege outside the known list is skipped rather than written into the SQL.
        if (!privileges.count(privilege))
            continue;
        std::string grant = "GRANT ";
        grant += privilege;
        grant += " ON ";
        grant += physicalTable;
        grant += " TO ";
        grant += r.Bytes(i, 1);
        if (r.Data(i, 2)[0])
            grant += " WITH GRANT OPTION";
        grants.push_back(std::move(grant));
    }
    return grants;
}

// --- transactions

void PostgresConnection::BeginTrans()
{
    BeforeUse();
    session_->BeginTrans(path_);
}

void PostgresConnection::CommitTrans()
{
    CheckOpen();
    // A failed commit leaves the outcome unknown, so data and definitions are both marked changed
    // before the error goes on; a good commit only refreshes the cursors.
    try {
        session_->CommitTrans(path_);
    } catch (...) {
        NoteChange();
        NoteSchemaChange();
        Refresh();
        throw;
    }
    Refresh();
}

void PostgresConnection::Rollback()
{
    CheckOpen();
    try {
        session_->Rollback(path_);
    } catch (...) {
        NoteChange();
        NoteSchemaChange();
        Refresh();
        throw;
    }
    // Rolled-back writes may already be in what cursors read, so every rollback marks data and
    // definitions changed.
    NoteChange();
    NoteSchemaChange();
    Refresh();
}

void PostgresConnection::LockName(const std::string& name)
{
    // The name is bytes of any value: hashed from its hex form, in a key
    // space of its own beside the import and creation locks.
    Run("SELECT pg_advisory_xact_lock(hashtextextended($1 || encode($2, 'hex'), 5149504403))", { schema_ + ":", name },
        "tb");
}

void PostgresConnection::RetryNow()
{
    session_->RetryNow();
}

} // namespace quintar::store
