#pragma once

// The page of a catalogue window: which row of the table under the window
// starts the page, which page row is selected, which index the page
// follows, and every move and transition of the table. Both catalogue
// windows show their pages through one PageModel; a PageRules object says
// where the two differ.
//
// Between two operations the cursor stands on the page start. Every
// operation first checks the table under the page: it may have been emptied,
// refilled, rebuilt or reopened (the index is then gone), or changed by
// another program (the page start is then gone). The page then starts anew.

#include "store/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quintar {

inline constexpr int PageSize = 17;
// Seek ">" with this reaches the first row whose leading key is not blank.
inline constexpr const char* BlankKey = "                    ";

// One page row: the plain texts of its columns.
using PageRow = std::vector<std::string>;

class PageRules {
public:
    virtual ~PageRules() = default;
    // The cursor under the window; nullptr while its store is closed.
    virtual store::Table* Cursor() const = 0;
    // The index a page follows when the table comes new under the window.
    virtual std::string PageIndex() const = 0;
    // Puts the other tables the window seeks in on their indexes.
    virtual void PrepareOtherTables() const { }
    // The first page when the table comes new under the window; false when
    // there is none (the cursor is then undefined).
    virtual bool SeekStart(store::Table& table) const = 0;
    // The first page of "|<<".
    virtual bool SeekFirstPage(store::Table& table) const = 0;
    // The plain columns of the current row; a field that cannot be read is empty.
    virtual PageRow ReadRow(const store::Table& table) const = 0;
    // Rows whose leading key is blank stay off the page: "<" and "<<" that
    // reach one return to the first page (key blanks).
    virtual bool KeepsBlankKeysOff() const { return false; }
    // "<", "<<" and ">>" that reach an end of the table select row 0 or move
    // the selection up (vehicles).
    virtual bool SelectsAtTableEnds() const { return false; }
    // A stamp other programs' changes to the tables the page shows bump
    // (store::Table::OthersChanges).
    virtual std::uint64_t OthersChanges() const
    {
        const store::Table* table = Cursor();
        return table && table->IsOpen() ? table->OthersChanges() : 0;
    }
};

enum class PageState {
    Empty, // no rows to show (an empty table, or none with a leading key)
    Shown, // the page stands where it stood
    Renewed, // the table changed under the page: a new first page was read
};

class PageModel {
public:
    explicit PageModel(const PageRules& rules);

    // The table came new under the window (load, import, delete-all, a
    // reopened store): the page follows the rules' index and starts anew at
    // the next operation.
    void Reset();
    // Checks the table under the page and makes it ready: index set, page
    // start valid. A page that could not stay is read anew from the start.
    PageState Ensure();

    // Reads the page from the page start, keeping the selected row where the
    // page has it, else row 0.
    PageState Refill();
    // Another program changed the tables since the page was read: the window
    // refills it before the user's next action acts on it.
    bool Stale() const { return rules_.OthersChanges() != readAt_; }

    // Navigation: "|<<", "<<", "<", ">", ">>", ">>|".
    void First();
    void PageBack();
    void RowBack();
    void RowForward();
    void PageForward();
    void Last();

    // The page follows `index` from now on. With `seekStart` the page starts
    // at its first page, keeping the selected row; without, it starts at the
    // row it started at (setting an index keeps the current row).
    void ChangeOrder(const std::string& index, bool seekStart);
    // The index the page follows.
    const std::string& Order() const { return index_; }
    // The table's current index was set by a search: the page follows it.
    void AdoptOrder();

    // Seeks `key` with `comparison` on the current index; a match starts the
    // page, row 0 selected. Without one the page stays as it was.
    bool SeekPage(const std::string& comparison, const std::string& key);
    // The page starts at `row` (a bookmark), row 0 selected; false (the page
    // as it was) when the row is gone.
    bool ShowRow(store::Bookmark row);
    // Starts the page at the row the cursor stands on, row 0 selected.
    void StartHere();

    const std::vector<PageRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // The selected page row, -1 when the page is empty.
    int Selected() const { return selected_; }
    void Select(int row);
    bool HasPage() const { return valid_; }
    std::optional<store::Bookmark> PageStart() const;

    // Runs `at` with the cursor on the selected row, then returns to the
    // page start. False (and `at` not run) when there is no selected row.
    bool AtSelectedRow(const std::function<void(store::Table&)>& at);
    // Runs `at` for each page row in turn, the cursor on it.
    void ForEachRow(const std::function<void(store::Table&, int row)>& at);

private:
    store::Table* Table() const { return rules_.Cursor(); }
    void Read();
    bool StartsOnBlankKey() const;
    bool Begin(bool fromStart);
    void ReturnToStart();
    void Clear();

    const PageRules& rules_;
    std::string index_;
    bool valid_ = false;
    store::Bookmark start_ = 0;
    int selected_ = -1;
    std::vector<PageRow> rows_;
    std::uint64_t readAt_ = 0; // OthersChanges when the page was last read
    struct Shown {
        store::Bookmark start = 0;
        int selected = -1;
        bool valid = false;
    } shown_; // where the rows shown were read
};

} // namespace quintar
