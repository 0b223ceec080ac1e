/*
 * Gathers, over one session, what a check reports about a server: its version, the current role,
 * each store's schema version, the role's privileges and the other client connections. Privileges
 * are probed by building catalogue queries that yield one boolean, and `Yes` reads that boolean.
 * The `stores` vector is filled in a fixed order, and the notes and stock probes depend on that
 * order to find their store.
 */
#include "store/server_check.h"

#include "store/catalogue_schema.h"
#include "store/postgres_connection.h"
#include "store/server_schema.h"

namespace quintar::store {

namespace {

bool Yes(const PgResult& r)
{
    // A boolean result comes back as text, so a single non-null row starting with 't' is true.
    return r.Rows() == 1 && !r.IsNull(0, 0) && r.Data(0, 0)[0] == 't';
}

// Every ordinary table of the schemas passes `tableTest` (SQL on c.oid and
// c.relname), and every schema `schemaTest` (on n.oid); false when one of
// the schemas is missing.
std::string EverySchema(
    const std::string& schemas, int count, const std::string& schemaTest, const std::string& tableTest)
{
    // `count(*)` must equal `count` so a missing schema fails; with three names of which two
    // exist, the count is 2 and the result false. With no matching schema, `bool_and` is null and
    // `coalesce` turns it into false.
    return "SELECT count(*) = " + std::to_string(count) + " AND coalesce(bool_and(" + schemaTest
        + " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c WHERE c.relnamespace = n.oid AND c.relkind = 'r'"
          " AND NOT ("
        + tableTest + "))), false) FROM pg_catalog.pg_namespace n WHERE n.nspname IN (" + schemas + ")";
}

std::string May(const char* privilege)
{
    return std::string("has_table_privilege(c.oid, '") + privilege + "')";
}

} // namespace

ServerFacts AskServer(const ServerAddress& server)
{
    std::shared_ptr<PgSession> session = PgSession::Connect(server);
    ServerFacts facts;
    facts.serverVersion = session->Exec("SHOW server_version").Data(0, 0);
    // Cuts the version at the first space, so "15.5 (extra)" becomes "15.5"; without a space the
    // text is kept whole.
    facts.serverVersion.resize(facts.serverVersion.find(' ') == std::string::npos ? facts.serverVersion.size()
                                                                                  : facts.serverVersion.find(' '));
    facts.role = session->Exec("SELECT current_user").Data(0, 0);
    for (const char* store :
        { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore, schema::NotesStore, schema::StockStore })
        facts.stores.push_back({ store, StoreSchemaVersion(*session, store) });

    std::string catalogue;
    for (const char* store : { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore })
        catalogue += (catalogue.empty() ? "'" : ", '") + PostgresConnection::SchemaName(store) + "'";
    facts.canRead
        = Yes(session->Exec(EverySchema(catalogue, 3, "has_schema_privilege(n.oid, 'USAGE')", May("SELECT"))));
    facts.canImport = Yes(session->Exec(
        EverySchema(catalogue, 3, "has_schema_privilege(n.oid, 'USAGE') AND has_schema_privilege(n.oid, 'CREATE')",
            May("SELECT") + " AND " + May("INSERT") + " AND " + May("UPDATE") + " AND " + May("DELETE") + " AND "
                + May("TRUNCATE"))));
    // Notes and stock: the rows of their tables and the counts kept beside
    // them; a missing store is made by the first counter that starts.
    const auto mayKeep = [&](const char* store, const std::string& tables) {
        const std::string schemaName = "'" + PostgresConnection::SchemaName(store) + "'";
        // Notes are the fourth and stock the fifth entry pushed into `stores`, so indexes 3 and 4.
        const bool missing = facts.stores[store == std::string(schema::NotesStore) ? 3 : 4].version == 0;
        if (missing)
            return Yes(session->Exec("SELECT has_database_privilege(current_database(), 'CREATE')"));
        // The listed tables need INSERT, UPDATE and DELETE, the counter table `quintar_tables`
        // needs UPDATE, and any other table only SELECT.
        return Yes(session->Exec(EverySchema(schemaName, 1, "has_schema_privilege(n.oid, 'USAGE')",
            May("SELECT") + " AND (c.relname NOT IN (" + tables + ") OR (" + May("INSERT") + " AND " + May("UPDATE")
                + " AND " + May("DELETE") + ")) AND (c.relname <> 'quintar_tables' OR " + May("UPDATE") + ")")));
    };
    facts.canWriteNotes = mayKeep(schema::NotesStore, "'t_notiz'");
    facts.canKeepStock = mayKeep(schema::StockStore, "'t_lager', 't_bewegung'");

    // A client port of -1 marks a Unix-socket connection, reported as "local"; a null address
    // otherwise yields "". Own backend and non-client processes are left out.
    const PgResult others = session->Exec(
        "SELECT coalesce(host(client_addr), CASE WHEN client_port = -1 THEN 'local' ELSE '' END),"
        " coalesce(application_name, ''), count(*), to_char(min(backend_start), 'YYYY-MM-DD HH24:MI')"
        " FROM pg_catalog.pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"
        " AND backend_type = 'client backend' GROUP BY 1, 2 ORDER BY 1, 2");
    for (int i = 0; i < others.Rows(); ++i)
        facts.others.push_back(
            { others.Data(i, 0), others.Data(i, 1), std::stoll(others.Data(i, 2)), others.Data(i, 3) });
    return facts;
}

} // namespace quintar::store
