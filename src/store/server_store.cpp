#include "store/server_store.h"

#include "store/postgres_connection.h"
#include "store/server_schema.h"

namespace quintar::store {

std::unique_ptr<Database> OpenServerDatabase(const ServerAddress& server, const std::string& storeName)
{
    std::shared_ptr<PgSession> session = PgSession::Connect(server);
    // A store of another version is refused before any of its tables is read.
    CheckStoreSchemaVersion(*session, storeName);
    return std::make_unique<Database>(PostgresConnection::Open(session, storeName, false));
}

std::unique_ptr<Database> CreateServerDatabase(const ServerAddress& server, const std::string& storeName)
{
    return std::make_unique<Database>(PostgresConnection::Open(server, storeName, true));
}

bool ServerDatabaseExists(const ServerAddress& server, const std::string& storeName)
{
    return PostgresConnection::Exists(server, storeName);
}

bool CreateServerDatabaseIfMissing(const ServerAddress& server, const std::string& storeName,
                                   const std::function<void(Database&)>& fill)
{
    std::shared_ptr<PgSession> session = PgSession::Connect(server);
    session->BeginTrans();
    try {
        // Who comes second waits here and then finds the store whole.
        session->Exec(StoreCreationLock);
        const bool missing = !PostgresConnection::Exists(session, storeName);
        if (missing) {
            Database store(PostgresConnection::Open(session, storeName, true));
            fill(store);
            store.Close();
        }
        session->CommitTrans();
        return missing;
    } catch (...) {
        try {
            session->Rollback();
        } catch (...) {
        }
        throw;
    }
}

bool IsServerStore(const Database& database)
{
    return dynamic_cast<const PostgresConnection*>(&database.Backend()) != nullptr;
}

void EmptyServerTable(Database& database, const std::string& tableName, const std::function<void()>& alsoInTransaction)
{
    auto& server = dynamic_cast<PostgresConnection&>(database.Backend());
    if (!server.FindTableDef(tableName))
        throw StoreError("Tabelle nicht gefunden: " + tableName + " (" + server.Path() + ")", StoreErrorKind::NotFound);
    server.BeginTrans();
    try {
        const PgResult lock = server.Run(ImportLockQuery);
        if (lock.Rows() != 1 || lock.Data(0, 0)[0] != 1)
            throw StoreError("Datenbank gesperrt: auf " + server.Address().Display()
                                 + " importiert gerade ein anderer Platz.",
                             StoreErrorKind::Locked);
        server.Run("TRUNCATE " + server.PhysicalTable(tableName));
        if (alsoInTransaction)
            alsoInTransaction();
        server.CommitTrans();
    } catch (...) {
        try {
            server.Rollback();
        } catch (...) {
        }
        throw;
    }
    server.NoteChange();
}

ServerImportLock::ServerImportLock(Database& database)
{
    if (!IsServerStore(database))
        return;
    dynamic_cast<PostgresConnection&>(database.Backend()).Run(ImportSharedLock);
    database_ = &database;
}

ServerImportLock::~ServerImportLock()
{
    if (!database_ || !database_->IsOpen())
        return;
    try {
        dynamic_cast<PostgresConnection&>(database_->Backend()).Run(ImportSharedUnlock);
    } catch (const StoreError&) {
        // A lost connection has let go of the lock already.
    }
}

} // namespace quintar::store
