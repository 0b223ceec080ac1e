#pragma once

// The rows of a list as the user sees them, top to bottom: a QListWidget or
// a list view showing one column of a model (its hidden rows left out).

#include <QRect>
#include <QStringList>

#include <string>
#include <vector>

class QListView;

namespace quintar::test {

// The text of every row of `list` (the model column it shows); empty when
// `list` is null, so a missing list compares unequal to any expected rows.
QStringList ListTexts(const QListView* list);

// The same rows as the catalogue's Windows-1252 texts.
std::vector<std::string> ListRows(const QListView* list);

// The list's current row, -1 when none.
int CurrentRow(const QListView* list);
// The selected row, -1 when none.
int SelectedRow(const QListView* list);
// Where `row` stands in the list's viewport.
QRect RowRect(const QListView* list, int row);

} // namespace quintar::test
