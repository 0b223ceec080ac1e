#pragma once

// A desktop with a dark colour theme, for the windows that keep the design's
// own colours whatever the desktop's.

#include <QPalette>

namespace quintar::test {

// While it lives, the application's palette is dark: near-black backgrounds
// (window, base, button) and near-white texts. The palette before it comes
// back at its end.
class DarkDesktopTheme {
public:
    DarkDesktopTheme();
    ~DarkDesktopTheme();
    DarkDesktopTheme(const DarkDesktopTheme&) = delete;
    DarkDesktopTheme& operator=(const DarkDesktopTheme&) = delete;

private:
    QPalette desktop_;
};

} // namespace quintar::test
