#pragma once

// Which column of a price list fills which field: the heading row's cells
// matched to the fields' names, the suppliers' display names and menu
// captions (key blanks), or the vehicle window's headings and lock names in
// its five languages (vehicles). Case, blanks, punctuation and umlauts do not
// matter ("B\xF6rkey", "BOERKEY", "borkey" are one).

#include "maintenance/import_columns.h"

#include <string>
#include <utility>
#include <vector>

namespace quintar::maintenance {

// "HEADING=CODE" from the command line, UTF-8.
using ColumnOverride = std::pair<std::string, std::string>;

struct ColumnMapping {
    static constexpr int Unmapped = -1;
    static constexpr int PictureName = -2; // known, but pictures follow the Errebi number

    std::vector<std::string> headings; // of the heading row, UTF-8
    std::vector<int> fieldOfColumn; // a rule of the list kind, or one of the values above
    // Headings that fill no field, UTF-8, in column order.
    std::vector<std::string> unmapped() const;
    // Whether any column fills a field.
    bool any() const;
    // The column filling rule `field`, or -1.
    int columnOf(int field) const;
};

// The folded form headings are compared in: lower case, umlauts as "ae" ...,
// accents dropped, only letters and digits. `plainVowels`: umlauts as plain
// vowels instead ("b\xF6rkey" → "borkey").
std::string FoldHeading(const std::string& utf8, bool plainVowels = false);

// Maps the cells of a heading row for `kind`. Overrides come first; a column
// filled by an override or an earlier column is not mapped again. Throws
// std::invalid_argument (a German Windows-1252 message) for an override whose
// heading is no cell of the row or whose code names no field of the list.
ColumnMapping MapColumns(
    ListKind kind, const std::vector<std::string>& headings, const std::vector<ColumnOverride>& overrides = {});

} // namespace quintar::maintenance
