/*
 * Works out the program, data and configuration folders and tests files with stat. The folder
 * results pass through withSlash so they end in "/". Data and configuration follow the XDG
 * variables, with a fallback below the home folder.
 */
#include "platform/directories.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quintar {

namespace {

std::string withSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

// $VARIABLE/quintar/, else ~/FALLBACK/quintar/. XDG: a relative path is
// invalid and is ignored.
std::string xdgDirectory(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // For example, a relative XDG_DATA_HOME="data" is ignored, so the result is home +
    // "/.local/share" + "/quintar/", such as "/home/u/.local/share/quintar/".
    const std::string base = (value && value[0] == '/') ? std::string(value) : homeDirectory() + fallback;
    return withSlash(base) + "quintar/";
}

} // namespace

std::string ProgramDirectory()
{
    // With a running Qt application, Qt's path is used, in the local 8-bit encoding; before one
    // exists, the link /proc/self/exe gives the program file.
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current working folder is returned instead.
    if (ec)
        return withSlash(std::filesystem::current_path(ec).string());
    return withSlash(program.parent_path().string());
}

std::string UserDataDirectory()
{
    return xdgDirectory("XDG_DATA_HOME", "/.local/share");
}

std::string WindowsDirectory()
{
    std::string directory = xdgDirectory("XDG_CONFIG_HOME", "/.config");
    std::error_code ec;
    // Errors are ignored: the path is returned even when the folder could not be created.
    std::filesystem::create_directories(directory, ec);
    return directory;
}

bool FileExists(const std::string& path)
{
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> FileLength(const std::string& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool DeleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

} // namespace quintar
