#include "windows/page_list.h"

#include "look/look.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quintar {

namespace {

const char* const Marker = "<<";
const char* const NoMarker = "  ";

// Rows of one fixed height: the list's height shared by the page's rows.
class PageRowDelegate : public QStyledItemDelegate {
public:
    explicit PageRowDelegate(PageList* list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->viewport()->height() / list_->pageRows());
        return size;
    }

private:
    const PageList* list_;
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

PageList::PageList(int pageRows, QWidget* parent)
    : QListWidget(parent)
    , pageRows_(pageRows)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(true);
    setFont(SansFont(8.25, false));
    SetBackground(this, Grey);
    setItemDelegate(new PageRowDelegate(this));
}

void PageList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() & selectingButtons_)
        QListWidget::mousePressEvent(event);
    else
        event->accept();
    emit mousePressed(event->button(), event->globalPosition().toPoint());
}

void PageList::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & selectingButtons_)
        QListWidget::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        emit mouseDragged();
}

void PageList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() & selectingButtons_)
        QListWidget::mouseReleaseEvent(event);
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
    QListWidget::focusInEvent(event);
    if (!keepsFocus_ && hasFocus())
        focusNextChild();
}

void PageList::MakeMarkerColumn()
{
    QAbstractItemDelegate* rows = itemDelegate();
    setItemDelegate(new MarkerRowDelegate(this));
    delete rows;
}

void PageList::AddMarkerRows()
{
    for (int i = 0; i < pageRows(); ++i)
        addItem(QString::fromLatin1(NoMarker));
}

void PageList::MarkRow(int row)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setText(QString::fromLatin1(i == row ? Marker : NoMarker));
}

} // namespace quintar
