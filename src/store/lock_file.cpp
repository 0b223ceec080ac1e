/*
 * Keeps the lock-file entries beside a store: each open adds a "host pid" line for this process,
 * each close removes one, and every rewrite first drops lines of programs on this host that no
 * longer run. The path comes from the store's name and follows the case of its extension. An empty
 * entry list deletes the file instead of leaving it empty.
 */
#include "store/lock_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace quintar::store::detail {
namespace {

std::string HostName()
{
    char buffer[256] = {};
    // One byte short of the zeroed buffer, so the name stays terminated even if gethostname
    // truncates it without a terminator.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return "localhost";
    return buffer;
}

std::string OwnEntry()
{
    return HostName() + " " + std::to_string(::getpid());
}

bool IsDeadLocalEntry(const std::string& line, const std::string& host)
{
    std::istringstream in(line);
    std::string entryHost;
    long pid = 0;
    if (!(in >> entryHost >> pid))
        return true; // unreadable: nobody can be holding it
    if (entryHost != host)
        return false;
    // kill with signal 0 only probes: ESRCH means no such process, while EPERM means it runs under
    // another user and so stays listed; a pid of 0 or below never counts as a holder.
    return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

std::vector<std::string> ReadEntries(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void WriteEntries(const std::string& file, const std::vector<std::string>& lines)
{
    std::error_code ec;
    if (lines.empty()) {
        std::filesystem::remove(file, ec);
        return;
    }
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
}

} // namespace

std::string LockFilePathFor(const std::string& storePath)
{
    const std::size_t slash = storePath.find_last_of('/');
    const std::size_t dot = storePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? storePath.substr(0, dot) : storePath;
    const std::string ext = hasExtension ? storePath.substr(dot + 1) : std::string();
    // Lower case unless the extension has an upper-case letter: "QUINTAR.MDB" gives "QUINTAR.LDB",
    // "data.db" gives "data.ldb", and a name with no extension, or with a dot only in a folder
    // name, gets ".LDB".
    const bool lower = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) { return c < 'A' || c > 'Z'; });
    return stem + (lower ? ".ldb" : ".LDB");
}

void AddLockEntry(const std::string& storePath) noexcept
{
    try {
        const std::string file = LockFilePathFor(storePath);
        const std::string host = HostName();
        std::vector<std::string> lines = ReadEntries(file);
        std::erase_if(lines, [&](const std::string& l) { return IsDeadLocalEntry(l, host); });
        lines.push_back(OwnEntry());
        WriteEntries(file, lines);
    } catch (...) {
    }
}

void RemoveLockEntry(const std::string& storePath) noexcept
{
    try {
        const std::string file = LockFilePathFor(storePath);
        const std::string host = HostName();
        std::vector<std::string> lines = ReadEntries(file);
        // Only the first matching line goes, so a store this process opened twice keeps one entry
        // until the second close.
        auto own = std::find(lines.begin(), lines.end(), OwnEntry());
        if (own != lines.end())
            lines.erase(own);
        std::erase_if(lines, [&](const std::string& l) { return IsDeadLocalEntry(l, host); });
        WriteEntries(file, lines);
    } catch (...) {
    }
}

std::vector<std::string> OtherLockEntries(const std::string& storePath)
{
    const std::string host = HostName();
    std::vector<std::string> lines = ReadEntries(LockFilePathFor(storePath));
    std::erase_if(lines, [&](const std::string& l) { return l == OwnEntry() || IsDeadLocalEntry(l, host); });
    return lines;
}

} // namespace quintar::store::detail
