/*
 * Copies the undeleted rows of a dBASE file into a store table, one new target row per source row,
 * with fields chosen by column rules. ImportTable binds each rule to a source column and a target
 * field before any row is read. Then, for each row, it cuts, shortens years, scrambles and stores
 * the cells, while Batch groups the updates into transactions when BatchCommits are given. Every
 * failure leaves as an ImportError carrying the rows committed before it.
 */
#include "maintenance/import_engine.h"

#include "maintenance/dbase_reader.h"
#include "maintenance/file_names.h"
#include "maintenance/import_batch.h"
#include "maintenance/import_columns.h"
#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "store/catalogue_schema.h"
#include "store/store.h"
#include "store/transaction.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <optional>
#include <vector>

namespace quintar::maintenance {

namespace {

// source is the dBASE column position and target the field index in the target table, both
// resolved once before the rows.
struct BoundColumn {
    ColumnRule rule;
    int source = -1;
    int target = -1;
};

// The stored form of `text`, made in place; a fault is shown once per text.
void ScrambleInPlaceForStore(std::string& text)
{
    bool codeBelowOne = false;
    ScrambleInPlace(text, &codeBelowOne);
    if (codeBelowOne)
        Dialogs().message("Fehler beim Verschl\xFC"
                          "sseln!");
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
ImportResult ImportTable(const std::string& dbfPath, store::Table& target, const std::vector<ColumnRule>& rules,
    const ProgressCallback& progress, const BatchCommits* commits, const CancelCheck& cancelled)
{
    const std::string title = FileTitle1252(dbfPath);
    std::optional<DbaseReader> reader;
    std::vector<BoundColumn> columns;
    // A missing target field or source column fails the whole file as row 0, before any row is
    // added.
    try {
        reader.emplace(dbfPath);
        for (const ColumnRule& rule : rules) {
            const int field = target.Definition().FieldIndex(rule.name);
            if (field < 0)
                throw ImportError(title, 0, "Die Zieltabelle " + target.Name() + " hat kein Feld " + rule.name + ".");
            columns.push_back({ rule, reader->requireColumn(rule.name), field });
        }
    } catch (const DbaseError& e) {
        throw ImportError(title, 0, e.problem());
    }

    ImportResult result;
    result.sourceRows = reader->rowCount();
    Batch batch(commits);
    // The failure, with the rows committed before it.
    const auto failed = [&](std::int64_t row, const std::string& reason) {
        ImportError error(title, row, reason);
        error.setRowsCommitted(batch.committed(result.rowsStored));
        return error;
    };
    std::string cell;
    for (;;) {
        try {
            if (!reader->next())
                break;
        } catch (const DbaseError& e) {
            // Keeps the open batch, whose rows all precede the unreadable one; that row is
            // rowsRead()+1 because next() counts a row only once read.
            batch.commitWhatIsGood();
            throw failed(reader->rowsRead() + 1, e.problem());
        }
        try {
            batch.beforeRow();
            target.AddNew();
            for (const BoundColumn& column : columns) {
                // A Null cell becomes NoValue; a longer cell is cut to the rule's width, so a
                // 25-character supplier cell keeps its first 20.
                if (!reader->value(column.source, cell))
                    cell = NoValue;
                else if (cell.size() > column.rule.characters)
                    cell.resize(column.rule.characters);
                if (column.rule.isYear)
                    MakeTwoCharacterYear(cell);
                ScrambleInPlaceForStore(cell);
                // cell is moved out here; the next value() call assigns or clears it before any
                // read.
                target.SetValue(column.target, std::move(cell));
            }
            target.Update();
            batch.afterRow();
        } catch (const std::exception& e) {
            // Drops the half-made row first, then commits the batch's earlier rows; the row
            // reported is the one being stored.
            CancelRow(target);
            batch.commitWhatIsGood();
            throw failed(reader->rowsRead(), e.what());
        }
        ++result.rowsStored;
        if (progress)
            progress(reader->rowsRead(), reader->rowCount());
        if (StopRequested() || (cancelled && cancelled())) {
            // True only when unread rows remain, so a stop after the last row counts as a finished
            // import.
            result.stopped = reader->rowsRead() < reader->rowCount();
            break;
        }
    }
    try {
        // Commits the last open batch; without batches nothing is open and this does nothing.
        batch.commit();
    } catch (const std::exception& e) {
        throw failed(reader->rowsRead(), e.what());
    }
    return result;
}

} // namespace

std::vector<ColumnRule> KeyBlankColumns()
{
    std::vector<ColumnRule> columns;
    for (const Supplier& supplier : Suppliers())
        columns.push_back({ supplier.fieldCode, 20 });
    return columns;
}

std::vector<ColumnRule> VehicleColumns()
{
    return { { "MARKE", 30 }, { "BJ_VON", 4, true }, { "BJ_BIS", 4, true }, { "TYP", 30 }, { "ZUENDUNG", 20 },
        { "TUER_LENK", 20 }, { "KOFFER_SIT", 20 }, { "TANK", 20 }, { "HAND_HELM", 20 }, { "FZ_TYP", 10 } };
}

std::vector<ColumnRule> ColumnsOf(ListKind kind)
{
    return kind == ListKind::KeyBlanks ? KeyBlankColumns() : VehicleColumns();
}

void MakeTwoCharacterYear(std::string& year)
{
    // Two characters or fewer stay untouched, so NoValue's two blanks survive; " 998" trims to
    // "998" and keeps "98".
    if (year.size() <= 2)
        return;
    year = TrimBlanks(year);
    if (year.size() > 2)
        year.erase(0, year.size() - 2);
}

void CancelRow(store::Table& target) noexcept
{
    try {
        // A failure here is swallowed because the caller is already reporting the one that led to
        // it.
        target.CancelUpdate();
    } catch (...) {
    }
}

void Batch::beforeRow()
{
    // A transaction is opened lazily at a batch's first row, restarting its row count and clock.
    if (commits_ && !open_) {
        // On a server the batch's rows go in together, counted once.
        open_.emplace(commits_->database, store::Transaction::Inserts::Batched);
        rows_ = 0;
        started_ = std::chrono::steady_clock::now();
    }
}

void Batch::afterRow()
{
    // With ByTime, rows is the int64 maximum, so only the elapsed interval ends a batch.
    if (open_ && (++rows_ >= commits_->rows || std::chrono::steady_clock::now() - started_ >= commits_->interval))
        commit();
}

void Batch::commit()
{
    if (!open_)
        return;
    try {
        open_->Commit();
    } catch (...) {
        // A failed commit drops the transaction, and its rows are not added to committed_.
        open_.reset();
        throw;
    }
    open_.reset();
    committed_ += rows_;
}

void Batch::commitWhatIsGood() noexcept
{
    try {
        commit();
    } catch (...) {
    }
}

// Row 0 leaves out the row part: "Import aus PREISE.DBF abgebrochen: ...".
ImportError::ImportError(const std::string& fileTitle, std::int64_t row, const std::string& reason)
    : std::runtime_error("Import aus " + fileTitle + (row > 0 ? ", Zeile " + std::to_string(row) : std::string())
        + " abgebrochen: " + reason)
    , fileTitle_(fileTitle)
    , row_(row)
    , reason_(reason)
{
}

std::string StoppedImportNote(const ImportResult& result)
{
    return std::to_string(result.rowsStored) + " von " + std::to_string(result.sourceRows) + " Zeilen gespeichert";
}

std::string ScrambleForStore(const std::string& text)
{
    std::string stored = text;
    ScrambleInPlaceForStore(stored);
    return stored;
}

ImportResult ImportKeyBlanks(const std::string& dbfPath, store::Table& target, const ProgressCallback& progress,
    const BatchCommits* batches, const CancelCheck& cancelled)
{
    return ImportTable(dbfPath, target, KeyBlankColumns(), progress, batches, cancelled);
}

ImportResult ImportVehicles(const std::string& dbfPath, store::Table& target, const ProgressCallback& progress,
    const BatchCommits* batches, const CancelCheck& cancelled)
{
    return ImportTable(dbfPath, target, VehicleColumns(), progress, batches, cancelled);
}

} // namespace quintar::maintenance
