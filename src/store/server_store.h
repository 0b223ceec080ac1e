#pragma once

// The stores of the server mode: the four catalogue stores in one PostgreSQL
// database, each named like its file ("QUINTAR.MDB").

#include "store/server_address.h"
#include "store/store.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quintar::store {

// Opens the store on the server; throws StoreError naming the server (never
// a password) and the cause: unreachable, login refused, database or store
// missing.
std::unique_ptr<Database> OpenServerDatabase(const ServerAddress& server, const std::string& storeName);
// Makes the store on the server; throws when it exists.
std::unique_ptr<Database> CreateServerDatabase(const ServerAddress& server, const std::string& storeName);
bool ServerDatabaseExists(const ServerAddress& server, const std::string& storeName);
// Whether the store is on the server and holds the table.
bool ServerTableExists(const ServerAddress& server, const std::string& storeName, const std::string& tableName);
// Makes the store with the table `tableName` that `fill` appends, unless the
// store holds that table already: in one transaction under a lock of its
// own, so counters started together make it once and none sees it half made.
// A store that is there without the table is completed the same way. True
// when this call made or completed it.
bool CreateServerDatabaseIfMissing(const ServerAddress& server, const std::string& storeName,
    const std::string& tableName, const std::function<void(Database&)>& fill);

// A server that could not be reached (or did not answer) is not tried again
// by the other calls of the same action: they fail at once. The windows call
// this once an action has ended, so the next one tries the server anew.
void ForgetServerFailures();

// Whether the store is one on a server.
bool IsServerStore(const Database& database);

// Delete-all on the server: the table emptied (TRUNCATE, its indexes with
// it) in one transaction that holds the lock imports and pushes take, so it
// refuses while another counter imports; waits for other counters' locks 3 s
// at most. Other counters see the rows vanish at their next step.
// `alsoInTransaction` runs in the same transaction (the tables kept beside
// it made anew).
void EmptyServerTable(
    Database& database, const std::string& tableName, const std::function<void()>& alsoInTransaction = {});

// Held by an import for its whole run: on a server store, delete-all and
// push refuse while any counter holds it, and it waits at most 3 s for a
// push or delete-all to end (then StoreError, kind Locked). Meanwhile each
// call on the store waits up to 30 s for the server (a batch of rows), and
// the server ends the connection, and with it the lock, once it has been
// idle for 30 s: an importing counter that stopped or vanished locks no one
// out for longer. Nothing on a SQLite store.
class ServerImportLock {
public:
    explicit ServerImportLock(Database& database);
    ~ServerImportLock();
    ServerImportLock(const ServerImportLock&) = delete;
    ServerImportLock& operator=(const ServerImportLock&) = delete;

private:
    Database* database_ = nullptr;
    std::uint64_t generation_ = 0; // the connection that holds the lock
    std::chrono::milliseconds answerLimit_ {};
};

} // namespace quintar::store
