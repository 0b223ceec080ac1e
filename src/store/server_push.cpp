#include "store/server_push.h"

#include "store/catalogue_schema.h"
#include "store/definitions.h"
#include "store/demo_marker.h"
#include "store/libpq_functions.h"
#include "store/postgres_connection.h"
#include "store/server_schema.h"
#include "store/store.h"
#include "text/win1252.h"

#include <chrono>
#include <set>

namespace quintar::store {

namespace {

// Rows into one table through COPY in PostgreSQL's binary format, with
// their row identities when `withIds` (the number index names rows by them).
class CopyIn {
public:
    CopyIn(PgSession& session, const std::string& table, std::size_t fieldCount, const std::string& where,
        bool withIds = false)
        : session_(session)
        , where_(where)
        , withIds_(withIds)
    {
        std::string columns = withIds ? "id" : "";
        for (std::size_t i = 0; i < fieldCount; ++i)
            columns += (columns.empty() ? "" : ",") + std::string("c") + std::to_string(i);
        session_.CopyBegin("COPY " + table + "(" + columns + ") FROM STDIN WITH (FORMAT binary)", where_);
        buffer_.append("PGCOPY\n\377\r\n\0", 11);
        Int32(0); // flags
        Int32(0); // header extension
    }

    void Row(const std::vector<std::optional<std::string>>& values, std::int64_t id = 0)
    {
        Int16(static_cast<std::uint16_t>(values.size() + (withIds_ ? 1 : 0)));
        if (withIds_) {
            Int32(8);
            Int32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(id) >> 32));
            Int32(static_cast<std::uint32_t>(id & 0xFFFFFFFF));
        }
        for (const auto& value : values) {
            if (!value) {
                Int32(0xFFFFFFFFu);
                continue;
            }
            Int32(static_cast<std::uint32_t>(value->size()));
            buffer_ += *value;
        }
        if (buffer_.size() >= (1u << 18))
            Flush();
    }

    void Finish()
    {
        Int16(0xFFFF);
        Flush();
        session_.CopyEnd(where_);
    }

private:
    void Int16(std::uint16_t v) { buffer_ += { static_cast<char>(v >> 8), static_cast<char>(v & 0xFF) }; }
    void Int32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            buffer_ += static_cast<char>(v >> shift & 0xFF);
    }
    void Flush()
    {
        if (!buffer_.empty())
            session_.CopyData(buffer_, where_);
        buffer_.clear();
    }

    PgSession& session_;
    std::string where_;
    bool withIds_;
    std::string buffer_;
};

std::vector<std::optional<std::string>> RowOf(const Table& table, std::size_t fieldCount)
{
    std::vector<std::optional<std::string>> values(fieldCount);
    for (std::size_t i = 0; i < fieldCount; ++i)
        values[i] = table.Value(static_cast<int>(i));
    return values;
}

std::int64_t ServerRows(PostgresConnection& server, const std::string& tableName)
{
    const PgResult r = server.Run(
        "SELECT row_count FROM " + server.Schema() + ".quintar_tables WHERE fold = $1", { Fold(tableName) });
    return r.Rows() ? r.Int64(0, 0) : 0;
}

// A store of an older version is brought up to this program's; a newer one
// is refused.
std::shared_ptr<PostgresConnection> OpenOrCreate(const std::shared_ptr<PgSession>& session, const char* storeName)
{
    const int version = StoreSchemaVersion(*session, storeName);
    if (version > ServerSchemaVersion)
        throw StoreError(SchemaVersionMessage(session->Address(), storeName, version));
    auto store = PostgresConnection::Open(session, storeName, version == 0);
    if (version != 0 && version < ServerSchemaVersion)
        for (const std::string& sql : WriteSchemaVersionStatements(store->Schema()))
            session->Exec(sql);
    return store;
}

// The table anew on the server with the folder's rows under their row
// identities: definition (what was granted on the table it replaces is
// granted again), COPY, then its indexes. Returns the rows copied.
std::int64_t CopyTable(PostgresConnection& server, Database& source, const std::string& tableName)
{
    const std::optional<TableDef> def = source.FindTableDef(tableName);
    if (!def)
        throw StoreError(
            "Tabelle nicht gefunden: " + tableName + " (" + PathText(source.Path()) + ")", StoreErrorKind::NotFound);
    if (server.FindTableDef(tableName))
        server.DeleteTableDef(tableName);
    TableDef bare = *def;
    bare.Indexes.clear();
    server.AppendTableDef(bare);

    std::unique_ptr<Table> rows = source.OpenTable(tableName);
    // The count trigger would keep every copied row a second time to count
    // them: the table is new in this transaction, so the count is set once.
    const std::string table = server.PhysicalTable(tableName);
    server.Run("ALTER TABLE " + table + " DISABLE TRIGGER quintar_insert");
    CopyIn copy(server.Session(), table, def->Fields.size(), server.Path(), true);
    std::int64_t count = 0;
    for (rows->MoveFirst(); !rows->EOF(); rows->MoveNext()) {
        copy.Row(RowOf(*rows, def->Fields.size()), rows->GetBookmark());
        ++count;
    }
    copy.Finish();
    rows->Close();
    server.Run("ALTER TABLE " + table + " ENABLE TRIGGER quintar_insert");
    server.Run("UPDATE " + server.Schema() + ".quintar_tables SET row_count = $1 WHERE fold = $2",
        { std::to_string(count), Fold(tableName) }, "ib");
    // New rows are numbered after the copied ones.
    server.Run(
        "SELECT setval(pg_get_serial_sequence($1, 'id'), coalesce((SELECT max(id) FROM " + table + "), 0) + 1, false)",
        { table }, "t");
    for (const Index& index : def->Indexes)
        server.AppendIndex(tableName, index);
    return count;
}

// The folder's store onto the server: its catalogue table, and the tables
// kept beside it (the demo mark, the number index) as the folder has them:
// one the folder lacks goes from the server too. Returns the catalogue's rows.
std::int64_t CopyStore(PostgresConnection& server, const std::string& directory, const char* storeFile,
    const char* tableName, const std::vector<const char*>& besides)
{
    std::unique_ptr<Database> source = Database::OpenDatabase(directory + storeFile);
    const std::int64_t count = CopyTable(server, *source, tableName);
    for (const char* table : besides) {
        if (source->FindTableDef(table))
            CopyTable(server, *source, table);
        else if (server.FindTableDef(table))
            server.DeleteTableDef(table);
    }
    source->Close();
    return count;
}

void MergeNotes(PostgresConnection& server, const std::string& directory, PushReport& report)
{
    // The notes store is whole after any push, with notes to merge or not.
    if (!server.FindTableDef(schema::NotesTableName)) {
        TableDef def = schema::NotesTableDef();
        server.AppendTableDef(def);
    }
    const std::string path = directory + schema::NotesStore;
    std::unique_ptr<Database> source;
    try {
        source = Database::OpenDatabase(path);
    } catch (const StoreError& error) {
        if (error.Kind() == StoreErrorKind::NotFound)
            return; // a folder without notes
        throw;
    }
    const TableDef serverDef = *server.FindTableDef(schema::NotesTableName);
    const int keyField = serverDef.FieldIndex("BEZEICHNUNG");
    std::set<std::string> serverKeys;
    const PgResult keys
        = server.Run("SELECT c" + std::to_string(keyField) + " FROM " + server.PhysicalTable(schema::NotesTableName));
    for (int i = 0; i < keys.Rows(); ++i)
        if (!keys.IsNull(i, 0))
            serverKeys.insert(keys.Bytes(i, 0));

    std::unique_ptr<Table> notes = source->OpenTable(schema::NotesTableName);
    const TableDef& sourceDef = notes->Definition();
    CopyIn copy(server.Session(), server.PhysicalTable(schema::NotesTableName), serverDef.Fields.size(), server.Path());
    for (notes->MoveFirst(); !notes->EOF(); notes->MoveNext()) {
        const std::string key = notes->Text("BEZEICHNUNG");
        if (serverKeys.count(key)) {
            report.noteConflicts.push_back(key);
            continue;
        }
        std::vector<std::optional<std::string>> values(serverDef.Fields.size());
        for (std::size_t i = 0; i < serverDef.Fields.size(); ++i)
            if (sourceDef.FieldIndex(serverDef.Fields[i].Name) >= 0)
                values[i] = notes->Value(serverDef.Fields[i].Name);
        copy.Row(values);
        serverKeys.insert(key);
        ++report.notesAdded;
    }
    copy.Finish();
}

// The row under `rows` in the server's field order, by field name.
std::vector<std::optional<std::string>> RowByName(const Table& rows, const TableDef& serverDef)
{
    std::vector<std::optional<std::string>> values(serverDef.Fields.size());
    for (std::size_t i = 0; i < serverDef.Fields.size(); ++i)
        if (rows.Definition().FieldIndex(serverDef.Fields[i].Name) >= 0)
            values[i] = rows.Value(serverDef.Fields[i].Name);
    return values;
}

// The folder's stock entries the server lacks go up with their movements;
// an entry the server holds already keeps the server's count, which other
// counters have been changing.
void MergeStock(PostgresConnection& server, const std::string& directory, PushReport& report)
{
    // The stock store is whole after any push.
    for (const TableDef& def : { schema::StockTableDef(), schema::MovementTableDef() })
        if (!server.FindTableDef(def.Name))
            server.AppendTableDef(def);
    std::unique_ptr<Database> source;
    try {
        source = Database::OpenDatabase(directory + schema::StockStore);
    } catch (const StoreError& error) {
        if (error.Kind() == StoreErrorKind::NotFound)
            return; // a folder without stock
        throw;
    }
    const TableDef entryDef = *server.FindTableDef(schema::StockTableName);
    std::set<std::string> serverKeys;
    const PgResult keys = server.Run("SELECT c" + std::to_string(entryDef.FieldIndex("SCHLUESSEL")) + " FROM "
        + server.PhysicalTable(schema::StockTableName));
    for (int i = 0; i < keys.Rows(); ++i)
        if (!keys.IsNull(i, 0))
            serverKeys.insert(keys.Bytes(i, 0));

    std::set<std::string> added;
    {
        std::unique_ptr<Table> entries = source->OpenTable(schema::StockTableName);
        CopyIn copy(
            server.Session(), server.PhysicalTable(schema::StockTableName), entryDef.Fields.size(), server.Path());
        for (entries->MoveFirst(); !entries->EOF(); entries->MoveNext()) {
            const std::string key = entries->Text("SCHLUESSEL");
            if (serverKeys.count(key) || added.count(key)) {
                report.stockConflicts.push_back(entries->Text("LIEFERANT") + " " + entries->Text("NUMMER"));
                continue;
            }
            copy.Row(RowByName(*entries, entryDef));
            added.insert(key);
        }
        copy.Finish();
    }
    report.stockAdded = static_cast<std::int64_t>(added.size());
    const TableDef moveDef = *server.FindTableDef(schema::MovementTableName);
    std::unique_ptr<Table> moves = source->OpenTable(schema::MovementTableName);
    CopyIn copy(
        server.Session(), server.PhysicalTable(schema::MovementTableName), moveDef.Fields.size(), server.Path());
    for (moves->MoveFirst(); !moves->EOF(); moves->MoveNext())
        if (added.count(moves->Text("SCHLUESSEL")))
            copy.Row(RowByName(*moves, moveDef));
    copy.Finish();
}

} // namespace

PushReport PushToServer(const ServerAddress& server, const std::string& directory, bool replace,
    const std::function<void(Database&)>& completeKeyBlanks)
{
    std::shared_ptr<PgSession> session = PgSession::Connect(server);
    // A table's rows go in one COPY, its index in one statement.
    session->SetAnswerLimit(std::chrono::minutes(2));
    PushReport report;
    session->BeginTrans();
    try {
        // Room to build the indexes after the COPY in memory, and time for
        // a large catalogue.
        session->Exec("SET LOCAL maintenance_work_mem = '256MB'; SET LOCAL statement_timeout = '10min'");
        const PgResult lock = session->Exec(ImportLockQuery);
        if (lock.Rows() != 1 || lock.Data(0, 0)[0] != 't')
            throw StoreError("Datenbank gesperrt: auf " + server.Display() + " importiert gerade ein anderer Platz.",
                StoreErrorKind::Locked);
        auto keyBlanks = OpenOrCreate(session, schema::KeyBlankStore);
        auto vehicles = OpenOrCreate(session, schema::VehicleStore);
        auto pictures = OpenOrCreate(session, schema::PictureStore);
        auto notes = OpenOrCreate(session, schema::NotesStore);
        auto stock = OpenOrCreate(session, schema::StockStore);
        if (!replace
            && (ServerRows(*keyBlanks, schema::KeyBlankTableName) > 0
                || ServerRows(*vehicles, schema::VehicleTableName) > 0
                || ServerRows(*pictures, schema::PictureTableName) > 0))
            throw StoreError(
                "Der Server " + server.Display() + " enth\xE4lt schon einen Katalog; mit --replace wird er ersetzt.");
        // The number index goes with the rows it indexes, under their row
        // identities, so the server's is as current as the folder's.
        report.keyBlanks = CopyStore(*keyBlanks, directory, schema::KeyBlankStore, schema::KeyBlankTableName,
            { DemoMarkerTableName, schema::NumberIndexTableName, schema::NumberIndexMarkerTableName });
        if (completeKeyBlanks) {
            Database store(keyBlanks); // closes the key-blank store when done with it
            completeKeyBlanks(store);
        }
        report.vehicles
            = CopyStore(*vehicles, directory, schema::VehicleStore, schema::VehicleTableName, { DemoMarkerTableName });
        report.pictures = CopyStore(*pictures, directory, schema::PictureStore, schema::PictureTableName, {});
        MergeNotes(*notes, directory, report);
        MergeStock(*stock, directory, report);
        session->CommitTrans();
    } catch (...) {
        try {
            session->Rollback();
        } catch (...) {
        }
        throw;
    }
    return report;
}

} // namespace quintar::store
