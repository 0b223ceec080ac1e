/*
 * Holds a page of catalogue texts as a table model whose row count never changes. SetRows fills
 * every column at once, and SetColumn replaces one column afterwards. MarkRow moves the "<<"
 * marker, which data serves for the extra last column. Because rows are never inserted or removed,
 * each change is reported with dataChanged, and pageRowsChanged tells the lists how many rows to
 * show.
 */
#include "windows/page_item_model.h"

#include "text/win1252.h"

#include <algorithm>

namespace quintar {

namespace {
const char* const Marker = "<<";
const char* const NoMarker = "  ";
} // namespace

// One empty vector per page column; the marker column has no cells and is computed in data.
PageItemModel::PageItemModel(int pageSize, int columns, QObject* parent)
    : QAbstractTableModel(parent)
    , pageSize_(pageSize)
    , columns_(columns)
    , cells_(static_cast<std::size_t>(columns))
{
}

void PageItemModel::SetRows(const std::vector<std::vector<std::string>>& rows)
{
    // Rows beyond the page size are dropped: 20 rows for a page of 17 keeps the first 17.
    const int count = std::min(static_cast<int>(rows.size()), pageSize_);
    for (std::size_t column = 0; column < cells_.size(); ++column) {
        std::vector<QString>& cells = cells_[column];
        // Every column is sized to the same count, so a row short of texts still has blank cells.
        cells.assign(static_cast<std::size_t>(count), QString());
        for (std::size_t row = 0; row < cells.size(); ++row)
            if (column < rows[row].size())
                cells[row] = ToQString(rows[row][column]);
    }
    // The rows stay: a view keeps its selection and its place.
    emit dataChanged(index(0, 0), index(pageSize_ - 1, columns_ - 1));
    // Only a change in the count is signalled, so the lists show or hide rows only when needed.
    if (count != pageRows_) {
        pageRows_ = count;
        emit pageRowsChanged(count);
    }
}

void PageItemModel::SetColumn(int column, const std::vector<std::string>& texts)
{
    std::vector<QString>& cells = cells_[static_cast<std::size_t>(column)];
    // Sized by the last SetRows, so SetRows must come first; extra texts are ignored, missing ones
    // blank.
    cells.assign(static_cast<std::size_t>(pageRows_), QString());
    for (std::size_t row = 0; row < cells.size() && row < texts.size(); ++row)
        cells[row] = ToQString(texts[row]);
    emit dataChanged(index(0, column), index(pageSize_ - 1, column));
}

void PageItemModel::MarkRow(int row)
{
    if (row == marked_)
        return;
    const int before = marked_;
    marked_ = row;
    // Only the marker cells of the old and new rows change; -1 fails the range check and is
    // skipped.
    for (int changed : { before, row })
        if (changed >= 0 && changed < pageSize_)
            emit dataChanged(index(changed, columns_), index(changed, columns_));
}

int PageItemModel::rowCount(const QModelIndex& parent) const
{
    // Always the full page, even when fewer rows hold data.
    return parent.isValid() ? 0 : pageSize_;
}

int PageItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_ + 1;
}

QVariant PageItemModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
        return {};
    if (index.column() == columns_)
        return QString::fromLatin1(index.row() == marked_ ? Marker : NoMarker);
    // Rows past the page's rows have no cell and read as blank.
    const std::vector<QString>& cells = cells_[static_cast<std::size_t>(index.column())];
    const auto row = static_cast<std::size_t>(index.row());
    return row < cells.size() ? cells[row] : QString();
}

Qt::ItemFlags PageItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Not editable: rows can be selected but never typed into.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace quintar
