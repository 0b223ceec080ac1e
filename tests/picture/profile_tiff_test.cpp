/*
 * Tests EncodeProfileTiff. Its output, read back by ReadStoredPicture and drawn by
 * DrawProfilePicture, gives the same pixels under both photometrics. Its bytes follow a
 * little-endian TIFF layout, with the tags in rising order and the strip data after the directory.
 * It throws invalid_argument for input it cannot store.
 */
#include "picture/image_canvas.h"
#include "picture/profile_picture.h"
#include "picture/profile_tiff.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quintar {
namespace {

// Reads a little-endian 16-bit word; for example, bytes 0x08 0x00 give 8.
int Word(const std::string& s, std::size_t at)
{
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

TEST(EncodeProfileTiff, DrawsBackExactlyInBothPhotometrics)
{
    // Widths around a byte boundary, with black up to the last column so
    // padding bits must stay white.
    for (int width : { 1, 7, 8, 9, 37 }) {
        const int height = 5;
        std::vector<bool> black(std::size_t(width * height));
        // One row and one column larger than the picture, because here pixel (1, 1) is drawn at
        // point (1, 1), leaving row 0 and column 0 blank.
        std::vector<std::string> expected(std::size_t(height) + 1, std::string(std::size_t(width) + 1, '.'));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x * 7 + y * 3) % 5 < 2 || x == width - 1) {
                    black[std::size_t(y * width + x)] = true;
                    expected[std::size_t(y) + 1][std::size_t(x) + 1] = '#'; // pixel (1, 1) is point (1, 1)
                }
        for (int photometric : { 0, 1 }) {
            const std::string file = EncodeProfileTiff(width, height, black, photometric);
            const StoredPictureHeader header = ReadStoredPicture(file);
            EXPECT_TRUE(header.valid);
            EXPECT_EQ(header.photometric, photometric);
            ImageCanvas canvas(width + 1, height + 1); // offsets 0: round(1/2) is 0
            DrawProfilePicture(canvas, file);
            EXPECT_EQ(test::Art(canvas.image()), expected) << "width " << width << " photometric " << photometric;
        }
    }
}

TEST(EncodeProfileTiff, WritesAnOrdinaryTiffInTheStoredLayout)
{
    const std::string file = EncodeProfileTiff(10, 3, std::vector<bool>(30), 1);
    // "II" marks a little-endian file and "*" is the low byte of 42; the directory is expected at
    // offset 8.
    EXPECT_EQ(file.substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(Word(file, 4), 8);
    const int n = Word(file, 8);
    ASSERT_GE(n, 6);
    // The data starts 20 bytes past the last 12-byte entry. A row 10 pixels wide takes 2 bytes, so
    // 3 rows make 6 data bytes.
    const int dataAt = 30 + 12 * n;
    ASSERT_EQ(file.size(), std::size_t(dataAt + 2 * 3));

    const std::vector<std::pair<int, int>> firstSix
        = { { 254, 0 }, { 256, 10 }, { 257, 3 }, { 258, 1 }, { 259, 1 }, { 262, 1 } };
    int previousTag = 0;
    // Each tag must be greater than the one before, and the first six entries are checked by tag
    // and value.
    for (int i = 0; i < n; ++i) {
        const std::size_t entry = std::size_t(10 + 12 * i);
        const int tag = Word(file, entry);
        EXPECT_GT(tag, previousTag);
        previousTag = tag;
        if (i < 6) {
            EXPECT_EQ(std::pair(tag, Word(file, entry + 8)), firstSix[std::size_t(i)]);
        }
        if (tag == 273) { // StripOffsets
            EXPECT_EQ(Word(file, entry + 8), dataAt);
        }
        if (tag == 279) { // StripByteCounts
            EXPECT_EQ(Word(file, entry + 8), 6);
        }
    }
    // With photometric 1 a white pixel is a set bit, so all 6 bytes are 0xFF, including the 6
    // padding bits at the end of each row.
    EXPECT_EQ(file.substr(std::size_t(dataAt)), std::string(6, '\xFF')); // white, black being zero
}

TEST(EncodeProfileTiff, RefusesWhatItCannotStore)
{
    // A pixel count that does not match width × height, width 32768, a negative width and
    // photometric 2 each throw, while an empty 0 × 0 picture is accepted.
    EXPECT_THROW(EncodeProfileTiff(2, 2, std::vector<bool>(3)), std::invalid_argument);
    EXPECT_THROW(EncodeProfileTiff(32768, 1, std::vector<bool>(32768)), std::invalid_argument);
    EXPECT_THROW(EncodeProfileTiff(-1, 1, {}), std::invalid_argument);
    EXPECT_THROW(EncodeProfileTiff(1, 1, { true }, 2), std::invalid_argument);
    EXPECT_NO_THROW(EncodeProfileTiff(0, 0, {}));
}

} // namespace
} // namespace quintar
