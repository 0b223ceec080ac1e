/*
 * Writes rows of text into a new single-sheet XLSX workbook through libxlsxwriter. The constructor
 * creates the workbook and its sheet, writeRow adds one row per call at the next row index, and
 * close writes the file; a writer destroyed before close frees the workbook without writing it.
 */
#include "sheets/xlsx_writer.h"

#include "sheets/sheet_error.h"

#include <xlsxwriter.h>

namespace quintar::sheets {

XlsxWriter::XlsxWriter(const std::string& path, const std::string& sheetName)
{
    lxw_workbook_options options {};
    // In constant-memory mode libxlsxwriter flushes each row once a later one begins, so rows must
    // come in ascending order, which writeRow keeps by only ever advancing row_.
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &options);
    if (!workbook_)
        throw SheetError("Arbeitsmappe kann nicht angelegt werden");
    sheet_ = workbook_add_worksheet(workbook_, sheetName.c_str());
    if (!sheet_)
        throw SheetError("Tabellenblatt kann nicht angelegt werden");
}

XlsxWriter::~XlsxWriter()
{
    // Not closed: the file is left unwritten.
    if (workbook_)
        lxw_workbook_free(workbook_);
}

void XlsxWriter::writeRow(const std::vector<std::string>& cells)
{
    if (row_ >= LXW_ROW_MAX)
        throw SheetError("mehr Zeilen, als ein Tabellenblatt fasst");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // Empty cells are not written at all and stay blank in the sheet.
        if (cells[c].empty())
            continue;
        const lxw_error error = worksheet_write_string(sheet_, row_, lxw_col_t(c), cells[c].c_str(), nullptr);
        if (error != LXW_NO_ERROR)
            throw SheetError(std::string("Zelle nicht geschrieben: ") + lxw_strerror(error));
    }
    // row_ advances for empty rows too, so they remain as blank rows.
    ++row_;
}

void XlsxWriter::close()
{
    lxw_workbook* workbook = workbook_;
    // Cleared before closing, so the destructor does not free the workbook again, whether
    // workbook_close succeeds or this throws.
    workbook_ = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        throw SheetError(std::string("Arbeitsmappe nicht geschrieben: ") + lxw_strerror(error));
}

} // namespace quintar::sheets
