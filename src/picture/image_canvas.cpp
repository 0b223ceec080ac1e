/*
 * Keeps a drawing in a 32-bit RGB image: point and run write the cached ink colour straight into
 * scan lines and clip anything outside the image, while resize and setBackground manage the
 * surrounding space.
 */
#include "picture/image_canvas.h"

#include <algorithm>

namespace quintar {

// Negative sizes clamp to zero, giving an empty image on which every drawing is clipped.
ImageCanvas::ImageCanvas(int width, int height, QColor background, QColor foreground)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32)
    , background_(background)
    , foreground_(foreground)
    , ink_(foreground.rgb())
{
    clear();
}

void ImageCanvas::setBackground(QColor colour)
{
    background_ = colour;
    clear();
}

void ImageCanvas::resize(int width, int height)
{
    QImage resized(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    resized.fill(background_);
    // Only the overlap is copied. Going from 100×50 to 80×60 copies 80 pixels of rows 0–49, and
    // rows 50–59 stay background.
    const int keptWidth = std::min(image_.width(), resized.width());
    for (int y = 0; y < std::min(image_.height(), resized.height()); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        std::copy(from, from + keptWidth, reinterpret_cast<QRgb*>(resized.scanLine(y)));
    }
    image_ = std::move(resized);
}

void ImageCanvas::clear()
{
    image_.fill(background_);
}

// Straight into the scan lines: a profile is thousands of single points.
void ImageCanvas::point(int x, int y)
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return;
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ink_;
}

void ImageCanvas::run(int x1, int x2, int y)
{
    if (y < 0 || y >= image_.height())
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, image_.width() - 1);
    // x2 is inclusive: run(-3, 4, y) fills pixels 0 to 4. A run wholly outside the image is
    // dropped.
    if (x1 > x2)
        return;
    QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(line + x1, line + x2 + 1, ink_);
}

} // namespace quintar
