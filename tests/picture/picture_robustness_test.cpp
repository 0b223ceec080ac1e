#include "picture/image_canvas.h"
#include "picture/profile_picture.h"
#include "picture/profile_tiff.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace quintar {
namespace {

// Draws into an image and remembers the extent of everything drawn.
class ExtentCanvas final : public ProfileCanvas {
public:
    ImageCanvas image { 40, 30 };
    int calls = 0, minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;

    int innerWidth() const override { return image.innerWidth(); }
    int innerHeight() const override { return image.innerHeight(); }
    void clear() override { image.clear(); }
    void point(int x, int y) override { run(x, x, y); }
    void run(int x1, int x2, int y) override
    {
        ++calls;
        minX = std::min(minX, x1);
        maxX = std::max(maxX, x2);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        image.run(x1, x2, y);
    }
};

// Run under the sanitizer build, this proves the drawing never reads outside
// the text, whatever it is given. Everything else: a broken picture draws
// nothing, a sound one stays within its own box (plus the 7 points a final
// byte 255 may run past the width).
void DrawAndCheck(const std::string& picture)
{
    const StoredPictureHeader header = ReadStoredPicture(picture);
    ExtentCanvas canvas;
    DrawProfilePicture(canvas, picture);
    if (!header.valid) {
        ASSERT_EQ(canvas.calls, 0);
        return;
    }
    if (canvas.calls == 0)
        return;
    const int offX = static_cast<int>(std::nearbyint((canvas.innerWidth() - header.width) / 2.0));
    const int offY = static_cast<int>(std::nearbyint((canvas.innerHeight() - header.height) / 2.0));
    ASSERT_GE(canvas.minX, offX + 1);
    ASSERT_LE(canvas.maxX, offX + header.width + 7);
    ASSERT_GE(canvas.minY, offY + 1);
    ASSERT_LE(canvas.maxY, offY + header.height);
}

std::vector<std::string> SoundPictures(std::mt19937& random)
{
    std::vector<std::string> pictures
        = { test::ReadPictureFixture("white_is_zero_w10.tif"), test::ReadPictureFixture("black_is_zero_n6.tif") };
    for (auto [w, h] : { std::pair(23, 17), std::pair(64, 9), std::pair(3, 50) }) {
        std::vector<bool> black(std::size_t(w * h));
        for (std::size_t i = 0; i < black.size(); ++i)
            black[i] = random() % 3 == 0;
        pictures.push_back(EncodeProfileTiff(w, h, black, int(random() % 2)));
    }
    return pictures;
}

TEST(DrawProfilePicture, SurvivesTruncatedMutatedAndRandomPictures)
{
    std::mt19937 random(20261216);
    const std::vector<std::string> sound = SoundPictures(random);
    ASSERT_FALSE(::testing::Test::HasFailure());

    for (const std::string& picture : sound) {
        ASSERT_TRUE(ReadStoredPicture(picture).valid);
        for (std::size_t length = 0; length <= picture.size(); ++length)
            DrawAndCheck(picture.substr(0, length));
    }

    // Directory words set to the edges of their range, and random bytes.
    const int edgeWords[] = { 0, 1, 5, 6, 7, 8, 0x7FFF, 0x8000, 0xFFFF };
    for (int round = 0; round < 4000; ++round) {
        std::string picture = sound[random() % sound.size()];
        const int changes = 1 + int(random() % 4);
        for (int change = 0; change < changes; ++change) {
            const int directoryEnd = 10 + 12 * 13;
            if (random() % 2) {
                const std::size_t at = (8 + 2 * (random() % ((directoryEnd - 8) / 2))) % (picture.size() - 1);
                const int word = edgeWords[random() % std::size(edgeWords)];
                picture[at] = char(word & 0xFF);
                picture[at + 1] = char(word >> 8);
            } else {
                picture[random() % picture.size()] = char(random());
            }
        }
        if (random() % 4 == 0)
            picture.resize(random() % (picture.size() + 1));
        DrawAndCheck(picture);
        if (::testing::Test::HasFatalFailure())
            return;
    }

    for (int round = 0; round < 2000; ++round) {
        std::string picture(random() % 300, '\0');
        for (char& c : picture)
            c = char(random());
        // Half of them with a small entry count, so the drawing gets past the header.
        if (picture.size() > 10 && round % 2)
            picture[8] = char(6 + random() % 12), picture[9] = 0;
        DrawAndCheck(picture);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace quintar
