#pragma once

// The SQLite handle of a store on the SQLite engine, for benchmarks and
// integrity checks that talk to SQLite directly. Nothing in the program
// needs it.

#include "store/store.h"

struct sqlite3;

namespace quintar::store {

// Throws StoreError when the store is on another engine.
sqlite3* SqliteHandle(const Database& db);

} // namespace quintar::store
