#pragma once

#include "picture/profile_picture.h"

#include <QColor>
#include <QImage>

namespace quintar {

// A profile canvas that keeps its drawing in an image: the inner size is the
// image's size, points and runs outside it are clipped.
class ImageCanvas final : public ProfileCanvas {
public:
    ImageCanvas(int width, int height, QColor background = Qt::white, QColor foreground = Qt::black);

    const QImage& image() const { return image_; }
    QColor background() const { return background_; }
    QColor foreground() const { return foreground_; }
    // Takes effect for what is drawn from now on.
    void setForeground(QColor colour)
    {
        foreground_ = colour;
        ink_ = colour.rgb();
    }
    // Refills the whole image.
    void setBackground(QColor colour);
    // The drawing so far stays in the top-left corner; new space shows the background.
    void resize(int width, int height);

    int innerWidth() const override { return image_.width(); }
    int innerHeight() const override { return image_.height(); }
    void clear() override;
    void point(int x, int y) override;
    void run(int x1, int x2, int y) override;

private:
    QImage image_;
    QColor background_;
    QColor foreground_;
    QRgb ink_;
};

} // namespace quintar
