#pragma once

// What a `Table` is: a cursor's position on one table, stepping and seeking
// along the current index through the engine's RowSource. It keeps the rows
// read with the current one (a run) to serve the next steps and bookmarks
// for a moment, the edit buffer of AddNew/Edit, and which fields the queries
// read with each row.

#include "store/backend.h"
#include "store/row_run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quintar::store {

class Cursor {
public:
    Cursor(std::shared_ptr<StoreBackend> store, const TableDef& def);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const TableDef& Definition() const { return def_; }

    void SetIndex(const std::string& name);
    const std::string& IndexName() const { return indexName_; }

    void Seek(SeekOp op, const std::string& key);
    void SeekFirstOf(const std::vector<std::string>& keys);
    bool NoMatch() const { return noMatch_; }

    enum class Move { First, Last, Next, Previous };
    void Step(Move move);
    bool BOF() const { return bof_; }
    bool EOF() const { return eof_; }

    std::int64_t RecordCount() const;
    std::uint64_t OthersChanges() const { return store_->IsOpen() ? store_->OthersChanges() : 0; }

    Bookmark GetBookmark() const;
    void SetBookmark(Bookmark bookmark);

    int FieldPosition(const std::string& name) const;
    std::optional<std::string> Read(int field) const;
    void SetValue(int field, std::optional<std::string>&& value);

    void AddNew();
    void Edit();
    void Update();
    void CancelEdit();
    void Delete();

    // Lets go of the engine's statements; the cursor is closed after.
    void Release();
    void Close();
    bool IsOpen() const { return open_ && store_->IsOpen(); }

private:
    enum class Where { BeforeFirst, OnRow, AfterLast };
    enum class EditMode { None, Adding, Editing };

    void CheckOpen() const;
    [[noreturn]] void Closed() const;
    void LoadDefinition(const TableDef& def) const;
    void ReloadDefinition() const;
    void BuildProjection() const;
    bool FindIndex(const std::string& name) const;
    void CheckPosition(int field) const;
    [[noreturn]] void NoSuchPosition(int field) const;

    std::int64_t CurrentId() const { return rows_.Id(static_cast<std::size_t>(pos_)); }
    void OnRowAt(int slot) const;
    void StampRun() const;
    bool RunRowsFresh() const;
    bool RunFresh() const;
    // The row `rows_` holds alone, or none.
    bool TakeSingleRow(bool found) const;
    // A seek on the current index: `find` fills a row run with the row found.
    template <typename Find> void SeekRow(Find&& find);
    bool ReadEnd(bool first);
    bool StepFrom(bool forward);
    void KeyInto(std::size_t i, std::optional<std::string>& out) const;
    bool HasWhole() const;
    void ReadWhole() const;
    std::optional<std::string> FieldValue(int field) const;
    void RequireCurrentRow() const;
    // Starts the count of steps a new run serves; `byStep`: read by a step query.
    void NewRun(bool byStep) const;
    // Runs a change of a row with the table's row observer told of it in the
    // same transaction; outside one, the change gets one of its own.
    template <typename Change> void Observed(RowObserver* observer, Change&& change);

    std::shared_ptr<StoreBackend> store_;
    std::unique_ptr<RowSource> source_;
    mutable bool open_ = true;

    // The definition as last read; a change of it through the connection is
    // seen at the next call.
    mutable TableDef def_;
    mutable std::uint64_t schemaGeneration_ = 0;
    mutable std::string indexName_; // as the definition spells it; "" for none
    mutable CursorShape shape_;

    // The fields queries read with each row: the keys of the current index
    // and the fields callers read on more than one row of a run (a page's two
    // numbers); any other field is read with the whole row when asked for.
    mutable std::vector<std::vector<int>> projections_; // each one's position is its id
    mutable std::vector<char> wantedFields_;
    mutable std::vector<std::int64_t> lastUnread_; // per field, the last row it was missing on
    mutable std::vector<std::uint8_t> unreadRows_; // per field, rows of this run it was missing on
    mutable RowRun whole_; // every field of one row, when asked for
    mutable std::uint64_t wholeChanges_ = 0;
    mutable std::uint64_t wholeGeneration_ = 0;
    mutable std::chrono::steady_clock::time_point wholeReadAt_;

    // The position. The current row (also a just deleted one, whose keys lead
    // to its neighbours) is rows_[pos_]; the rows beside it were read with it
    // in the current index order and serve steps and bookmarks while fresh.
    mutable Where where_ = Where::BeforeFirst;
    mutable bool bof_ = true;
    mutable bool eof_ = true;
    mutable bool deleted_ = false;
    bool noMatch_ = false;
    mutable RowRun rows_;
    mutable int pos_ = 0;
    mutable bool runUsable_ = false; // a gap-free stretch of the current order
    mutable bool firstKnown_ = false, lastKnown_ = false; // nothing before / after the run
    int batch_ = 0; // rows asked for by the last step query
    mutable bool runByStep_ = false; // the run was read by a step query
    mutable int runSteps_ = 0; // steps the run served without a query
    RowRun spare_; // the next run, read into reused buffers
    Values keys_; // the current row's keys, for the step query
    mutable std::uint64_t runChanges_ = 0, runGeneration_ = 0;
    mutable std::chrono::steady_clock::time_point runReadAt_;

    EditMode mode_ = EditMode::None;
    Values buffer_;
    Values original_; // the row's values at Edit, for the row observer
};

} // namespace quintar::store
