/*
 * Reads a spreadsheet price list into the key-blank or vehicle table, with one SheetImporter per
 * call. run first calls prepare: it opens the file and finds each rule's field in the target,
 * finds the heading row and its column mapping, chooses the update key and opens a second cursor
 * for lookups. It then reads row after row, turns the mapped cells into scrambled stored values by
 * rule, and either skips the row with a tallied issue, appends it, or merges it into the one
 * stored row it matches. Every failure goes through fail, which commits what is good and throws
 * ImportError.
 */
#include "maintenance/sheet_import.h"

#include "catalogue/blank_details.h"
#include "maintenance/file_names.h"
#include "maintenance/import_batch.h"
#include "platform/stop_request.h"
#include "sheets/sheet_error.h"
#include "sheets/sheet_text.h"
#include "store/open_store_files.h"
#include "store/store.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace quintar::maintenance {

namespace {

// Rows above the heading row a list may have (a title, a date).
constexpr int HeadingSearchRows = 10;
// How many line numbers each IssueTally keeps; rows beyond these are only counted.
constexpr std::size_t FirstLinesKept = 5;

// The notes table's key field and index.
constexpr const char* NoteKeyField = "BEZEICHNUNG";

// Positions in VehicleColumns() of the fields a vehicle is matched by.
constexpr std::array<int, 4> VehicleKey = { 0, 3, 1, 2 }; // MARKE, TYP, BJ_VON, BJ_BIS

// Leading and trailing blanks go, without a new string per cell.
void TrimInPlace(std::string& text)
{
    // Trailing blanks go first, so an all-blank cell is cleared without a second search. For "  AB
    // " the last non-blank is at 3, so erasing from 4 leaves "  AB", and erasing the two leading
    // blanks leaves "AB". Only spaces are trimmed, not tabs.
    const auto last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(' '));
}

// True for an empty or all-space stored text; mergeRow fills such a field without counting a
// conflict.
bool IsBlank(const std::string& stored)
{
    return stored.find_first_not_of(' ') == std::string::npos;
}

// Lives for one file. keysSeen_, cells_, values_ and text_ carry over from row to row; the last
// three are reused so that each row does not allocate anew.
class SheetImporter {
public:
    SheetImporter(const std::string& path, store::Database& database, store::Table& target,
        const SheetImportOptions& options, const BatchCommits* batches)
        : path_(path)
        , title_(FileTitle1252(path))
        , database_(database)
        , target_(target)
        , options_(options)
        , rules_(ColumnsOf(options.kind))
        , batch_(options.dryRun ? nullptr : batches)
    {
    }

    SheetImportReport run(const ProgressCallback& progress, const CancelCheck& cancelled);

private:
    // Never returns: every path throws ImportError.
    [[noreturn]] void fail(std::int64_t line, const std::string& reason);
    void open();
    void findHeading();
    void takeColumnFields();
    void chooseKey();
    std::optional<RowIssue> readValues(const std::vector<std::string>& cells);
    void storeRow();
    std::vector<store::Bookmark> matches();
    std::string listKey() const;
    void mergeRow(store::Bookmark row);
    void moveNote(std::size_t rule, const std::string& before, const std::string& after);
    void tally(RowIssue issue);
    void skip(RowIssue issue);
    void prepare();
    void placeRow();
    void takeRow();
    void keepSample();

    std::string path_;
    std::string title_;
    store::Database& database_;
    store::Table& target_;
    const SheetImportOptions& options_;
    std::vector<ColumnRule> rules_;
    std::vector<int> fieldPositions_; // of each rule in the target
    // Gets no BatchCommits on a dry run, and storeRow and mergeRow return before touching it then.
    Batch batch_;
    std::unique_ptr<sheets::SheetReader> reader_;
    std::unique_ptr<store::Table> lookup_; // for updates: never the caller's cursor
    // The rule that updates of key blanks match by; it is set only by chooseKey, and only with
    // update on the key-blank list.
    int keyRule_ = -1;
    // Keys already met in this list, so a later row with the same key is skipped as
    // KeyTwiceInList.
    std::unordered_set<std::string> keysSeen_;
    std::vector<std::string> cells_;
    std::vector<std::optional<std::string>> values_; // stored forms, by rule; none for an empty cell
    std::string text_;
    SheetImportReport report_;
};

// Good rows are committed before the throw, so the error's count of committed rows includes them.
void SheetImporter::fail(std::int64_t line, const std::string& reason)
{
    batch_.commitWhatIsGood();
    ImportError error(title_, line, reason);
    error.setRowsCommitted(batch_.committed(report_.added + report_.updated));
    throw error;
}

// The check for an open store file has to come before DetectSheetFormat, which already reads the
// file.
void SheetImporter::open()
{
    // Reading a store's file, even once, would cost the store its locks.
    if (store::IsOpenStoreFile(path_))
        fail(0, OpenStoreFileReason);
    try {
        report_.format = sheets::DetectSheetFormat(path_);
        if (report_.format == sheets::SheetFormat::Dbase)
            fail(0, "dBASE-Dateien liest die dBASE-Einfuhr (ohne Spaltenzuordnung)");
        reader_ = sheets::OpenSheet(path_, options_.sheetName);
    } catch (const sheets::SheetError& e) {
        fail(0, e.what());
    }
    // Field positions are taken in rule order, so fieldPositions_[r] always belongs to rules_[r];
    // a missing field stops the import before any row is read.
    for (const ColumnRule& rule : rules_) {
        const int field = target_.Definition().FieldIndex(rule.name);
        if (field < 0)
            fail(0, "Die Zieltabelle " + target_.Name() + " hat kein Feld " + rule.name + ".");
        fieldPositions_.push_back(field);
    }
}

// The first row (of the first few) in which a heading names a field.
void SheetImporter::findHeading()
{
    // This reason stands only when not even one row could be read; otherwise the reason from the
    // last row tried replaces it. Rows read before the heading, such as a title or a date, are
    // consumed and lost.
    std::string why = "die Datei ist leer";
    for (int row = 0; row < HeadingSearchRows && reader_->next(cells_); ++row) {
        try {
            ColumnMapping mapping = MapColumns(options_.kind, cells_, options_.overrides);
            if (mapping.any()) {
                report_.mapping = std::move(mapping);
                report_.headingLine = reader_->line();
                if (!options_.columnFields.empty())
                    takeColumnFields();
                return;
            }
            why = "keine \xDC"
                  "berschrift nennt ein Feld";
        } catch (const std::invalid_argument& e) {
            why = e.what();
        }
    }
    fail(0, "keine Spalte zugeordnet: " + why);
}

// The mapping as the preview set it, column by column.
void SheetImporter::takeColumnFields()
{
    // Every column is cleared first, so columnOf(field) is below zero until a column claims that
    // field. For columnFields {2, 2} column 0 gets rule 2 and column 1 stays unmapped. PictureName
    // may be given to several columns. Columns with no entry in columnFields stay unmapped.
    std::vector<int>& fields = report_.mapping.fieldOfColumn;
    std::fill(fields.begin(), fields.end(), ColumnMapping::Unmapped);
    for (std::size_t c = 0; c < fields.size() && c < options_.columnFields.size(); ++c) {
        const int field = options_.columnFields[c];
        const bool known = field == ColumnMapping::PictureName || (field >= 0 && std::size_t(field) < rules_.size());
        // A field is filled by one column, the first that names it.
        if (known && (field < 0 || report_.mapping.columnOf(field) < 0))
            fields[c] = field;
    }
    if (!report_.mapping.any())
        fail(0, "keine Spalte zugeordnet");
}

void SheetImporter::chooseKey()
{
    // Vehicles match by VehicleKey, so they need no key rule. A key given by code must name a rule
    // and also have a column; without a code, the first rule in rule order that has a column is
    // taken.
    if (!options_.update || options_.kind != ListKind::KeyBlanks)
        return;
    if (!options_.keyCode.empty()) {
        for (std::size_t r = 0; r < rules_.size(); ++r)
            if (rules_[r].name == UpperCase1252(PathText(options_.keyCode)))
                keyRule_ = int(r);
        if (keyRule_ < 0)
            fail(0, "kein Anbieter " + PathText(options_.keyCode));
        if (report_.mapping.columnOf(keyRule_) < 0)
            fail(0, "keine Spalte f\xFCr den Schl\xFCssel " + rules_[std::size_t(keyRule_)].name);
    } else {
        for (std::size_t r = 0; r < rules_.size() && keyRule_ < 0; ++r)
            if (report_.mapping.columnOf(int(r)) >= 0)
                keyRule_ = int(r);
    }
    report_.keyField = rules_[std::size_t(keyRule_)].name;
}

std::optional<RowIssue> SheetImporter::readValues(const std::vector<std::string>& cells)
{
    // A row ends at its first bad cell with that cell's issue. Empty cells, and cells that hold
    // only blanks, stay nullopt. The length is checked on the trimmed Windows-1252 text, before a
    // year is shortened and before scrambling.
    values_.assign(rules_.size(), std::nullopt);
    bool any = false;
    for (std::size_t c = 0; c < cells.size() && c < report_.mapping.fieldOfColumn.size(); ++c) {
        const int rule = report_.mapping.fieldOfColumn[c];
        if (rule < 0)
            continue;
        if (!sheets::Windows1252FromUtf8(cells[c], text_))
            return RowIssue::NotWindows1252;
        TrimInPlace(text_);
        if (text_.empty())
            continue;
        const ColumnRule& columnRule = rules_[std::size_t(rule)];
        if (text_.size() > columnRule.characters)
            return RowIssue::TooLong;
        if (columnRule.isYear)
            MakeTwoCharacterYear(text_);
        values_[std::size_t(rule)] = ScrambleForStore(text_);
        any = true;
    }
    if (!any)
        return RowIssue::NothingMapped;
    return std::nullopt;
}

void SheetImporter::tally(RowIssue issue)
{
    // Every row is counted, but only the first FirstLinesKept line numbers are kept.
    IssueTally& tally = report_.issues[std::size_t(issue)];
    ++tally.rows;
    if (tally.firstLines.size() < FirstLinesKept)
        tally.firstLines.push_back(reader_->line());
}

// The row as a new row of the target.
void SheetImporter::storeRow()
{
    // A dry run counts the row as added too, so its report gives the same numbers as a real run.
    ++report_.added;
    if (options_.dryRun)
        return;
    batch_.beforeRow();
    target_.AddNew();
    for (std::size_t r = 0; r < rules_.size(); ++r)
        target_.SetValue(fieldPositions_[r], values_[r] ? *values_[r] : std::string(NoValue));
    target_.Update();
    batch_.afterRow();
}

// What identifies the row in the list: its key number, or make, type and
// years; "" when it has none.
std::string SheetImporter::listKey() const
{
    // An empty key-blank key makes placeRow append the row without matching it. A vehicle key
    // joins the four stored forms with '\n', using NoValue for an empty one, so it is never empty.
    if (options_.kind == ListKind::KeyBlanks)
        return values_[std::size_t(keyRule_)].value_or(std::string());
    std::string key;
    for (const int rule : VehicleKey)
        key += values_[std::size_t(rule)].value_or(std::string(NoValue)) + '\n';
    return key;
}

// Stored rows with the row's key, at most two (two are already too many).
std::vector<store::Bookmark> SheetImporter::matches()
{
    // With asIfEmpty no stored row matches, so every row counts as new.
    std::vector<store::Bookmark> found;
    if (options_.asIfEmpty)
        return found;
    const int first = options_.kind == ListKind::KeyBlanks ? keyRule_ : VehicleKey[0];
    const std::string key = values_[std::size_t(first)].value_or(std::string(NoValue));
    // Seeks on the first key field through the index set in prepare, then walks on while that
    // field still equals the key. Vehicles must also agree on all four key fields. The walk stops
    // at two matches.
    lookup_->Seek("=", key);
    if (lookup_->NoMatch())
        return found;
    for (; !lookup_->EOF() && lookup_->Text(fieldPositions_[std::size_t(first)]) == key && found.size() < 2;
         lookup_->MoveNext()) {
        bool same = true;
        if (options_.kind == ListKind::Vehicles)
            for (const int rule : VehicleKey)
                same = same
                    && lookup_->Text(fieldPositions_[std::size_t(rule)])
                        == values_[std::size_t(rule)].value_or(std::string(NoValue));
        if (same)
            found.push_back(lookup_->GetBookmark());
    }
    return found;
}

// Fills the stored row's blanks from the list; a number that differs is a
// conflict, replaced only with `overwrite`.
void SheetImporter::mergeRow(store::Bookmark row)
{
    // For each rule with a value: an equal stored value is left alone, a blank stored value is
    // filled, and any other stored value is a conflict, replaced only with overwrite. For example,
    // stored "A", list "B" and no overwrite: a conflict, nothing changes, and the row counts as
    // unchanged.
    lookup_->SetBookmark(row);
    std::vector<std::size_t> changed;
    bool conflict = false;
    for (std::size_t r = 0; r < rules_.size(); ++r) {
        if (!values_[r])
            continue;
        const std::string stored = lookup_->Text(fieldPositions_[r]);
        if (stored == *values_[r])
            continue;
        if (!IsBlank(stored)) {
            conflict = true;
            if (!options_.overwrite)
                continue;
        }
        changed.push_back(r);
    }
    if (conflict)
        tally(RowIssue::Conflict);
    if (changed.empty()) {
        ++report_.unchanged;
        return;
    }
    ++report_.updated;
    if (options_.dryRun)
        return;
    // The old texts are read before Edit, so that moveNote gets the numbers being replaced; only
    // non-blank ones have a note to move.
    std::vector<std::string> before;
    before.reserve(changed.size());
    for (const std::size_t r : changed)
        before.push_back(lookup_->Text(fieldPositions_[r]));
    batch_.beforeRow();
    lookup_->Edit();
    for (const std::size_t r : changed)
        lookup_->SetValue(fieldPositions_[r], *values_[r]);
    lookup_->Update();
    batch_.afterRow();
    for (std::size_t i = 0; i < changed.size(); ++i)
        if (!IsBlank(before[i]))
            moveNote(changed[i], before[i], *values_[changed[i]]);
}

// Rekeys the note on a replaced number to the new one, unless the new number
// has a note of its own. The first numbering (ORG) keys no notes.
void SheetImporter::moveNote(std::size_t rule, const std::string& before, const std::string& after)
{
    // The index is set again on every call. When the new number already has a note, both notes
    // stay where they are.
    if (!options_.notes || options_.kind != ListKind::KeyBlanks || rule == 0)
        return;
    const std::string& code = rules_[rule].name;
    const std::string from = NoteKey(code, UnscrambleText(before));
    const std::string to = NoteKey(code, UnscrambleText(after));
    store::Table& notes = *options_.notes;
    notes.SetIndex(NoteKeyField);
    notes.Seek("=", to);
    if (!notes.NoMatch())
        return;
    notes.Seek("=", from);
    if (notes.NoMatch())
        return;
    notes.Edit();
    notes.SetValue(NoteKeyField, to);
    notes.Update();
    ++report_.notesMoved;
}

// A SheetError while the heading is searched for is reported at the reader's line. The lookup runs
// on a cursor of its own, so target_'s current row never moves.
void SheetImporter::prepare()
{
    open();
    try {
        findHeading();
    } catch (const sheets::SheetError& e) {
        fail(reader_->line(), e.what());
    }
    chooseKey();
    if (!options_.update)
        return;
    try {
        lookup_ = database_.OpenTable(target_.Name());
        lookup_->SetIndex(options_.kind == ListKind::KeyBlanks ? rules_[std::size_t(keyRule_)].name : "MARKE");
    } catch (const std::exception& e) {
        fail(0, e.what());
    }
}

void SheetImporter::skip(RowIssue issue)
{
    ++report_.skipped;
    tally(issue);
}

// Appends the row, or with updates merges it into the one stored row it
// matches; two matches, or a key the list had before, skip it.
void SheetImporter::placeRow()
{
    // The key goes into keysSeen_ before the store is searched, so a row later skipped as
    // KeyTwiceInStore still marks its key as seen. A row with an empty key is appended without
    // either check.
    const std::string key = options_.update ? listKey() : std::string();
    if (!key.empty() && !keysSeen_.insert(key).second) {
        skip(RowIssue::KeyTwiceInList);
        return;
    }
    const std::vector<store::Bookmark> found = key.empty() ? std::vector<store::Bookmark>() : matches();
    if (found.size() > 1)
        skip(RowIssue::KeyTwiceInStore);
    else if (found.empty())
        storeRow();
    else
        mergeRow(found.front());
}

// The row just read: skipped, or placed (and kept as a sample).
void SheetImporter::takeRow()
{
    // Comparing skipped before and after placeRow tells whether the row was placed; only placed
    // rows become samples. On an exception both cursors drop their half-written row before fail.
    if (const std::optional<RowIssue> issue = readValues(cells_)) {
        skip(*issue);
        return;
    }
    const std::int64_t skippedBefore = report_.skipped;
    try {
        placeRow();
    } catch (const std::exception& e) {
        CancelRow(target_);
        if (lookup_)
            CancelRow(*lookup_);
        fail(reader_->line(), e.what());
    }
    if (report_.skipped == skippedBefore && report_.sample.size() < options_.sampleRows)
        keepSample();
}

void SheetImporter::keepSample()
{
    // Values follow rule order and are unscrambled to plain text, with "" where the row has none.
    SampleRow row;
    row.line = reader_->line();
    for (const std::optional<std::string>& value : values_)
        row.values.push_back(value ? UnscrambleText(*value) : std::string());
    report_.sample.push_back(std::move(row));
}

SheetImportReport SheetImporter::run(const ProgressCallback& progress, const CancelCheck& cancelled)
{
    prepare();
    for (;;) {
        // A read error belongs to the row after the last one read, hence line() + 1.
        try {
            if (!reader_->next(cells_))
                break;
        } catch (const sheets::SheetError& e) {
            fail(reader_->line() + 1, e.what());
        }
        ++report_.rowsRead;
        takeRow();
        if (progress)
            progress(reader_->bytesRead(), reader_->bytesTotal());
        // The check comes after the row's progress report, so a stop ends the import with the row
        // in hand finished.
        if (StopRequested() || (cancelled && cancelled())) {
            report_.stopped = true;
            break;
        }
    }
    try {
        // The last batch is committed here, and rowsCommitted is counted only after that commit.
        batch_.commit();
    } catch (const std::exception& e) {
        fail(reader_->line(), e.what());
    }
    report_.notes = reader_->notes();
    report_.rowsCommitted = options_.dryRun ? 0 : batch_.committed(report_.added + report_.updated);
    return report_;
}

} // namespace

bool IsDbaseFile(const std::string& path)
{
    // Only a four-character extension equal to ".DBF" in any case counts by name; any other file
    // is judged by its content, and a file that cannot be read counts as no dBASE file.
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() == 4 && UpperCase1252(extension) == ".DBF")
        return true;
    try {
        return sheets::DetectSheetFormat(path) == sheets::SheetFormat::Dbase;
    } catch (const sheets::SheetError&) {
        return false;
    }
}

SheetImportReport ImportSheet(const std::string& path, store::Database& database, store::Table& target,
    const SheetImportOptions& options, const ProgressCallback& progress, const BatchCommits* batches,
    const CancelCheck& cancelled)
{
    // A new importer for each call, so no keys or counts carry over from an earlier file.
    SheetImporter importer(path, database, target, options, batches);
    return importer.run(progress, cancelled);
}

} // namespace quintar::maintenance
