#include "catalogue/page_model.h"

#include "text/win1252.h"

namespace quintar {

PageModel::PageModel(const PageRules& rules)
    : rules_(rules)
{
}

void PageModel::Clear()
{
    readAt_ = rules_.OthersChanges();
    rows_.clear();
    selected_ = -1;
    shown_ = { start_, selected_, valid_ };
}

void PageModel::Reset()
{
    index_ = rules_.PageIndex();
    valid_ = false;
    if (store::Table* table = Table(); table && table->IsOpen() && table->Index() != index_)
        table->SetIndex(index_);
}

PageState PageModel::Ensure()
{
    store::Table* table = Table();
    if (!table || !table->IsOpen()) {
        valid_ = false;
        Clear();
        return PageState::Empty;
    }
    if (table->RecordCount() == 0) {
        valid_ = false;
        Clear();
        return PageState::Empty;
    }
    rules_.PrepareOtherTables();
    if (table->Index() != index_) {
        // A rebuilt or reopened table comes without one; a bookmark into the
        // old table means nothing in it.
        table->SetIndex(index_);
        valid_ = false;
    }
    if (valid_) {
        try {
            table->SetBookmark(start_);
            return PageState::Shown;
        } catch (const store::ServerLost&) {
            throw; // not a row that went away: the action ends
        } catch (const store::StoreError&) {
            valid_ = false; // another program deleted the page start
        }
    }
    if (!rules_.SeekStart(*table)) {
        Clear();
        return PageState::Empty;
    }
    start_ = table->GetBookmark();
    valid_ = true;
    selected_ = 0;
    Read();
    return PageState::Renewed;
}

void PageModel::ReturnToStart()
{
    try {
        Table()->SetBookmark(start_);
    } catch (const store::ServerLost&) {
        throw; // not a row that went away: the action ends
    } catch (const store::StoreError&) {
        valid_ = false; // gone meanwhile: the next operation starts anew
    }
}

void PageModel::Read()
{
    const int kept = selected_ < 0 ? 0 : selected_;
    // Taken first: a change that comes while the page is read makes it stale.
    const std::uint64_t changes = rules_.OthersChanges();
    // Read aside: a server lost midway leaves the page as it was shown, and
    // the place it starts at and its selection with it (a move has set them
    // before the page is read).
    std::vector<PageRow> rows;
    if (valid_) {
        try {
            store::Table& table = *Table();
            for (int i = 0; i < PageSize; ++i) {
                rows.push_back(rules_.ReadRow(table));
                try {
                    table.MoveNext();
                } catch (const store::ServerLost&) {
                    throw;
                } catch (const store::StoreError&) {
                    break; // a row we cannot pass ends the page rather than repeating it
                }
                if (table.EOF())
                    break;
            }
            ReturnToStart();
        } catch (const store::ServerLost&) {
            start_ = shown_.start;
            selected_ = shown_.selected;
            valid_ = shown_.valid;
            throw;
        }
    }
    rows_ = std::move(rows);
    readAt_ = changes;
    selected_ = rows_.empty() ? -1 : (kept < RowCount() ? kept : 0);
    shown_ = { start_, selected_, valid_ };
}

PageState PageModel::Refill()
{
    const PageState state = Ensure();
    if (state == PageState::Shown)
        Read();
    return state;
}

bool PageModel::Begin(bool fromStart)
{
    const PageState state = Ensure();
    // A page read anew is the move's page: it starts at the first page.
    return state == PageState::Shown || (fromStart && state == PageState::Renewed);
}

namespace {

// Up to `count` rows forward or back; true when an end of the table was reached.
bool Step(store::Table& table, int count, bool forward)
{
    for (int i = 0; i < count; ++i) {
        if (forward) {
            table.MoveNext();
            if (table.EOF()) {
                table.MoveLast();
                return true;
            }
        } else {
            table.MovePrevious();
            if (table.BOF()) {
                table.MoveFirst();
                return true;
            }
        }
    }
    return false;
}

} // namespace

void PageModel::First()
{
    if (!Begin(true))
        return;
    store::Table& table = *Table();
    if (!rules_.SeekFirstPage(table)) {
        valid_ = false;
        Clear();
        return;
    }
    start_ = table.GetBookmark();
    selected_ = 0;
    Read();
}

// A page moved back onto the blanks without a number, which this window never shows.
bool PageModel::StartsOnBlankKey() const
{
    return rules_.KeepsBlankKeysOff() && !rows_.empty() && TrimBlanks(rows_[0][0]).empty();
}

void PageModel::PageBack()
{
    if (!Begin(false))
        return;
    store::Table& table = *Table();
    if (Step(table, PageSize, false) && rules_.SelectsAtTableEnds())
        selected_ = 0;
    start_ = table.GetBookmark();
    Read();
    if (StartsOnBlankKey()) {
        selected_ = 0;
        First();
    }
}

void PageModel::RowBack()
{
    if (!Begin(false))
        return;
    store::Table& table = *Table();
    table.MovePrevious();
    const bool atStart = table.BOF();
    if (atStart) {
        table.MoveFirst();
        // At the top of the table the highlight moves up instead of the page.
        if (rules_.SelectsAtTableEnds() && selected_ > 0)
            --selected_;
    }
    start_ = table.GetBookmark();
    Read();
    if (StartsOnBlankKey()) {
        // Back at the first page with a leading key: the highlight moves up.
        if (selected_ > 0)
            --selected_;
        const int kept = selected_;
        if (rules_.SeekFirstPage(table)) {
            start_ = table.GetBookmark();
            selected_ = kept;
            Read();
        } else {
            valid_ = false;
            Clear();
        }
    }
}

void PageModel::RowForward()
{
    if (!Begin(false))
        return;
    store::Table& table = *Table();
    Step(table, 1, true);
    start_ = table.GetBookmark();
    Read();
}

void PageModel::PageForward()
{
    if (!Begin(false))
        return;
    store::Table& table = *Table();
    if (Step(table, PageSize, true) && rules_.SelectsAtTableEnds())
        selected_ = 0;
    start_ = table.GetBookmark();
    Read();
}

void PageModel::Last()
{
    if (Ensure() == PageState::Empty)
        return;
    store::Table& table = *Table();
    table.MoveLast();
    start_ = table.GetBookmark();
    valid_ = true;
    selected_ = 0;
    Read();
}

void PageModel::ChangeOrder(const std::string& index, bool seekStart)
{
    index_ = index;
    store::Table* table = Table();
    if (!table || !table->IsOpen())
        return;
    if (valid_) {
        try {
            table->SetBookmark(start_);
        } catch (const store::ServerLost&) {
            throw; // not a row that went away: the action ends
        } catch (const store::StoreError&) {
            valid_ = false;
        }
    }
    table->SetIndex(index_); // keeps the current row
    if (!seekStart || table->RecordCount() == 0)
        return;
    if (rules_.SeekStart(*table)) {
        start_ = table->GetBookmark();
        valid_ = true;
    } else {
        valid_ = false;
    }
}

void PageModel::AdoptOrder()
{
    if (store::Table* table = Table())
        index_ = table->Index();
}

bool PageModel::SeekPage(const std::string& comparison, const std::string& key)
{
    store::Table* table = Table();
    if (!table || !table->IsOpen() || table->RecordCount() == 0)
        return false;
    Ensure();
    table->Seek(comparison, key);
    if (table->NoMatch()) {
        if (valid_)
            ReturnToStart();
        return false;
    }
    StartHere();
    Read();
    return true;
}

bool PageModel::ShowRow(store::Bookmark row)
{
    if (Ensure() == PageState::Empty && (!Table() || !Table()->IsOpen() || Table()->RecordCount() == 0))
        return false;
    try {
        Table()->SetBookmark(row);
    } catch (const store::ServerLost&) {
        throw; // not a row that went away: the action ends
    } catch (const store::StoreError&) {
        if (valid_)
            ReturnToStart();
        return false;
    }
    StartHere();
    Read();
    return true;
}

void PageModel::StartHere()
{
    start_ = Table()->GetBookmark();
    valid_ = true;
    selected_ = 0;
}

void PageModel::Select(int row)
{
    if (row >= 0 && row < RowCount())
        selected_ = row;
}

std::optional<store::Bookmark> PageModel::PageStart() const
{
    if (!valid_)
        return std::nullopt;
    return start_;
}

bool PageModel::AtSelectedRow(const std::function<void(store::Table&)>& at)
{
    if (!valid_ || selected_ < 0)
        return false;
    store::Table& table = *Table();
    bool reached = true;
    try {
        for (int i = 0; i < selected_ && reached; ++i) {
            table.MoveNext();
            reached = !table.EOF();
        }
        if (reached)
            at(table);
    } catch (const store::ServerLost&) {
        throw; // not a row that went away: the action ends
    } catch (const store::StoreError&) {
        reached = false; // the row went away under the page
    }
    ReturnToStart();
    return reached;
}

void PageModel::ForEachRow(const std::function<void(store::Table&, int)>& at)
{
    if (!valid_)
        return;
    store::Table& table = *Table();
    for (int i = 0; i < RowCount(); ++i) {
        try {
            at(table, i);
            table.MoveNext();
        } catch (const store::ServerLost&) {
            throw; // not a row that went away: the action ends
        } catch (const store::StoreError&) {
            break;
        }
        if (table.EOF())
            break;
    }
    ReturnToStart();
}

} // namespace quintar
