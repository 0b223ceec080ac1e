/*
 * Tests how DrawProfilePicture puts a stored one-bit picture on a canvas. It reads bits by
 * photometric, centres the picture with halves rounded to even, and clips what lies outside. Empty
 * or broken input leaves only a cleared canvas. Pictures come from fixtures or EncodeProfileTiff.
 * The results are read back with Art, or with a canvas that records only the first point drawn.
 */
#include "picture/image_canvas.h"
#include "picture/profile_picture.h"
#include "picture/profile_tiff.h"
#include "picture_test_support.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <optional>

namespace quintar {
namespace {

using test::Art;
using test::ReadPictureFixture;

TEST(DrawProfilePicture, DrawsWhiteIsZeroBytesPointByPointAndInRuns)
{
    const std::string picture = ReadPictureFixture("white_is_zero_w10.tif");
    ASSERT_EQ(picture.size(), 192u);
    // Inner 18 × 5, picture 10 × 3: offX = 4, offY = 1; pixel (1, 1) at point (5, 2).
    ImageCanvas canvas(18, 5);
    DrawProfilePicture(canvas, picture);
    // Rows 0 and 1 stay blank because picture row 1 lands on point row offY + 1 = 2, and each
    // row's first pixel is at column offX + 1 = 5.
    const std::vector<std::string> expected = {
        "..................", "..................",
        ".....#......###...", // 129: points 1 and 8; 0xC0: points 9 and 10
        ".............#####", // last byte 255: a run of 8 from point 9, clipped by the area
        ".....########.....", // 0x3F: only bits past the width, nothing drawn
    };
    EXPECT_EQ(Art(canvas.image()), expected);
}

TEST(DrawProfilePicture, BlackIsZeroInvertsEveryByteAndReadsDataAfterTheDirectory)
{
    const std::string picture = ReadPictureFixture("black_is_zero_n6.tif");
    const StoredPictureHeader header = ReadStoredPicture(picture);
    EXPECT_TRUE(header.valid);
    EXPECT_EQ(header.entryCount, 6);
    EXPECT_EQ(header.width, 16);
    EXPECT_EQ(header.height, 2);
    EXPECT_EQ(header.photometric, 1);

    // Inner 18 × 4 with the 16 × 2 picture gives offX = offY = 1, so pixel (1, 1) is at point (2,
    // 2), where the third expected row begins.
    ImageCanvas canvas(18, 4);
    DrawProfilePicture(canvas, picture);
    const std::vector<std::string> expected = {
        "..................",
        "..................",
        "..########........",
        "..#......#.......#",
    };
    EXPECT_EQ(Art(canvas.image()), expected);
}

// Records where the first point went.
class FirstPointCanvas final : public ProfileCanvas {
public:
    FirstPointCanvas(int width, int height)
        : width_(width)
        , height_(height)
    {
    }
    int innerWidth() const override { return width_; }
    int innerHeight() const override { return height_; }
    void clear() override { ++clears; }
    void point(int x, int y) override
    {
        // Only the first point is kept and later ones are ignored, so the test sees where drawing
        // started.
        if (!first)
            first = std::pair(x, y);
    }
    // A run is recorded by its start point, since only the first point matters here.
    void run(int x1, int, int y) override { point(x1, y); }
    std::optional<std::pair<int, int>> first;
    int clears = 0;

private:
    int width_, height_;
};

TEST(DrawProfilePicture, CentresWithHalvesRoundedToEven)
{
    // For example, inner 143 and size 100 give 21.5, rounded to 22; inner 145 gives 22.5, also 22;
    // inner 141 gives 20.5, rounded to 20; inner 97 gives -1.5, rounded to -2.
    struct Case {
        int inner, size, offset;
    };
    // offset = round(inner / 2 - size / 2)
    const Case cases[] = {
        { 143, 100, 22 },
        { 141, 100, 20 },
        { 142, 100, 21 },
        { 145, 100, 22 },
        { 99, 100, 0 },
        { 97, 100, -2 },
        { 95, 100, -2 },
        { 10, 10, 0 },
    };
    // Each case is drawn twice, once as a wide picture and once as a tall one, so the same numbers
    // check horizontal and vertical centring.
    for (const Case& c : cases) {
        std::vector<bool> wide(std::size_t(c.size) * 3), tall(std::size_t(c.size) * 3);
        wide[0] = tall[0] = true; // pixel (1, 1)
        FirstPointCanvas across(c.inner, 3), down(3, c.inner);
        DrawProfilePicture(across, EncodeProfileTiff(c.size, 3, wide));
        DrawProfilePicture(down, EncodeProfileTiff(3, c.size, tall));
        // Both canvases must have got a point before the optionals are dereferenced below.
        ASSERT_TRUE(across.first && down.first);
        // Pixel 1 lands at point offset + 1, so the expected first point is offset + 1 on the
        // centred axis and 1 on the other.
        EXPECT_EQ(*across.first, std::pair(c.offset + 1, 1)) << c.inner << " / " << c.size;
        EXPECT_EQ(*down.first, std::pair(1, c.offset + 1)) << c.inner << " / " << c.size;
    }
}

TEST(DrawProfilePicture, ClipsAPictureLargerThanTheArea)
{
    // A 6 × 6 frame on a 4 × 4 area: offsets -1, so pixels 1-4 show at points 0-3.
    std::vector<bool> frame(36);
    // Sets the top and bottom rows and the left and right columns, giving a one-pixel border.
    for (int i = 0; i < 6; ++i)
        frame[std::size_t(i)] = frame[std::size_t(30 + i)] = frame[std::size_t(6 * i)] = frame[std::size_t(6 * i + 5)]
            = true;
    ImageCanvas canvas(4, 4);
    DrawProfilePicture(canvas, EncodeProfileTiff(6, 6, frame));
    // Only the top row and left column show. The right and bottom border are pixel 6, at point 5,
    // outside the 4 × 4 area.
    EXPECT_EQ(Art(canvas.image()), (std::vector<std::string> { "####", "#...", "#...", "#..." }));
}

// Returns a copy with a little-endian 16-bit word written at offset; offset + 1 must lie inside
// picture.
std::string WithWord(std::string picture, std::size_t offset, int value)
{
    picture[offset] = char(value & 0xFF);
    picture[offset + 1] = char((value >> 8) & 0xFF);
    return picture;
}

// Entry i's value field starts at 10 + 12·(i − 1) + 8.
constexpr std::size_t ValueOf(int entry)
{
    // For example, entry 2 gives 30 and entry 3 gives 42, the width and height values the broken
    // cases overwrite.
    return std::size_t(18 + 12 * (entry - 1));
}

TEST(DrawProfilePicture, ClearsAndDrawsNothingForEmptyOrBrokenPictures)
{
    // An 8 × 2 all-black picture that reads as valid; most broken cases are built from it.
    const std::string good = EncodeProfileTiff(8, 2, std::vector<bool>(16, true));
    std::string shortData = good;
    shortData.pop_back();
    std::string fewEntries = ReadPictureFixture("black_is_zero_n6.tif");
    // The entry count word at offset 8 is lowered from the fixture's 6 to 5.
    fewEntries = WithWord(fewEntries, 8, 5);
    // One byte a row from offset 186: 32580 rows end exactly at offset 32765.
    const std::string atLimit = EncodeProfileTiff(8, 32580, std::vector<bool>(8 * 32580));
    const std::string pastLimit = EncodeProfileTiff(8, 32581, std::vector<bool>(8 * 32581));
    // 186 header bytes plus 32580 rows of one byte make 32766 bytes, so the last index is 32765.
    ASSERT_EQ(atLimit.size() - 1, 32765u);

    const std::vector<std::pair<std::string, std::string>> broken = {
        { "empty text", "" },
        { "header only", good.substr(0, 9) },
        { "no entries", WithWord(good, 8, 0) },
        { "five entries", fewEntries },
        { "width 0", WithWord(good, ValueOf(2), 0) },
        { "height 0", WithWord(good, ValueOf(3), 0) },
        { "tag word 32768", WithWord(good, 10 + 12 * 4, 32768) },
        { "count word 0xFFFF", WithWord(good, 10 + 12 * 8 + 6, 0xFFFF) },
        { "height 65535", WithWord(good, ValueOf(3), 0xFFFF) },
        { "data one byte short", shortData },
        { "directory past the end", WithWord(good, 8, 200) },
        { "data past offset 32765", pastLimit },
    };
    test::ScriptedDialogs dialogs;
    for (const auto& [what, picture] : broken) {
        ImageCanvas canvas(12, 6);
        // A line is drawn first, so the check below proves that broken input still clears the
        // canvas.
        canvas.run(0, 11, 3); // something drawn before
        // Cleared per case, so each case's pointer records are checked on their own.
        dialogs.clear();
        DrawProfilePicture(canvas, picture);
        // A fresh canvas of the same size shows what a clear leaves.
        EXPECT_EQ(Art(canvas.image()), Art(ImageCanvas(12, 6).image())) << what;
        EXPECT_TRUE(dialogs.pointers.empty()) << what << ": the pointer is the caller's";
    }

    // The header reader gives the same verdict on these limits as the drawing does.
    EXPECT_TRUE(ReadStoredPicture(atLimit).valid);
    EXPECT_FALSE(ReadStoredPicture(pastLimit).valid);
    EXPECT_TRUE(ReadStoredPicture(good).valid);
    EXPECT_FALSE(ReadStoredPicture(shortData).valid);
}

} // namespace
} // namespace quintar
