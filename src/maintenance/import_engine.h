#pragma once

// The imports of the maintenance mode: key blanks and vehicles from dBASE
// files (profile pictures: picture_store.h). Each source row becomes one new
// row of the target, committed by itself (or in batches, see BatchCommits),
// so a failure keeps every row of the last commit before it.
// The target cursor's current row is never moved.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace quintar::store {
class Database;
class Table;
} // namespace quintar::store

namespace quintar::maintenance {

// An import that stopped; every failure of an import comes out as one. The
// message (Windows-1252, German like every maintenance message) names the
// file, the row when there is one, and why.
class ImportError : public std::runtime_error {
public:
    ImportError(const std::string& fileTitle, std::int64_t row, const std::string& reason);
    const std::string& fileTitle() const { return fileTitle_; }
    // Row of the dBASE file (counting from 1, deleted rows included), or 0
    // when the failure is about the whole file.
    std::int64_t row() const { return row_; }
    const std::string& reason() const { return reason_; }
    // Rows of the import committed before it stopped, as the import counted
    // them (never asked of a store that may be gone).
    std::int64_t rowsCommitted() const { return rowsCommitted_; }
    void setRowsCommitted(std::int64_t rows) { rowsCommitted_ = rows; }

private:
    std::string fileTitle_;
    std::int64_t row_;
    std::string reason_;
    std::int64_t rowsCommitted_ = 0;
};

struct ImportResult {
    std::int64_t rowsStored = 0; // new rows of the target
    std::int64_t sourceRows = 0; // rows (files) of the source, deleted dBASE rows included
    bool stopped = false; // ended early: a stop request (the program is ending) or a cancel
    std::vector<ImportError> skipped; // files a picture import left out (BadPictureFile::Skip)
};

// "n von m Zeilen gespeichert": what an import stopped by a stop request
// writes to standard error.
std::string StoppedImportNote(const ImportResult& result);

// ScrambleText for a text about to be stored; a character whose code falls
// below 1 is reported with one "Fehler beim Verschlüsseln!" box for the text,
// and the text is stored all the same.
std::string ScrambleForStore(const std::string& text);

// Called after each stored row: source rows (files) done so far, deleted
// dBASE rows included, and the source's total, so done reaches total. After
// each row an import also looks for a stop request (platform/stop_request.h)
// and, when there is one, returns with `stopped` set.
using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;

// Asked after each stored row (after the progress): true ends the import
// there, as a stop request does, with what it stored committed.
using CancelCheck = std::function<bool()>;

// Rows committed together on the target's store: a batch ends after `rows`
// rows or once `interval` has passed, whichever comes first. A failing row
// ends its batch with the rows before it committed; a kill loses at most the
// open batch, so the target keeps a prefix of the source.
struct BatchCommits {
    store::Database& database; // the target table's store
    std::int64_t rows = 1000;
    std::chrono::milliseconds interval { 100 };

    // By time alone, as the windows import: the title still counts each row,
    // and a kill loses at most the last `interval` of work.
    static BatchCommits ByTime(
        store::Database& database, std::chrono::milliseconds interval = std::chrono::milliseconds(150))
    {
        return { database, std::numeric_limits<std::int64_t>::max(), interval };
    }
};

// The twenty supplier columns, each cut to 20 characters; Null as two blanks.
ImportResult ImportKeyBlanks(const std::string& dbfPath, store::Table& target, const ProgressCallback& progress = {},
    const BatchCommits* batches = nullptr, const CancelCheck& cancelled = {});

// The ten vehicle columns, each cut to its width. A year of three or four
// characters keeps its last two (1998 → 98); shorter years stay as they are.
ImportResult ImportVehicles(const std::string& dbfPath, store::Table& target, const ProgressCallback& progress = {},
    const BatchCommits* batches = nullptr, const CancelCheck& cancelled = {});

} // namespace quintar::maintenance
