#pragma once

// Table definitions as every engine checks them: names that match without
// regard to case, index field lists, and what a new table or index may be.

#include "store/store.h"

#include <string>
#include <vector>

namespace quintar::store {

// Names match without regard to case (Windows-1252 letters).
std::string Fold(const std::string& name);
// "MARKE; +TYP" -> {"MARKE", "TYP"}
std::vector<std::string> SplitFieldList(const std::string& fields);
// The positions of an index's fields in `def` (-1 for a field it lacks).
std::vector<int> IndexFields(const TableDef& def, const Index& index);

// Both throw StoreError unless the table or index may be made as given; a
// name taken already is the engine's to check for tables.
void CheckNewTable(const TableDef& def);
void CheckNewIndex(const TableDef& def, const Index& index);

} // namespace quintar::store
