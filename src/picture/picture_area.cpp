/*
 * Shows an ImageCanvas inside a sunken frame. Drawing calls go to the canvas and schedule a
 * repaint, and the canvas is kept at the frame's contents size.
 */
#include "picture/picture_area.h"

#include <QEvent>
#include <QPainter>

namespace quintar {

namespace {
const QColor LightGrey(0xC0, 0xC0, 0xC0);
}

PictureArea::PictureArea(QWidget* parent)
    : QFrame(parent)
    , canvas_(0, 0, LightGrey, palette().color(QPalette::WindowText))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // The frame style and line width set above change contentsRect, so the canvas is sized after
    // them.
    canvas_.resize(innerWidth(), innerHeight());
}

int PictureArea::innerWidth() const
{
    return contentsRect().width();
}

int PictureArea::innerHeight() const
{
    return contentsRect().height();
}

void PictureArea::clear()
{
    // A hidden widget gets its resize event only when shown; drawing may come first.
    canvas_.resize(innerWidth(), innerHeight());
    canvas_.clear();
    // update() only schedules a repaint, so many points drawn in a row are painted together.
    update();
}

void PictureArea::point(int x, int y)
{
    canvas_.point(x, y);
    update();
}

void PictureArea::run(int x1, int x2, int y)
{
    canvas_.run(x1, x2, y);
    update();
}

void PictureArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The frame is painted first, then the image at the contents' top-left, inside the border.
    painter.drawImage(contentsRect().topLeft(), canvas_.image());
}

void PictureArea::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    canvas_.resize(innerWidth(), innerHeight());
}

void PictureArea::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        canvas_.setForeground(palette().color(QPalette::WindowText));
}

} // namespace quintar
