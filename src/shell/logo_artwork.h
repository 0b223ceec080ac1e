#pragma once

#include <QImage>
#include <QPainterPath>

namespace quintar {

// The start window's logo strip: 18 cells of a key turning once around,
// 3 rows of 6 cells of 66 x 61 pixels, drawn at start instead of shipped.
QImage LogoStrip();

// The key of the logos, lying along the x axis, its bow at the origin, seen
// from above; about 48 x 22 pixels.
QPainterPath LogoKeyShape();

} // namespace quintar
