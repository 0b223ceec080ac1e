/*
 * Names the counter stored with each stock movement: the machine's host name and the effective
 * user, each with a fallback, cut by ThisCounter to HostSize and UserSize bytes.
 */
#include "stock/counter.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace quintar::stock {

namespace {

constexpr std::size_t HostSize = 64;
constexpr std::size_t UserSize = 32;

std::string HostName()
{
    char buffer[256] = {};
    // Passing one byte less than the zeroed buffer keeps a final terminator even when the name is
    // cut.
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
        return "localhost";
    return buffer;
}

std::string UserName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && entry->pw_name[0])
        return entry->pw_name;
    if (const char* user = std::getenv("USER"); user && user[0])
        return user;
    return std::to_string(::geteuid());
}

} // namespace

Counter ThisCounter()
{
    return { HostName().substr(0, HostSize), UserName().substr(0, UserSize) };
}

} // namespace quintar::stock
