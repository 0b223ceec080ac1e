/*
 * Turns a QListView into one column of a catalogue page. Two delegates give every row the list's
 * height divided by the page size, and the marker delegate also centres its text. ShowColumn
 * attaches the shared model and the shared selection model, replacing the list's own ones. The
 * mouse handlers let only the selecting buttons move the selection, then report the press, drag or
 * release, so handlers see the selection as already changed.
 */
#include "windows/page_list.h"

#include "look/look.h"
#include "windows/page_item_model.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quintar {

namespace {

// Rows of one fixed height: the list's height shared by the page's rows.
class PageRowDelegate : public QStyledItemDelegate {
public:
    PageRowDelegate(QListView* list, int pageSize)
        : QStyledItemDelegate(list)
        , list_(list)
        , pageSize_(pageSize)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Integer division: a viewport of 260 pixels and a page of 17 gives rows of 15 pixels,
        // with 5 pixels left empty at the bottom.
        size.setHeight(list_->viewport()->height() / pageSize_);
        return size;
    }

private:
    const QListView* list_;
    int pageSize_;
};

// Draws the row as the style does, but the text centred on the whole row.
class MarkerRowDelegate final : public PageRowDelegate {
public:
    using PageRowDelegate::PageRowDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // The style draws the background and the selection without text; the text is then drawn
        // centred on the full row.
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        painter->save();
        painter->setPen(
            item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(item.rect, Qt::AlignCenter, text);
        painter->restore();
    }
};

} // namespace

PageList::PageList(QWidget* parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(true);
    setFont(SansFont(8.25, false));
    SetBackground(this, Grey);
}

void PageList::ShowColumn(PageItemModel& model, int column, QItemSelectionModel& selection)
{
    pageSize_ = model.rowCount();
    QAbstractItemDelegate* before = itemDelegate();
    if (column == model.MarkerColumn())
        setItemDelegate(new MarkerRowDelegate(this, pageSize_));
    else
        setItemDelegate(new PageRowDelegate(this, pageSize_));
    // The old delegate is deleted only after the new one is set, so the view never refers to a
    // deleted delegate.
    delete before;
    setModel(&model);
    setModelColumn(column);
    QItemSelectionModel* own = selectionModel();
    // setModel created a selection model of the list's own; once the shared one replaces it, it
    // would be left unused, so it is deleted.
    setSelectionModel(&selection);
    delete own;
    // The marker column keeps every row shown and does not follow the page's row count.
    if (column != model.MarkerColumn()) {
        ShowPageRows(model.PageRows());
        connect(&model, &PageItemModel::pageRowsChanged, this, &PageList::ShowPageRows);
    }
}

void PageList::ShowPageRows(int rows)
{
    // Rows from `rows` to the page's end are hidden, so a short page leaves the rest of the list
    // empty.
    for (int row = 0; row < pageSize_; ++row)
        setRowHidden(row, row >= rows);
}

void PageList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() & selectingButtons_)
        QListView::mousePressEvent(event);
    else
        event->accept();
    // Emitted after the base handler, so the shared selection already follows the press.
    emit mousePressed(event->button(), event->globalPosition().toPoint());
}

void PageList::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & selectingButtons_)
        QListView::mouseMoveEvent(event);
    // Any button held counts as a drag, including one that does not select.
    if (event->buttons() != Qt::NoButton)
        emit mouseDragged();
}

void PageList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() & selectingButtons_)
        QListView::mouseReleaseEvent(event);
    else
        event->accept();
    emit mouseReleased();
}

void PageList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press: it selects like the first one.
    mousePressEvent(event);
}

void PageList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // The focus check allows for the base handler having moved the focus on already.
    if (!keepsFocus_ && hasFocus())
        focusNextChild();
}

} // namespace quintar
