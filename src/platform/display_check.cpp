#include "platform/display_check.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quintar {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The X server behind DISPLAY, asked the way Qt's xcb platform asks it
// (libxcb, loaded only for this): a refused connection, a missing server
// and a refused authorisation all count as no display.
bool xServerAnswers()
{
    if (environment("DISPLAY").empty())
        return false;
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return false; // Qt's xcb platform cannot load without it either
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        void* connection = connect(nullptr, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    ::dlclose(xcb);
    return answers;
}

// The Wayland compositor's socket: WAYLAND_DISPLAY (default "wayland-0")
// under XDG_RUNTIME_DIR, or an absolute path; or a socket handed over in
// WAYLAND_SOCKET.
bool waylandAnswers()
{
    if (!environment("WAYLAND_SOCKET").empty())
        return true;
    std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    std::string path = name;
    if (name[0] != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

bool platformReachable(const std::string& platform)
{
    const std::string name = platform.substr(0, platform.find(':'));
    if (name == "xcb")
        return xServerAnswers();
    if (name.rfind("wayland", 0) == 0)
        return waylandAnswers();
    return true;
}

} // namespace

bool DisplayReachable(const std::string& platforms)
{
    if (platforms.empty())
        return xServerAnswers() || waylandAnswers();
    std::istringstream list(platforms);
    for (std::string platform; std::getline(list, platform, ';');)
        if (!platform.empty() && platformReachable(platform))
            return true;
    return false;
}

std::string RequestedPlatforms(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    return environment("QT_QPA_PLATFORM");
}

} // namespace quintar
