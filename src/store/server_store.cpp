#include "store/server_store.h"

#include "store/cursor_sql.h"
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

bool ServerTableExists(const ServerAddress& server, const std::string& storeName, const std::string& tableName)
{
    std::shared_ptr<PgSession> session = PgSession::Connect(server);
    if (!PostgresConnection::Exists(session, storeName))
        return false;
    Database store(PostgresConnection::Open(session, storeName, false));
    const bool found = store.FindTableDef(tableName).has_value();
    store.Close();
    return found;
}

namespace {

// `work` in one transaction on a connection of its own, under the lock that
// making a store takes: who comes second waits there and then finds the
// store as the first left it.
template <typename Work> auto UnderCreationLock(const ServerAddress& server, Work&& work)
{
    std::shared_ptr<PgSession> session = PgSession::Connect(server);
    session->BeginTrans();
    try {
        session->Exec(StoreCreationLock);
        auto result = work(session);
        session->CommitTrans();
        return result;
    } catch (...) {
        try {
            session->Rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

bool CreateServerDatabaseIfMissing(const ServerAddress& server, const std::string& storeName,
    const std::string& tableName, const std::function<void(Database&)>& fill)
{
    return UnderCreationLock(server, [&](const std::shared_ptr<PgSession>& session) {
        const bool missing = !PostgresConnection::Exists(session, storeName);
        Database store(PostgresConnection::Open(session, storeName, missing));
        const bool made = missing || !store.FindTableDef(tableName);
        if (made)
            fill(store);
        store.Close();
        return made;
    });
}

int UpgradeServerStore(const ServerAddress& server, const std::string& storeName)
{
    return UnderCreationLock(server, [&](const std::shared_ptr<PgSession>& session) {
        const int version = StoreSchemaVersion(*session, storeName);
        if (version > ServerSchemaVersion)
            throw StoreError(SchemaVersionMessage(server, storeName, version));
        // An older version: the version table written anew (the stock store is
        // made as a store of its own).
        if (version != 0 && version < ServerSchemaVersion)
            for (const std::string& sql :
                WriteSchemaVersionStatements(sql::Quote(PostgresConnection::SchemaName(storeName))))
                session->Exec(sql);
        return version;
    });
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
            throw StoreError(
                "Datenbank gesperrt: auf " + server.Address().Display() + " importiert gerade ein anderer Platz.",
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
    auto& server = dynamic_cast<PostgresConnection&>(database.Backend());
    const std::string idle = std::to_string(IdleLimit.count()) + "s";
    // Held across the import's batches, so also between them a counter that
    // stops answering must not keep it.
    server.Run(server.Session().ServerVersion() >= 140000
            ? std::string(ImportSharedLock) + ", set_config('idle_session_timeout', '" + idle + "', false)"
            : std::string(ImportSharedLock));
    database_ = &database;
    generation_ = server.Session().Generation();
    answerLimit_ = server.Session().AnswerLimit();
    server.Session().SetAnswerLimit(ImportAnswerWait);
}

ServerImportLock::~ServerImportLock()
{
    if (!database_ || !database_->IsOpen())
        return;
    auto& server = dynamic_cast<PostgresConnection&>(database_->Backend());
    server.Session().SetAnswerLimit(answerLimit_);
    // A lost connection has let go of the lock already; a new one holds none.
    if (server.Session().Generation() != generation_ || !server.Session().Connected())
        return;
    try {
        // On this connection only: never on one made anew meanwhile.
        server.Session().Run(server.Session().ServerVersion() >= 140000
                ? std::string(ImportSharedUnlock) + ", set_config('idle_session_timeout', '0', false)"
                : std::string(ImportSharedUnlock),
            {}, {}, server.Path());
    } catch (const StoreError&) {
        // Lost meanwhile: the lock went with the connection.
    }
}

} // namespace quintar::store
