/*
 * Checks that a PictureArea keeps its drawing image at the size inside its frame, that a picture
 * drawn before the widget is shown appears on screen unchanged, and that clear() fills with light
 * grey at the current size, even after a resize. Each test compares area.image() with what grab()
 * paints inside contentsRect().
 */
#include "picture/picture_area.h"
#include "picture/profile_picture.h"
#include "picture_test_support.h"

#include <QApplication>
#include <QPixmap>
#include <gtest/gtest.h>

namespace quintar {
namespace {

// The colour clear() is expected to leave, in both the stored image and the painted widget.
const QColor LightGrey(0xC0, 0xC0, 0xC0);

// True only when every pixel equals colour, so an image with no pixels also passes.
bool ShowsOnly(const QImage& image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != colour)
                return false;
    return true;
}

TEST(PictureArea, DrawsInsideItsFrameAndKeepsTheDrawingAcrossRepaints)
{
    QWidget window;
    auto* area = new PictureArea(&window);
    area->setGeometry(10, 10, 22, 9); // before it is shown, as a window lays out its controls
    const int frame = area->frameWidth();
    ASSERT_GT(frame, 0);
    // The inner size is the geometry less the frame on both sides; with a frame of 2 this is the
    // 18 × 5 used below.
    EXPECT_EQ(area->innerWidth(), 22 - 2 * frame);
    EXPECT_EQ(area->innerHeight(), 9 - 2 * frame);

    QPalette palette = area->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    area->setPalette(palette);
    DrawProfilePicture(*area, test::ReadPictureFixture("black_is_zero_n6.tif"));
    ASSERT_EQ(area->image().size(), QSize(area->innerWidth(), area->innerHeight()));
    // Inner 18 × 5: offX = 1, offY = round(1.5) = 2; the first row is a run from point 2.
    EXPECT_EQ(test::Art(area->image(), QColor(0x00, 0x00, 0x80))[3], "..########........");

    window.show();
    QApplication::processEvents();
    const QImage shown = area->grab().toImage();
    const QImage inner = shown.copy(area->contentsRect());
    // The grab is converted to RGB32 so it can be compared pixel for pixel with image().
    EXPECT_EQ(inner.convertToFormat(QImage::Format_RGB32), area->image());

    area->clear();
    EXPECT_TRUE(ShowsOnly(area->image(), LightGrey));
    EXPECT_TRUE(
        ShowsOnly(area->grab().toImage().copy(area->contentsRect()).convertToFormat(QImage::Format_RGB32), LightGrey));
}

TEST(PictureArea, FollowsItsSize)
{
    PictureArea area;
    area.resize(40, 30);
    area.clear();
    EXPECT_EQ(area.image().size(), QSize(area.innerWidth(), area.innerHeight()));
    // Draws something before the resize, so the clear after it must drop the old contents along
    // with the old size.
    area.run(0, 1000, 0);
    area.resize(60, 20);
    QApplication::processEvents();
    area.clear();
    EXPECT_EQ(area.image().size(), QSize(60 - 2 * area.frameWidth(), 20 - 2 * area.frameWidth()));
    EXPECT_TRUE(ShowsOnly(area.image(), LightGrey));
}

} // namespace
} // namespace quintar
