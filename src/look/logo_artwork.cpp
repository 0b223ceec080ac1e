/*
 * Builds the logo key as a vector outline and paints it into a strip of animation cells. LogoStrip
 * lays the cells out row by row. In each cell it draws a grey disc for the cylinder, then the key,
 * rotated by the cell's share of one full turn. Read in order, the cells show the key going once
 * around.
 */
#include "look/logo_artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace quintar {

// The bow is a ring: the radius-11 disc minus a radius-4 hole set 3 px left of centre. The blade
// starts at x = 9, inside the bow's edge, so the union joins them into one outline.
QPainterPath LogoKeyShape()
{
    QPainterPath bow;
    bow.addEllipse(QPointF(0, 0), 11, 11);
    QPainterPath hole;
    hole.addEllipse(QPointF(-3, 0), 4, 4);
    QPainterPath blade;
    blade.moveTo(9, -3.5);
    blade.lineTo(34, -3.5);
    blade.lineTo(37, 0);
    // the bitting: a few cuts on the lower edge
    blade.lineTo(34, 4);
    blade.lineTo(31, 7);
    blade.lineTo(28, 4);
    blade.lineTo(25, 7);
    blade.lineTo(21, 7);
    blade.lineTo(18, 4);
    blade.lineTo(15, 7);
    blade.lineTo(9, 3.5);
    blade.closeSubpath();
    return (bow - hole).united(blade);
}

QImage LogoStrip(int columns, int rows, int cellWidth, int cellHeight)
{
    QImage strip(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised, so the fill gives each cell a transparent
    // background before any drawing.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath key = LogoKeyShape();
    const int cells = columns * rows;
    for (int cell = 0; cell < cells; ++cell) {
        const int column = cell % columns;
        const int row = cell / columns;
        const QPointF centre(column * cellWidth + cellWidth / 2.0, row * cellHeight + cellHeight / 2.0);
        // save/restore makes every cell start from the untransformed painter, so each cell's
        // translate and rotate do not pile up.
        painter.save();
        painter.translate(centre);
        // the lock cylinder the key turns in
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
        painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
        painter.drawEllipse(QPointF(0, 0), 7, 7);
        // Example: 4 columns by 2 rows make 8 cells, and cell 3 turns 135°. After turning, the
        // shift of -12 along the rotated axis puts the bow 12 px behind the centre, so the blade
        // crosses the disc and its tip ends at x = 25.
        painter.rotate(cell * 360.0 / cells);
        painter.translate(-12, 0);
        painter.setPen(QPen(QColor(0x60, 0x40, 0x00), 1.2));
        painter.setBrush(QColor(0xE0, 0xB0, 0x20));
        painter.drawPath(key);
        painter.restore();
    }
    return strip;
}

} // namespace quintar
