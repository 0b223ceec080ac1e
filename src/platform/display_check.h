#pragma once

// Whether the window system can be reached, asked before Qt is started: Qt
// ends the program with SIGABRT when none of the platforms it tries can
// start, so the program says so itself first.

#include <string>

namespace quintar {

// The platforms Qt will try, as "-platform" or QT_QPA_PLATFORM give them
// ("xcb", "wayland;xcb", "offscreen", "xcb:option=value"); empty for Qt's
// default. False only when every one of them needs a display server and
// none answers: xcb with no X server behind DISPLAY (or no DISPLAY at all),
// wayland with no socket behind WAYLAND_DISPLAY. The default tries both. A
// platform that needs no display server (offscreen, minimal, vnc, eglfs,
// linuxfb, ...) counts as reachable.
bool DisplayReachable(const std::string& platforms);

// The platforms named by the command line's "-platform NAME" (also
// "--platform"), else by QT_QPA_PLATFORM; empty when neither names one.
std::string RequestedPlatforms(int argc, char** argv);

} // namespace quintar
