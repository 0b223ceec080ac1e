#pragma once

// The page of a catalogue window as an item model: one row per page row
// (always the page's full size, so the marker column has every entry; rows
// past the end of a short page are blank), one column per list of the window
// and the marker column last. Each list of the window is a view of one
// column; they share one selection model, so a row selected in one list is
// selected in all.

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace quintar {

class PageItemModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    PageItemModel(int pageSize, int columns, QObject* parent = nullptr);

    // The page's rows (at most the page size), each with the texts of the
    // columns, Windows-1252; a missing text is blank.
    void SetRows(const std::vector<std::vector<std::string>>& rows);
    // One column's texts anew, for the page's rows.
    void SetColumn(int column, const std::vector<std::string>& texts);
    // The rows the page holds; the others are blank and shown in no page column.
    int PageRows() const { return pageRows_; }
    // "<<" in the marker column on `row`, two spaces on every other; -1 marks none.
    void MarkRow(int row);
    int MarkerColumn() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The number of the page's rows changed: the column views show as many.
    void pageRowsChanged(int rows);

private:
    int pageSize_;
    int columns_;
    int pageRows_ = 0;
    int marked_ = -1;
    std::vector<std::vector<QString>> cells_; // [column][row], the page's rows
};

} // namespace quintar
