#pragma once

// The fields an import fills, with the characters each takes from its cell.

#include <cstddef>
#include <string>
#include <vector>

namespace quintar::maintenance {

enum class ListKind { KeyBlanks, Vehicles };

struct ColumnRule {
    std::string name; // source column and target field
    std::size_t characters; // taken from the cell
    bool isYear = false;
};

// The twenty supplier fields in supplier order, 20 characters each.
std::vector<ColumnRule> KeyBlankColumns();
// MARKE ... FZ_TYP; the years take four characters and keep their last two.
std::vector<ColumnRule> VehicleColumns();
std::vector<ColumnRule> ColumnsOf(ListKind kind);

// The table holds two-character years: 1998 becomes 98, and so does a
// mistyped 998; one or two characters stay as they are.
void MakeTwoCharacterYear(std::string& year);

} // namespace quintar::maintenance
