/*
 * Reads a QListView through its model as it is shown: the rows under rootIndex in the view's
 * modelColumn, with hidden rows skipped. ListRows converts those texts, and the other helpers
 * report the current row, the selected row and where a row is drawn.
 */
#include "support/list_rows.h"

#include "text/win1252.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QListView>

namespace quintar::test {

QStringList ListTexts(const QListView* list)
{
    QStringList texts;
    // A null list, or one without a model, gives an empty result.
    if (!list || !list->model())
        return texts;
    const QAbstractItemModel& model = *list->model();
    for (int row = 0; row < model.rowCount(list->rootIndex()); ++row)
        if (!list->isRowHidden(row))
            texts << model.index(row, list->modelColumn(), list->rootIndex()).data().toString();
    return texts;
}

std::vector<std::string> ListRows(const QListView* list)
{
    std::vector<std::string> rows;
    for (const QString& text : ListTexts(list))
        rows.push_back(FromQString(text));
    return rows;
}

int CurrentRow(const QListView* list)
{
    const QModelIndex current = list->currentIndex();
    // -1 when there is no current index.
    return current.isValid() ? current.row() : -1;
}

int SelectedRow(const QListView* list)
{
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    // Only an index in the shown column counts; the first one found is returned.
    for (const QModelIndex& index : selected)
        if (index.column() == list->modelColumn())
            return index.row();
    return -1;
}

QRect RowRect(const QListView* list, int row)
{
    // The rectangle of the row's index in the shown column.
    return list->visualRect(list->model()->index(row, list->modelColumn(), list->rootIndex()));
}

} // namespace quintar::test
