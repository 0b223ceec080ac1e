#pragma once

// Rows added on a server while a transaction batches its inserts (an
// import's batch): kept per table and sent as one INSERT per table before
// the connection's next statement, so a table's count trigger and its
// notification run once for them instead of once for each row. Each row's
// identity is drawn from its table's identity sequence beforehand, in
// blocks, so the cursor and the number index have it at once.

#include "store/backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quintar::store {

class PgSession;

class PendingInserts {
public:
    // Keeps the row for `table` (quoted with its schema); returns its identity.
    // Throws StoreError (naming `where`) when no identity can be drawn.
    std::int64_t Add(PgSession& session, const std::string& table, const Values& values, const std::string& where);
    bool Empty() const { return tables_.empty(); }
    // Sends the rows kept, and forgets them whether they were taken or not;
    // throws StoreError when the server refuses them.
    void Flush(PgSession& session, const std::string& where);
    // Forgets the rows and the identities drawn (the transaction ended).
    void Clear();

private:
    struct TableRows {
        std::string table;
        std::size_t fieldCount = 0;
        std::int64_t rows = 0;
        std::string ids; // elements of a binary bigint[]
        std::vector<std::string> columns; // elements of a binary bytea[] each
        std::vector<bool> hasNull;
    };
    struct IdBlock {
        std::string table;
        std::vector<std::int64_t> free; // drawn and not yet given, last first
        std::int64_t next = 64; // the size of the next block drawn
    };
    std::int64_t NextId(PgSession& session, const std::string& table, const std::string& where);

    std::vector<TableRows> tables_;
    std::vector<IdBlock> ids_;
};

} // namespace quintar::store
