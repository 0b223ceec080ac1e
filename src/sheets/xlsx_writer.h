#pragma once

// Writes one sheet of an XLSX workbook row by row through libxlsxwriter, in
// its constant-memory mode, every cell as text (so numbers keep their
// leading zeros and read back as written).

#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

namespace quintar::sheets {

class XlsxWriter {
public:
    // Starts the workbook at `path` (libxlsxwriter writes to a path only);
    // throws SheetError.
    XlsxWriter(const std::string& path, const std::string& sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // The next row, UTF-8 cells; empty cells are left out.
    void writeRow(const std::vector<std::string>& cells);
    // Writes the file; throws SheetError.
    void close();

private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    unsigned row_ = 0;
};

} // namespace quintar::sheets
