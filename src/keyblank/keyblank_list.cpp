/*
 * A list widget in which only the left button reaches the base class's selection handling, while
 * every press, every move with a button held and every release is passed on through signals. The
 * constructor makes it a single-selection list with no editing, dragging or scroll bars.
 */
#include "keyblank/keyblank_list.h"

#include <QMouseEvent>

namespace quintar {

KeyBlankList::KeyBlankList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(true);
}

void KeyBlankList::mousePressEvent(QMouseEvent* event)
{
    // Only the left button reaches the base handler, which selects the row. Other buttons are
    // accepted so the press goes no further, and the signal is emitted after either branch so its
    // receiver sees the selection as it now stands.
    if (event->button() == Qt::LeftButton)
        QListWidget::mousePressEvent(event);
    else
        event->accept();
    emit mousePressed(event->button(), event->globalPosition().toPoint());
}

void KeyBlankList::mouseMoveEvent(QMouseEvent* event)
{
    // Only a held left button lets the base list move the selection along with the mouse.
    if (event->buttons() & Qt::LeftButton)
        QListWidget::mouseMoveEvent(event);
    // Any held button, the right one included, is reported as a drag, even though only the left
    // one moves the selection.
    if (event->buttons() != Qt::NoButton)
        emit mouseDragged();
}

void KeyBlankList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    else
        event->accept();
    emit mouseReleased();
}

void KeyBlankList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press: it selects like the first one.
    mousePressEvent(event);
}

} // namespace quintar
