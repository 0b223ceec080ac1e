#pragma once

// The version of the stores' layout on a server. Each store's schema holds
// it in a one-row table "quintar_version", written when the store is made,
// by push and by quintar-admin create; a store made before versions were
// kept has none and counts as version 1. Both programs check it whenever
// they open a store, so a program older or newer than the server says which
// of the two to update instead of failing on a table it cannot find.
//
//   1  the stores as first made (no version table)
//   2  the version table
//   3  the stock store LAGER.MDB (tables LAGER and BEWEGUNG) beside the notes

#include "store/server_address.h"

#include <string>
#include <vector>

namespace quintar::store {

class PgSession;

inline constexpr int ServerSchemaVersion = 3;

// The version of the store on the server: 0 when the store is missing, 1 when
// it has no version table.
int StoreSchemaVersion(PgSession& session, const std::string& storeName);

// Throws StoreError (kind Other) saying what to update when the store is
// there in another version than this program's; nothing when it is missing.
void CheckStoreSchemaVersion(PgSession& session, const std::string& storeName);

// The message for a store found in `version`.
std::string SchemaVersionMessage(const ServerAddress& server, const std::string& storeName, int version);

// The statements that record this program's version in a store's schema
// (`quotedSchema` as SQL), run in the caller's transaction.
std::vector<std::string> WriteSchemaVersionStatements(const std::string& quotedSchema);

// Brings an existing store of an older version up to this program's, in one
// transaction under the lock that making a store takes. Returns the version
// found (0: missing, nothing done); throws StoreError for a newer store.
// (Made beside CreateServerDatabaseIfMissing, in server_store.cpp.)
int UpgradeServerStore(const ServerAddress& server, const std::string& storeName);

} // namespace quintar::store
