#include "support/list_rows.h"

#include "text/win1252.h"

#include <QAbstractItemModel>
#include <QListView>

namespace quintar::test {

QStringList ListTexts(const QListView* list)
{
    QStringList texts;
    if (!list || !list->model())
        return texts;
    const QAbstractItemModel& model = *list->model();
    for (int row = 0; row < model.rowCount(list->rootIndex()); ++row)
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

} // namespace quintar::test
