// Stored profile pictures on arbitrary bytes: the header reader and the
// drawing. Every point and run must land inside the picture's own rectangle
// (a run of a row's last byte may reach 7 points past the width), and a
// picture the reader calls valid must be drawable without reading past its end.

#include "picture/image_canvas.h"
#include "picture/profile_picture.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using quintar::ProfileCanvas;

// Checks every drawing call against the picture's rectangle on an area of
// 143 x 97 pixels (odd, so the centring rounds).
class CheckingCanvas final : public ProfileCanvas {
public:
    int innerWidth() const override { return 143; }
    int innerHeight() const override { return 97; }
    void clear() override { ++clears; }
    void point(int x, int y) override { check(x, x, y); }
    void run(int x1, int x2, int y) override
    {
        if (x2 - x1 != 7)
            std::abort();
        check(x1, x2, y);
    }

    int left = 0, right = 0, top = 0, bottom = 0;
    int clears = 0;
    long calls = 0;

private:
    void check(int x1, int x2, int y)
    {
        ++calls;
        if (x1 < left || x2 > right || y < top || y > bottom)
            std::abort();
    }
};

int HalfRoundedToEven(int twice)
{
    // Reference for the centring: round(twice / 2), halves to even.
    const int floorHalf = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
    if (twice % 2 == 0)
        return floorHalf;
    return floorHalf % 2 == 0 ? floorHalf : floorHalf + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Stored pictures come from files of at most 32767 bytes, but the field
    // holds whatever was put there.
    const std::string picture(reinterpret_cast<const char*>(data), size);
    const quintar::StoredPictureHeader header = quintar::ReadStoredPicture(picture);

    CheckingCanvas checking;
    const int offX = HalfRoundedToEven(checking.innerWidth() - header.width);
    const int offY = HalfRoundedToEven(checking.innerHeight() - header.height);
    checking.left = offX + 1;
    checking.right = offX + (header.width + 7) / 8 * 8;
    checking.top = offY + 1;
    checking.bottom = offY + header.height;
    quintar::DrawProfilePicture(checking, picture);
    if (checking.clears != 1)
        std::abort();
    if (!header.valid && checking.calls != 0)
        std::abort(); // a broken picture draws nothing

    // The real canvas, smaller than most pictures: its clipping on all sides.
    quintar::ImageCanvas small(17, 9);
    quintar::DrawProfilePicture(small, picture);
    return 0;
}
