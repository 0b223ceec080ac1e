#pragma once

// Price lists as spreadsheets (CSV, XLSX, ODS) into the key-blank or the
// vehicle table. The heading row says which column fills which field
// (column_mapping.h); each row after it is stored as the dBASE import stores
// it, with the same batched commits, progress and stop requests
// (import_engine.h), or, with `update`, merged into the row it matches.
// A dry run reads everything, looks everything up and writes nothing.

#include "maintenance/column_mapping.h"
#include "maintenance/import_engine.h"
#include "sheets/sheet_reader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quintar::maintenance {

struct SheetImportOptions {
    ListKind kind = ListKind::KeyBlanks;
    std::string sheetName; // "": the first sheet
    std::vector<ColumnOverride> overrides; // "HEADING=CODE"
    bool dryRun = false;
    // Merge rows into those they match instead of appending: key blanks by
    // their number in `keyCode` ("": the first mapped supplier in supplier
    // order), vehicles by make, type and years.
    bool update = false;
    std::string keyCode;
    bool overwrite = false; // numbers that differ are replaced, not kept
    // The notes table (NOTIZ), when there is one: a note on a number that
    // overwrite replaces follows its blank to the new number.
    store::Table* notes = nullptr;
    // The field of each column of the heading row (ColumnMapping's values)
    // as the window's preview set them, in place of the headings' matching;
    // empty: matched by the headings.
    std::vector<int> columnFields;
    // A dry run as if the table were empty: the demo goes before the list.
    bool asIfEmpty = false;
    // Rows of the list kept in the report as they will be stored.
    std::size_t sampleRows = 0;
};

// Why a row was left out, or what it met.
enum class RowIssue {
    NotWindows1252, // a cell holds a character the stores cannot
    TooLong, // a cell is longer than its field
    NothingMapped, // no mapped cell holds anything
    KeyTwiceInStore, // its key matches more than one stored row: no guess
    KeyTwiceInList, // its key came earlier in the list
    Conflict, // a stored number differs (kept, or replaced with overwrite); the row is not skipped
    Count
};

struct IssueTally {
    std::int64_t rows = 0;
    std::vector<std::int64_t> firstLines; // up to five
};

// A row of the list as it will be stored: its line and the plain stored
// text of each field (ColumnsOf order), "" for none.
struct SampleRow {
    std::int64_t line = 0;
    std::vector<std::string> values;
};

struct SheetImportReport {
    sheets::SheetFormat format = sheets::SheetFormat::Csv;
    ColumnMapping mapping;
    std::int64_t headingLine = 0;
    std::string keyField; // the field updates match by (key blanks)
    std::int64_t rowsRead = 0; // after the heading
    std::int64_t added = 0;
    std::int64_t updated = 0;
    std::int64_t unchanged = 0;
    std::int64_t skipped = 0;
    std::int64_t notesMoved = 0; // notes that followed their blank to a new number
    std::array<IssueTally, std::size_t(RowIssue::Count)> issues;
    sheets::SheetNotes notes;
    std::vector<SampleRow> sample; // the first rows to be stored (sampleRows)
    bool stopped = false;
    std::int64_t rowsCommitted = 0; // added and updated rows that are in the store

    const IssueTally& issue(RowIssue which) const { return issues[std::size_t(which)]; }
};

// Whether `path` goes to the dBASE import: a name ending in ".DBF" (any
// case) or a dBASE table by its content. Any other file is a list read with
// its headings.
bool IsDbaseFile(const std::string& path);

// Reads the list at `path` (CSV, XLSX or ODS, told by content) into `target`,
// a cursor on the key-blank or vehicle table of `database`, whose current
// row is never moved. Throws ImportError when the file cannot be read, no
// column is mapped, or the store fails, with the rows committed before it;
// a stop request or `cancelled` ends it after the row in hand. `progress`
// follows every row read after the heading, skipped ones included, with the
// bytes of the file (or of the unpacked sheet) read so far of all.
SheetImportReport ImportSheet(const std::string& path, store::Database& database, store::Table& target,
    const SheetImportOptions& options, const ProgressCallback& progress = {}, const BatchCommits* batches = nullptr,
    const CancelCheck& cancelled = {});

} // namespace quintar::maintenance
