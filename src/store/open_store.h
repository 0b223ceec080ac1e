#pragma once

// A store as the program keeps it open: the database, one shared cursor on
// its catalogue table, and that table's definition.

#include "store/store.h"

#include <memory>

namespace quintar::store {

struct OpenStore {
    std::unique_ptr<Database> database;
    std::unique_ptr<Table> table; // the shared cursor
    TableDef definition; // the table's definition; its Fields are the field list
    bool isOpen() const { return database && table; }
};

} // namespace quintar::store
