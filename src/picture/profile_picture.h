#pragma once

#include <string>

namespace quintar {

// Where DrawProfilePicture draws: the inner size of a picture area in pixels,
// single points and one-pixel-high runs in the area's foreground colour.
// Coordinates outside the area are clipped by the canvas.
class ProfileCanvas {
public:
    virtual ~ProfileCanvas() = default;
    virtual int innerWidth() const = 0;
    virtual int innerHeight() const = 0;
    // Removes every drawing; the area shows its background only.
    virtual void clear() = 0;
    virtual void point(int x, int y) = 0;
    // Points x1..x2 (both included) of row y.
    virtual void run(int x1, int x2, int y) = 0;
};

// The values the drawing takes from a stored picture. `valid` is false when
// the picture breaks the stored layout's limits (fewer than 6 entries, a
// directory word above 32767, data past offset 32765 or shorter than its rows).
struct StoredPictureHeader {
    int entryCount = 0;
    int width = 0;
    int height = 0;
    int photometric = 0;
    bool valid = false;
};

// Reads the fixed-layout header of a stored picture (bytes as characters).
StoredPictureHeader ReadStoredPicture(const std::string& picture);

// Clears the canvas and draws the stored picture centred on it; the mouse
// pointer is the caller's. A picture that breaks the limits draws nothing and
// never reads past the end of the text.
void DrawProfilePicture(ProfileCanvas& area, const std::string& picture);

} // namespace quintar
