#pragma once

// Walking the key-blank cursor for the page display and the searches. The
// cursor's current row is the page start between operations.

#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace quintar {

inline constexpr int PageSize = 17;
// Seek ">" with this reaches the first blank that has a number in the
// current index: blanks without one hold spaces and sort before it.
inline constexpr const char* NoNumber = "                    ";

// One page row: the blank's plain numbers for the master and the target.
struct PageRow {
    std::string master;
    std::string target;
};

// Up to `rows` rows from the current row on, in index order; the cursor
// ends back on the current row. A field that cannot be read shows as an
// empty entry so that the two columns stay in step.
std::vector<PageRow> ReadKeyBlankPage(store::Table& keyBlanks, int masterField, int targetField,
                                      int rows = PageSize);

// Up to `count` rows forward; at the end, the last row.
void StepForward(store::Table& keyBlanks, int count);
// Up to `count` rows back; at the start, the first row.
void StepBack(store::Table& keyBlanks, int count);

// The first blank with a number in the current index; false (and the cursor
// undefined) when no blank has one.
bool SeekFirstNumbered(store::Table& keyBlanks);

// The search text of a search box: trimmed of blanks and upper-cased.
std::string NormalisedSearchText(const std::string& text);

// One continue of the general search: tries the suppliers `from` ... 19 in
// turn, each with its own index, for a blank whose number is exactly `text`.
// Returns the supplier of the first hit with the cursor on that blank and the
// index of that supplier current; nothing when no supplier has the number
// (the index is then the last one tried and the cursor undefined).
std::optional<int> FindInSuppliers(store::Table& keyBlanks, const std::string& text, int from);

} // namespace quintar
