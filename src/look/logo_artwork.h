#pragma once

#include <QImage>
#include <QPainterPath>

namespace quintar {

// The start window's logo strip: a key turning once around, one cell of
// `cellWidth` x `cellHeight` pixels a step, `columns` cells a row, row by
// row, drawn at start instead of shipped.
QImage LogoStrip(int columns, int rows, int cellWidth, int cellHeight);

// The key of the logos, lying along the x axis, its bow at the origin, seen
// from above; about 48 x 22 pixels.
QPainterPath LogoKeyShape();

} // namespace quintar
