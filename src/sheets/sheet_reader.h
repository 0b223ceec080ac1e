#pragma once

// A price list read row by row, whatever its format: CSV, XLSX or ODS. Cells
// come as UTF-8 text, as the sheet shows them: numbers without a trailing
// ".0", text with its leading zeros, formulas by their last computed values,
// dates as YYYY-MM-DD.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quintar::sheets {

enum class SheetFormat { Csv, Xlsx, Ods, Dbase };

// "CSV", "XLSX", "ODS" or "dBASE", as reports name a list's kind.
const char* FormatName(SheetFormat format);

// What a reader met that the preview should mention. Filled while reading.
struct SheetNotes {
    std::int64_t hiddenRows = 0; // read like any other row
    std::vector<std::int64_t> hiddenLines; // the first few
    std::int64_t mergedAreas = 0; // only the first cell of each holds the value
    std::int64_t dateCells = 0; // read as YYYY-MM-DD
};

class SheetReader {
public:
    virtual ~SheetReader() = default;
    // The next row that holds anything into `cells` (UTF-8); false at the
    // end. Throws SheetError.
    virtual bool next(std::vector<std::string>& cells) = 0;
    // Line of a CSV file, row of a sheet (from 1) of the row last read.
    virtual std::int64_t line() const = 0;
    virtual const SheetNotes& notes() const { return notes_; }
    // How far the reading has come, for a progress bar: bytes of the file
    // (or of the unpacked sheet) read so far, of all there are.
    virtual std::int64_t bytesRead() const = 0;
    virtual std::int64_t bytesTotal() const = 0;

protected:
    SheetNotes notes_;
};

// The format of the file by its content: a zip holding a workbook (XLSX) or an
// OpenDocument spreadsheet (ODS), a dBASE table, else CSV. Throws SheetError
// for a file that cannot be read or a zip that is neither.
SheetFormat DetectSheetFormat(const std::string& path);

// A reader for a CSV, XLSX or ODS file (not for dBASE): the sheet named
// `sheetName`, or the first. Throws SheetError.
std::unique_ptr<SheetReader> OpenSheet(const std::string& path, const std::string& sheetName = {});

// "1.0" → "1", "2.50" stays as written but "3E2" → "300": a number cell as a
// user reads it, for integral values; other numbers as the file wrote them.
std::string PlainNumber(const std::string& written);

// A spreadsheet date serial as YYYY-MM-DD (`from1904`: the 1904 date system).
std::string DateFromSerial(double serial, bool from1904);

} // namespace quintar::sheets
