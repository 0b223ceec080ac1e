#pragma once

// quintar-admin's import of price lists as spreadsheets: the options it
// takes and the report it prints.

#include "maintenance/sheet_import.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quintar::admin {

struct ImportArguments {
    std::string file;
    bool commitPerRow = false;
    bool sheetOptions = false; // any option only a spreadsheet takes
    maintenance::SheetImportOptions options;
};

// The command's arguments; a usage message when they are wrong.
std::optional<std::string> ParseImportArguments(const std::vector<std::string>& arguments, ImportArguments& out);

// The mapping and the counts, in UTF-8.
void PrintSheetReport(
    const maintenance::SheetImportReport& report, const maintenance::SheetImportOptions& options, std::ostream& out);

} // namespace quintar::admin
