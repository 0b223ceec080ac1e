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

namespace quintar::store {

namespace {

constexpr const char* Channel = "quintar_changes";

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// Identifiers are quoted as in the SQLite engine's cursor SQL.
using sql::Quote;

// A name of plain letters, digits and underscores as itself (lower case),
// anything else as hex, so every name makes a valid identifier.
std::string Identifier(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            out += c;
        else
            return "x" + Hex(name);
    }
    return out.empty() || out.size() > 40 ? "x" + Hex(name).substr(0, 40) : out;
}

// The first line of libpq's text, without its "connection to server ... failed:" part.
std::string Cause(const char* text)
{
    std::string cause = text ? text : "";
    const std::size_t failed = cause.find("failed: ");
    if (cause.rfind("connection to server", 0) == 0 && failed != std::string::npos)
        cause = cause.substr(failed + 8);
    const std::size_t end = cause.find('\n');
    if (end != std::string::npos)
        cause.resize(end);
    if (cause.rfind("FATAL:  ", 0) == 0)
        cause = cause.substr(8);
    return cause;
}

StoreErrorKind KindOf(const std::string& state)
{
    if (state == "55P03" || state == "40P01")
        return StoreErrorKind::Locked;
    if (state == "53100")
        return StoreErrorKind::DiskFull;
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
        return StoreErrorKind::Io;
    if (state == "42P01" || state == "3F000" || state == "3D000")
        return StoreErrorKind::NotFound;
    if (state == "22001")
        return StoreErrorKind::ValueTooLong;
    if (state == "25006")
        return StoreErrorKind::ReadOnly;
    return StoreErrorKind::Other;
}

// The type of a parameter: 'b' bytea, 'i' bigint, 't' text, 'a' bytea[].
Oid TypeOid(char type)
{
    switch (type) {
    case 'i': return 20;
    case 't': return 25;
    case 'a': return 1001;
    default: return 17;
    }
}

// Servers found unreachable, by address, with when and why. Each store has
// a connection of its own; once one of them found the server gone, the
// others fail at once for a while instead of each waiting out a connect
// timeout, so the window never hangs for long.
constexpr std::chrono::seconds RetryAfter{5};

struct Unreachable {
    std::chrono::steady_clock::time_point since;
    std::string cause;
};

std::map<std::string, Unreachable>& UnreachableServers()
{
    static std::map<std::string, Unreachable> servers;
    return servers;
}

} // namespace

// --- results

PgResult::~PgResult()
{
    if (result_)
        Libpq().PQclear(result_);
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        if (result_)
            Libpq().PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

int PgResult::Rows() const
{
    return Libpq().PQntuples(result_);
}

bool PgResult::IsNull(int row, int col) const
{
    return Libpq().PQgetisnull(result_, row, col) != 0;
}

const char* PgResult::Data(int row, int col) const
{
    return Libpq().PQgetvalue(result_, row, col);
}

std::size_t PgResult::Length(int row, int col) const
{
    return static_cast<std::size_t>(Libpq().PQgetlength(result_, row, col));
}

std::int64_t PgResult::Int64(int row, int col) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(Libpq().PQgetvalue(result_, row, col));
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return static_cast<std::int64_t>(v);
}

const char* PgResult::Status() const
{
    return Libpq().PQcmdStatus(result_);
}

std::int64_t PgResult::Affected() const
{
    const char* n = Libpq().PQcmdTuples(result_);
    return n && *n ? std::stoll(n) : 0;
}

// --- connecting

std::string PostgresConnection::SchemaName(const std::string& storeName)
{
    return Identifier(storeName.substr(0, storeName.find('.')));
}

PostgresConnection::PostgresConnection(std::shared_ptr<PgSession> session, std::string storeName)
    : session_(std::move(session)), address_(session_->Address()), storeName_(std::move(storeName)), schema_(SchemaName(storeName_)),
      quotedSchema_(Quote(schema_)), path_(storeName_ + " auf " + address_.Display())
{
}

PostgresConnection::~PostgresConnection()
{
    Close();
}

PgSession::~PgSession()
{
    if (conn_)
        Libpq().PQfinish(conn_); // the server rolls back a transaction left open
}

std::shared_ptr<PgSession> PgSession::Connect(const ServerAddress& address)
{
    std::shared_ptr<PgSession> session(new PgSession(address));
    std::vector<const char*> keywords, values;
    const auto parameters = address.ConnectionParameters();
    for (const auto& [k, v] : parameters) {
        keywords.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    session->conn_ = Libpq().PQconnectdbParams(keywords.data(), values.data(), 1);
    if (Libpq().PQstatus(session->conn_) != CONNECTION_OK) {
        const std::string cause = Cause(Libpq().PQerrorMessage(session->conn_));
        const bool missing = cause.find("does not exist") != std::string::npos;
        throw StoreError("Keine Verbindung zum Server " + address.Display() + ": " + cause,
                         missing ? StoreErrorKind::NotFound : StoreErrorKind::Io);
    }
    session->Prepare();
    return session;
}

void PgSession::Prepare()
{
    prepared_.clear();
    backendPid_ = Libpq().PQbackendPID(conn_);
    // No step may hang on another counter's lock, and the union of a keyset
    // step must run its parts in order.
    pg_result* result = Libpq().PQexec(conn_, "SET client_min_messages = warning; SET lock_timeout = '3s';"
                                              " SET max_parallel_workers_per_gather = 0; LISTEN quintar_changes");
    const bool ok = Libpq().PQresultStatus(result) == PGRES_COMMAND_OK;
    Libpq().PQclear(result);
    if (!ok)
        throw StoreError("Server-Fehler: " + address_.Display() + ": " + Cause(Libpq().PQerrorMessage(conn_)),
                         StoreErrorKind::Io);
}

std::shared_ptr<PostgresConnection> PostgresConnection::Open(const ServerAddress& address,
                                                             const std::string& storeName, bool create)
{
    return Open(PgSession::Connect(address), storeName, create);
}

std::shared_ptr<PostgresConnection> PostgresConnection::Open(std::shared_ptr<PgSession> session,
                                                             const std::string& storeName, bool create)
{
    std::shared_ptr<PostgresConnection> conn(new PostgresConnection(std::move(session), storeName));
    const PgResult found = conn->Run("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND tablename = "
                                     "'quintar_tables'",
                                     {conn->schema_}, "t");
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
    std::shared_ptr<PostgresConnection> conn(new PostgresConnection(std::move(session), storeName));
    return conn
               ->Run("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND tablename = 'quintar_tables'",
                     {conn->schema_}, "t")
               .Rows()
           > 0;
}

void PostgresConnection::CreateSchema()
{
    const std::string& s = quotedSchema_;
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
        Run("CREATE FUNCTION " + s + ".quintar_count() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
            "DECLARE d bigint := 0;\n"
            "BEGIN\n"
            "  IF TG_OP = 'INSERT' THEN SELECT count(*) INTO d FROM new_rows;\n"
            "  ELSIF TG_OP = 'DELETE' THEN SELECT -count(*) INTO d FROM old_rows;\n"
            "  END IF;\n"
            "  IF TG_OP = 'TRUNCATE' THEN\n"
            "    UPDATE " + s + ".quintar_tables SET row_count = 0 WHERE seq = TG_ARGV[0]::bigint;\n"
            "  ELSIF d <> 0 THEN\n"
            "    UPDATE " + s + ".quintar_tables SET row_count = row_count + d WHERE seq = TG_ARGV[0]::bigint;\n"
            "  END IF;\n"
            "  PERFORM pg_notify('" + Channel + "', TG_TABLE_SCHEMA);\n"
            "  RETURN NULL;\n"
            "END $f$");
        for (const std::string& sql : WriteSchemaVersionStatements(s))
            Run(sql);
        CommitTrans();
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
        }
        throw;
    }
}

void PostgresConnection::Close()
{
    if (!session_)
        return;
    ReleaseCursors();
    session_.reset(); // the last store on it closes the connection
}

void PostgresConnection::BeforeUse()
{
    CheckOpen();
    if (Libpq().PQstatus(session_->conn_) == CONNECTION_BAD) {
        if (session_->transDepth_ > 0) {
            session_->transDepth_ = 0;
            session_->batchInserts_ = false;
            session_->pendingInserts_.Clear();
            throw ServerLost("Verbindung zum Server verloren, die Transaktion ist verworfen: " + path_);
        }
        auto& unreachable = UnreachableServers();
        const std::string key = address_.Display();
        const auto now = std::chrono::steady_clock::now();
        if (const auto found = unreachable.find(key); found != unreachable.end() && now - found->second.since < RetryAfter)
            throw ServerLost("Keine Verbindung zum Server " + key + ": " + found->second.cause);
        Libpq().PQreset(session_->conn_);
        if (Libpq().PQstatus(session_->conn_) != CONNECTION_OK) {
            const std::string cause = Cause(Libpq().PQerrorMessage(session_->conn_));
            unreachable[key] = {std::chrono::steady_clock::now(), cause};
            throw ServerLost("Keine Verbindung zum Server " + key + ": " + cause);
        }
        unreachable.erase(key);
        session_->Prepare();
        NoteSchemaChange();
        Refresh();
        ++othersChanges_; // whatever happened meanwhile is unknown
    }
    TakeNotifications();
    session_->FlushInserts();
}

void PostgresConnection::BatchInserts()
{
    CheckOpen();
    if (session_->transDepth_ == 0 || session_->batchInserts_)
        return;
    // The batch's commit waits for no disk: a committed batch outlives the
    // program, as a SQLite store's (synchronous=NORMAL) does; a crash of the
    // server's machine may lose the last batches, whole, never part of one.
    session_->Exec("SET LOCAL synchronous_commit = off");
    session_->batchInserts_ = true;
}

std::int64_t PostgresConnection::QueueInsert(const std::string& table, const Values& values)
{
    if (Libpq().PQstatus(session_->conn_) == CONNECTION_BAD)
        BeforeUse(); // says that the transaction is lost
    return session_->pendingInserts_.Add(session_->conn_, table, values, path_);
}

void PostgresConnection::TakeNotifications()
{
    // Another counter's change: what the cursors keep is read again.
    if (Libpq().PQconsumeInput(session_->conn_) != 1)
        return; // a lost connection shows at the next statement
    while (PGnotify* note = Libpq().PQnotifies(session_->conn_)) {
        const std::string payload = note->extra ? note->extra : "";
        if (note->be_pid != session_->backendPid_ && payload.rfind(schema_, 0) == 0) {
            Refresh();
            ++othersChanges_;
            if (payload == schema_ + ":ddl")
                NoteSchemaChange();
        }
        Libpq().PQfreemem(note);
    }
}

std::uint64_t PostgresConnection::OthersChanges()
{
    if (session_ && Libpq().PQstatus(session_->conn_) == CONNECTION_OK)
        TakeNotifications();
    return othersChanges_;
}

std::optional<std::uint64_t> PostgresConnection::DataStamp()
{
    if (!session_ || session_->transDepth_ > 0)
        return std::nullopt;
    OthersChanges(); // each notification taken moves the read generation
    if (Libpq().PQstatus(session_->conn_) != CONNECTION_OK)
        return std::nullopt;
    // Each counter only grows, so the sum moves whenever one does.
    return Changes() + SchemaGeneration() + ReadGeneration();
}

void ThrowServerError(pg_conn* conn, pg_result* result, const std::string& where)
{
    PgResult owned(result);
    const char* state = result ? Libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? Libpq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (Libpq().PQstatus(conn) == CONNECTION_BAD || !state)
        throw ServerLost("Verbindung zum Server verloren: " + where + ": "
                         + Cause(primary ? primary : Libpq().PQerrorMessage(conn)));
    const StoreErrorKind kind = KindOf(state);
    if (kind == StoreErrorKind::Locked)
        throw StoreError("Datenbank gesperrt: " + where, kind);
    throw StoreError("Server-Fehler (" + where + "): " + (primary ? primary : state), kind);
}

void PostgresConnection::Fail(pg_result* result, const std::string&)
{
    // A broken connection may have waited out the keepalives already: the
    // other stores' connections do not wait again.
    if (Libpq().PQstatus(session_->conn_) == CONNECTION_BAD)
        UnreachableServers()[address_.Display()] = {std::chrono::steady_clock::now(),
                                                    Cause(Libpq().PQerrorMessage(session_->conn_))};
    ThrowServerError(session_->conn_, result, path_);
}

PgResult PostgresConnection::Run(const std::string& sql, const PgParams& params, const std::string& types)
{
    BeforeUse();
    std::vector<Oid> oids;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const char type = i < types.size() ? types[i] : 'b';
        oids.push_back(TypeOid(type));
        values.push_back(params[i] ? params[i]->data() : nullptr);
        lengths.push_back(params[i] ? static_cast<int>(params[i]->size()) : 0);
        formats.push_back(type == 'b' ? 1 : 0);
    }
    pg_result* result = Libpq().PQexecParams(session_->conn_, sql.c_str(), static_cast<int>(params.size()), oids.data(),
                                             values.data(), lengths.data(), formats.data(), 1);
    const auto status = Libpq().PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(result, "Server-Fehler");
    return PgResult(result);
}

PgResult PostgresConnection::RunPrepared(const std::string& name, const std::string& sql, const PgParams& params,
                                         const std::string& types)
{
    BeforeUse();
    if (!session_->prepared_.count(name)) {
        std::vector<Oid> oids;
        for (char type : types)
            oids.push_back(TypeOid(type));
        pg_result* result =
            Libpq().PQprepare(session_->conn_, name.c_str(), sql.c_str(), static_cast<int>(oids.size()), oids.data());
        if (Libpq().PQresultStatus(result) != PGRES_COMMAND_OK)
            Fail(result, "Server-Fehler");
        Libpq().PQclear(result);
        session_->prepared_.insert(name);
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (std::size_t i = 0; i < params.size(); ++i) {
        values.push_back(params[i] ? params[i]->data() : nullptr);
        lengths.push_back(params[i] ? static_cast<int>(params[i]->size()) : 0);
        formats.push_back(types[i] == 'b' ? 1 : 0);
    }
    pg_result* result = Libpq().PQexecPrepared(session_->conn_, name.c_str(), static_cast<int>(params.size()),
                                               values.data(), lengths.data(), formats.data(), 1);
    const auto status = Libpq().PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(result, "Server-Fehler");
    return PgResult(result);
}

std::unique_ptr<RowSource> PostgresConnection::OpenRowSource(const TableDef& def)
{
    CheckOpen();
    return std::make_unique<PostgresRowSource>(*this, def);
}

std::string PostgresConnection::PhysicalTable(const std::string& tableName) const
{
    return quotedSchema_ + "." + Quote("t_" + Identifier(Fold(tableName)));
}

// --- table definitions

std::optional<std::int64_t> PostgresConnection::FindTableSeq(const std::string& name)
{
    const PgResult r = Run("SELECT seq FROM " + quotedSchema_ + ".quintar_tables WHERE fold = $1", {Fold(name)});
    if (r.Rows() == 0)
        return std::nullopt;
    return r.Int64(0, 0);
}

TableDef PostgresConnection::LoadTableDef(std::int64_t seq, const std::string& name)
{
    TableDef def;
    def.Name = name;
    const std::string id = std::to_string(seq);
    const PgResult fields = Run("SELECT name, type, size FROM " + quotedSchema_
                                    + ".quintar_fields WHERE table_seq = $1 ORDER BY position",
                                {id}, "i");
    for (int i = 0; i < fields.Rows(); ++i)
        def.Fields.push_back(
            Field{fields.Bytes(i, 0), static_cast<int>(fields.Int64(i, 1)), static_cast<int>(fields.Int64(i, 2))});
    const PgResult indexes = Run("SELECT name, fields FROM " + quotedSchema_
                                     + ".quintar_indexes WHERE table_seq = $1 ORDER BY position",
                                 {id}, "i");
    for (int i = 0; i < indexes.Rows(); ++i)
        def.Indexes.push_back(Index{indexes.Bytes(i, 0), indexes.Bytes(i, 1)});
    return def;
}

std::vector<TableDef> PostgresConnection::TableDefs()
{
    const PgResult r = Run("SELECT seq, name FROM " + quotedSchema_ + ".quintar_tables ORDER BY seq");
    std::vector<TableDef> defs;
    for (int i = 0; i < r.Rows(); ++i)
        defs.push_back(LoadTableDef(r.Int64(i, 0), r.Bytes(i, 1)));
    return defs;
}

std::optional<TableDef> PostgresConnection::FindTableDef(const std::string& name)
{
    const PgResult r = Run("SELECT seq, name FROM " + quotedSchema_ + ".quintar_tables WHERE fold = $1", {Fold(name)});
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
        Run("SELECT pg_notify($1, $2)", {std::string(Channel), schema_ + ":ddl"}, "tt");
        CommitTrans();
    } catch (...) {
        try {
            Rollback();
        } catch (...) {
        }
        NoteSchemaChange();
        throw;
    }
    NoteSchemaChange();
    NoteChange();
}

void PostgresConnection::AppendTableDef(const TableDef& def)
{
    CheckNewTable(def);
    if (FindTableSeq(def.Name))
        throw StoreError("Tabelle existiert bereits: " + def.Name);
    ChangeSchema([&] {
        const std::string table = PhysicalTable(def.Name);
        std::string columns = "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
        for (std::size_t i = 0; i < def.Fields.size(); ++i)
            columns += ", c" + std::to_string(i) + " bytea";
        Run("CREATE TABLE " + table + "(" + columns + ")");
        const PgResult r = Run("INSERT INTO " + quotedSchema_ + ".quintar_tables(name, fold) VALUES($1, $2) RETURNING seq",
                               {def.Name, Fold(def.Name)});
        const std::int64_t seq = r.Int64(0, 0);
        const std::string id = std::to_string(seq);
        for (std::size_t i = 0; i < def.Fields.size(); ++i)
            Run("INSERT INTO " + quotedSchema_ + ".quintar_fields(table_seq, position, name, type, size)"
                " VALUES($1, $2, $3, $4, $5)",
                {id, std::to_string(i), def.Fields[i].Name, std::to_string(def.Fields[i].Type),
                 std::to_string(def.Fields[i].Type == TypeText ? def.Fields[i].Size : 0)},
                "iibii");
        const std::string call = " FOR EACH STATEMENT EXECUTE FUNCTION " + quotedSchema_ + ".quintar_count('" + id + "')";
        Run("CREATE TRIGGER quintar_insert AFTER INSERT ON " + table + " REFERENCING NEW TABLE AS new_rows" + call);
        Run("CREATE TRIGGER quintar_delete AFTER DELETE ON " + table + " REFERENCING OLD TABLE AS old_rows" + call);
        Run("CREATE TRIGGER quintar_update AFTER UPDATE ON " + table + call);
        Run("CREATE TRIGGER quintar_truncate AFTER TRUNCATE ON " + table + call);
        TableDef created = def;
        created.Indexes.clear();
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
    for (int pos : IndexFields(def, index)) {
        columns += "c" + std::to_string(pos) + " NULLS FIRST, ";
        canonical += (canonical.empty() ? "" : ";") + def.Fields[static_cast<std::size_t>(pos)].Name;
    }
    const std::string id = std::to_string(seq);
    const PgResult next = Run("SELECT coalesce(max(position) + 1, 0) FROM " + quotedSchema_
                                  + ".quintar_indexes WHERE table_seq = $1",
                              {id}, "i");
    const std::int64_t position = next.Int64(0, 0);
    const std::string physical = "t_" + Identifier(Fold(def.Name)) + "_i" + std::to_string(position);
    Run("CREATE INDEX " + Quote(physical) + " ON " + PhysicalTable(def.Name) + "(" + columns + "id)");
    Run("INSERT INTO " + quotedSchema_ + ".quintar_indexes(table_seq, position, name, fields, physical)"
        " VALUES($1, $2, $3, $4, $5)",
        {id, std::to_string(position), index.Name, canonical, physical}, "iibbt");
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
                           {std::to_string(*seq)}, "i");
    for (int i = 0; i < r.Rows(); ++i) {
        if (Fold(r.Bytes(i, 1)) != Fold(indexName))
            continue;
        const std::string position = std::to_string(r.Int64(i, 0));
        const std::string physical = r.Bytes(i, 2);
        ChangeSchema([&] {
            Run("DROP INDEX " + quotedSchema_ + "." + Quote(physical));
            Run("DELETE FROM " + quotedSchema_ + ".quintar_indexes WHERE table_seq = $1 AND position = $2",
                {std::to_string(*seq), position}, "ii");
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
    ChangeSchema([&] {
        Run("DROP TABLE " + PhysicalTable(name)); // its indexes and triggers go with it
        Run("DELETE FROM " + quotedSchema_ + ".quintar_tables WHERE seq = $1", {std::to_string(*seq)}, "i");
    });
}

// --- transactions

void PostgresConnection::BeginTrans()
{
    BeforeUse();
    session_->BeginTrans();
}

void PostgresConnection::CommitTrans()
{
    BeforeUse();
    try {
        session_->CommitTrans();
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
    BeforeUse();
    try {
        session_->Rollback();
    } catch (...) {
        NoteChange();
        NoteSchemaChange();
        Refresh();
        throw;
    }
    NoteChange();
    NoteSchemaChange();
    Refresh();
}

void PostgresConnection::LockName(const std::string& name)
{
    // The name is bytes of any value: hashed from its hex form, in a key
    // space of its own beside the import and creation locks.
    Run("SELECT pg_advisory_xact_lock(hashtextextended($1 || encode($2, 'hex'), 5149504403))", {schema_ + ":", name},
        "tb");
}

void PostgresConnection::RetryNow()
{
    UnreachableServers().erase(address_.Display());
}

// --- the session's transactions

void PgSession::FlushInserts()
{
    if (!pendingInserts_.Empty())
        pendingInserts_.Flush(conn_, address_.Display());
}

PgResult PgSession::Exec(const std::string& sql)
{
    FlushInserts();
    pg_result* result = Libpq().PQexec(conn_, sql.c_str());
    const auto status = Libpq().PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        ThrowServerError(conn_, result, address_.Display());
    return PgResult(result);
}

void PgSession::BeginTrans()
{
    Exec(transDepth_ == 0 ? std::string("BEGIN") : "SAVEPOINT quintar_trans" + std::to_string(transDepth_));
    ++transDepth_;
}

void PgSession::CommitTrans()
{
    if (transDepth_ == 0)
        throw StoreError("CommitTrans ohne BeginTrans: " + address_.Display());
    if (transDepth_ == 1)
        batchInserts_ = false; // a failed commit leaves the rest to the rollback
    const PgResult r =
        Exec(transDepth_ == 1 ? std::string("COMMIT") : "RELEASE quintar_trans" + std::to_string(transDepth_ - 1));
    --transDepth_;
    if (transDepth_ == 0)
        pendingInserts_.Clear(); // identities drawn and not used
    // COMMIT of a transaction a failed statement spoilt rolls it back.
    if (std::strcmp(r.Status(), "ROLLBACK") == 0)
        throw StoreError("Transaktion verworfen: " + address_.Display());
}

void PgSession::Rollback()
{
    if (transDepth_ == 0)
        throw StoreError("Rollback ohne BeginTrans: " + address_.Display());
    pendingInserts_.Clear(); // rows since the last statement: after any savepoint
    if (transDepth_ == 1) {
        batchInserts_ = false;
        --transDepth_;
        Exec("ROLLBACK");
    } else {
        const std::string sp = "quintar_trans" + std::to_string(transDepth_ - 1);
        --transDepth_;
        Exec("ROLLBACK TO " + sp);
        Exec("RELEASE " + sp);
    }
}

} // namespace quintar::store
