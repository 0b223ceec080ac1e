#pragma once

// Window geometry is designed in twips (1/1440 inch); 15 twips are one pixel
// at 96 dpi, and Qt scales for high-density screens.

#include <QRect>

namespace quintar {

constexpr int Pixels(int twips)
{
    return (twips + 7) / 15;
}

constexpr QRect TwipRect(int left, int top, int width, int height)
{
    return { Pixels(left), Pixels(top), Pixels(width), Pixels(height) };
}

} // namespace quintar
