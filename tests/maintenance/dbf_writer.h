#pragma once

// Writes dBASE fixtures with shapelib's writer, so the tests check our
// reader against an implementation that is not ours.

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quintar::test {

using DbfRow = std::vector<std::optional<std::string>>; // bytes as written; nullopt = Null

struct DbfTable {
    int languageDriver = 0x03; // the code page byte; 0 leaves it unset
    std::vector<std::string> columns;
    std::vector<int> widths; // per column; 20 when missing
    std::vector<DbfRow> rows;
    std::set<int> deletedRows; // 0-based
};

void WriteDbf(const std::string& path, const DbfTable& table);

// A key-blank table with the twenty supplier columns (in supplier order) and
// the given rows; `cells` maps column names to values, the others are Null.
DbfTable KeyBlankDbf(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows);

// Text from UTF-8 to a code page ("CP437", "CP850", "WINDOWS-1252").
std::string Encode(const std::string& utf8, const char* codePage);

} // namespace quintar::test
