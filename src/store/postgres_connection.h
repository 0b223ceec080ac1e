#pragma once

// The PostgreSQL engine of the table store (server mode): one connection per
// open store. A server database holds the four stores, each in a schema of
// its own named after its file ("QUINTAR.MDB" -> schema "quintar"), with its
// table definitions in metadata tables of that schema. Every row count is a
// count row kept by triggers in the same transaction as the change, and every
// change notifies the other counters, whose cursors then read again at their
// next step.

#include "store/backend.h"
#include "store/postgres_session.h"
#include "store/server_address.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quintar::store {

class PostgresConnection final : public StoreBackend {
public:
    // Connects and opens the store `storeName` ("QUINTAR.MDB"); with
    // `create`, makes it (it must not exist). Throws StoreError naming the
    // server (never a password) and the cause.
    static std::shared_ptr<PostgresConnection> Open(
        const ServerAddress& address, const std::string& storeName, bool create);
    // The same on a connection other stores may share.
    static std::shared_ptr<PostgresConnection> Open(
        std::shared_ptr<PgSession> session, const std::string& storeName, bool create);
    // Whether the store exists on the server.
    static bool Exists(const ServerAddress& address, const std::string& storeName);
    static bool Exists(std::shared_ptr<PgSession> session, const std::string& storeName);
    // The schema that holds a store: "QUINTAR.MDB" -> "quintar".
    static std::string SchemaName(const std::string& storeName);

    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;
    ~PostgresConnection() override;

    const std::string& Path() const override { return path_; }
    bool IsOpen() const override { return session_ != nullptr; }
    void Close() override;

    std::vector<TableDef> TableDefs() override;
    std::optional<TableDef> FindTableDef(const std::string& name) override;
    void AppendTableDef(const TableDef& def) override;
    void DeleteTableDef(const std::string& name) override;
    void AppendIndex(const std::string& tableName, const Index& index) override;
    void DeleteIndex(const std::string& tableName, const std::string& indexName) override;

    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback() override;
    bool InTransaction() const override { return session_ && session_->TransactionDepth() > 0; }
    // An advisory lock on this store's schema and `name`, to the end of the transaction.
    void LockName(const std::string& name) override;
    void RetryNow() override;

    std::unique_ptr<RowSource> OpenRowSource(const TableDef& def) override;
    std::uint64_t OthersChanges() override;
    // A stamp of what this store's tables hold: it moves with every change
    // through this connection, with each change of another counter as it is
    // notified, and at each transaction's end. None inside a transaction
    // (notifications wait for its end) or while the connection is broken:
    // then what was read cannot be kept.
    std::optional<std::uint64_t> DataStamp();
    int StepBatchLimit() const override { return 1024; }
    void BatchInserts() override;
    bool BatchingInserts() const { return session_ && session_->BatchingInserts(); }
    // A row of a batched transaction: kept until the next statement; its identity.
    std::int64_t QueueInsert(const std::string& table, const Values& values);

    // Runs a statement with bytea parameters (others as their text in
    // `params`, typed by `types`: 'b' bytea, 'i' bigint, 't' text, 'a' bytea
    // array) and a binary result. Throws StoreError with the kind of the server's SQLSTATE.
    PgResult Run(const std::string& sql, const PgParams& params = {}, const std::string& types = {});
    // The same through a statement prepared once per connection; `name` is
    // from NewStatementName; after a reconnection it is prepared again.
    PgResult RunPrepared(
        const std::string& name, const std::string& sql, const PgParams& params, const std::string& types);
    std::string NewStatementName() { return session_->NewStatementName(); }

    // The connection, which other stores may share.
    PgSession& Session() const { return *session_; }

    // The schema in SQL, quoted.
    const std::string& Schema() const { return quotedSchema_; }
    // The physical table of a table name, quoted with its schema.
    std::string PhysicalTable(const std::string& tableName) const;

    pg_conn* Handle() const { return session_->Handle(); }
    const ServerAddress& Address() const { return address_; }

private:
    PostgresConnection(std::shared_ptr<PgSession> session, std::string storeName);
    // Notices another counter's changes; reconnects a lost connection
    // outside a transaction.
    void BeforeUse();
    // Takes the notifications that have come: other counters' changes to
    // this store drop what the cursors keep and count in OthersChanges.
    void TakeNotifications(bool read);
    template <typename F> void ChangeSchema(F&& change);
    std::optional<std::int64_t> FindTableSeq(const std::string& name);
    std::vector<std::string> GrantsOn(const std::string& physicalTable);
    TableDef LoadTableDef(std::int64_t seq, const std::string& name);
    void AppendIndexTo(std::int64_t seq, const TableDef& def, const Index& index);
    void CreateSchema();

    std::shared_ptr<PgSession> session_;
    const ServerAddress& address_;
    std::string storeName_;
    std::string schema_;
    std::string quotedSchema_;
    std::string path_;
    std::uint64_t othersChanges_ = 0;
    std::uint64_t generation_ = 0; // the session's connection this store last used
    // What DeleteTableDef found granted on a table, to grant again when a
    // table of that name is made anew (a push, a rebuilt number index).
    std::map<std::string, std::vector<std::string>> droppedGrants_;
};

} // namespace quintar::store
