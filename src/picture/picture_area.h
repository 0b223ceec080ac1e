#pragma once

#include "picture/image_canvas.h"

#include <QFrame>

namespace quintar {

// The picture box of a catalogue window: a sunken frame whose drawing lives
// in its own image, so it survives every repaint. Light grey background,
// drawing in the palette's window-text colour. DrawProfilePicture draws
// straight onto it.
class PictureArea : public QFrame, public ProfileCanvas {
    Q_OBJECT
public:
    explicit PictureArea(QWidget* parent = nullptr);

    // What the area shows inside its frame.
    const QImage& image() const { return canvas_.image(); }

    int innerWidth() const override;
    int innerHeight() const override;
    // Shows nothing but the background, at the current inner size.
    void clear() override;
    void point(int x, int y) override;
    void run(int x1, int x2, int y) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ImageCanvas canvas_;
};

} // namespace quintar
