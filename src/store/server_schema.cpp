/*
 * Reads and writes the schema version of a store on the server. A store counts as missing (0)
 * without its `quintar_tables` table, as version 1 without a version table, and otherwise as the
 * highest version recorded. Callers compare that number with `ServerSchemaVersion` to refuse a
 * newer store or to upgrade an older one with the statements built here.
 */
#include "store/server_schema.h"

#include "store/cursor_sql.h"
#include "store/postgres_connection.h"

namespace quintar::store {

namespace {

constexpr const char* VersionTable = "quintar_version";

// Schema names are made of lower-case letters, digits and underscores
// (PostgresConnection::SchemaName), so they stand in a literal as they are.
std::string Literal(const std::string& schemaName)
{
    return "'" + schemaName + "'";
}

} // namespace

int StoreSchemaVersion(PgSession& session, const std::string& storeName)
{
    const std::string schema = PostgresConnection::SchemaName(storeName);
    const PgResult tables = session.Exec("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = "
        + Literal(schema) + " AND tablename IN ('quintar_tables', '" + VersionTable + "')");
    bool store = false, versioned = false;
    for (int i = 0; i < tables.Rows(); ++i) {
        const std::string name = tables.Data(i, 0);
        store = store || name == "quintar_tables";
        versioned = versioned || name == VersionTable;
    }
    // Both tables are looked for in one query; only their presence is recorded.
    if (!store)
        return 0;
    if (!versioned)
        return 1;
    const PgResult version
        = session.Exec("SELECT coalesce(max(version), 1) FROM " + sql::Quote(schema) + "." + VersionTable);
    return std::stoi(version.Data(0, 0));
}

std::string SchemaVersionMessage(const ServerAddress& server, const std::string& storeName, int version)
{
    const std::string found
        = storeName + " auf " + server.Display() + " hat das Datenbankschema " + std::to_string(version);
    // A newer store asks for the program to be updated; an older one asks for the server to be
    // brought up to date.
    if (version > ServerSchemaVersion)
        return found + ", dieses Programm kennt nur Schema " + std::to_string(ServerSchemaVersion)
            + ": bitte Quintar II auf diesem Platz aktualisieren.";
    return found + ", dieses Programm braucht Schema " + std::to_string(ServerSchemaVersion)
        + ": bitte den Server mit \"quintar-admin create\" auf den Stand bringen.";
}

void CheckStoreSchemaVersion(PgSession& session, const std::string& storeName)
{
    const int version = StoreSchemaVersion(session, storeName);
    // A missing store passes, so it can still be created; only an existing store of another
    // version is refused.
    if (version != 0 && version != ServerSchemaVersion)
        throw StoreError(SchemaVersionMessage(session.Address(), storeName, version));
}

std::vector<std::string> WriteSchemaVersionStatements(const std::string& quotedSchema)
{
    const std::string table = quotedSchema + "." + VersionTable;
    // Deleting before inserting leaves exactly one row holding the current version, whatever the
    // table held before.
    return { "CREATE TABLE IF NOT EXISTS " + table + "(version integer NOT NULL)", "DELETE FROM " + table,
        "INSERT INTO " + table + "(version) VALUES (" + std::to_string(ServerSchemaVersion) + ")" };
}

} // namespace quintar::store
