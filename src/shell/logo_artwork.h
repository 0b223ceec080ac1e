#pragma once

#include <QImage>

namespace quintar {

// The start window's logo strip: 18 cells of a key turning once around,
// 3 rows of 6 cells of 66 x 61 pixels, drawn at start instead of shipped.
QImage LogoStrip();

} // namespace quintar
