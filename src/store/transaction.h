#pragma once

#include "store/backend.h"
#include "store/store.h"

namespace quintar::store {

// An explicit transaction on `database` for as long as it lives: Commit()
// ends it; any other way out (an exception included) rolls it back.
class Transaction {
public:
    enum class Inserts { OneByOne, Batched }; // Batched: StoreBackend::BatchInserts
    explicit Transaction(Database& database, Inserts inserts = Inserts::OneByOne)
        : database_(database)
    {
        database_.BeginTrans();
        if (inserts == Inserts::Batched)
            database_.Backend().BatchInserts();
    }
    ~Transaction()
    {
        if (open_) {
            try {
                database_.Rollback();
            } catch (...) {
                // The transaction ends with the connection anyway.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A commit that fails leaves the transaction to be rolled back.
    void Commit()
    {
        database_.CommitTrans();
        open_ = false;
    }

private:
    Database& database_;
    bool open_ = true;
};

} // namespace quintar::store
