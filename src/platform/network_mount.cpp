/*
 * Decides whether a folder lies on a network file system by reading the mount table. Each
 * mountinfo line is split into fields, and its mount point is unescaped and matched against the
 * path. The longest matching point wins, the later one on a tie, and its type is looked up in a
 * fixed list. NetworkFileSystemOf supplies the real table and a normalised path.
 */
#include "platform/network_mount.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace quintar {

namespace {

bool isNetworkType(const std::string& type)
{
    // gluster and ceph also mount through FUSE under these names.
    static constexpr std::array<std::string_view, 14> types { "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
        "fuse.sshfs", "afs", "ceph", "glusterfs", "fuse.glusterfs", "fuse.ceph-fuse", "fuse.ceph", "lustre" };
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Mount points escape blanks, tabs, line breaks and backslashes as \ooo.
std::string unescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The condition ensures three characters follow the backslash, so "/mnt/my\040share"
        // becomes "/mnt/my share"; when they are not all octal digits, the backslash is copied
        // unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// True when `path` is `mountPoint` or lies below it.
bool holds(const std::string& mountPoint, const std::string& path)
{
    // The root holds every absolute path; any other point must end at a '/' in the path, so
    // "/mnt/a" does not hold "/mnt/ab".
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0)
        return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

} // namespace

std::string NetworkFileSystemType(const std::string& mountInfo, const std::string& path)
{
    std::istringstream lines(mountInfo);
    std::string line, bestPoint, bestType;
    bool found = false;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;)
            parts.push_back(part);
        const auto separator = std::find(parts.begin(), parts.end(), "-");
        // Lines are skipped when they lack a "-" followed by a type or when that separator comes
        // before the seventh field; index 4 is the mount point.
        if (parts.size() < 5 || separator == parts.end() || separator + 1 == parts.end()
            || separator - parts.begin() < 6)
            continue;
        const std::string mountPoint = unescaped(parts[4]);
        // A later mount on the same point covers the earlier one.
        if (holds(mountPoint, path) && (!found || mountPoint.size() >= bestPoint.size())) {
            found = true;
            bestPoint = mountPoint;
            bestType = *(separator + 1);
        }
    }
    return found && isNetworkType(bestType) ? bestType : std::string();
}

std::string NetworkFileSystemOf(const std::string& folder)
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ec;
    // Errors are ignored; trailing slashes are then cut so "/mnt/share/" compares as "/mnt/share",
    // while "/" stays.
    std::string path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec).string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return NetworkFileSystemType(text.str(), path);
}

std::string NetworkFolderMessage(const std::string& folder, const std::string& type)
{
    return "Der Datenordner " + folder + " liegt auf einem Netzlaufwerk (" + type
        + "). Dort k\xF6nnen die Datenbankdateien besch\xE4"
          "digt werden, wenn mehrere Rechner sie teilen.\n"
          "F\xFCr mehrere Kassen den Server-Modus verwenden: [DATENBANK] SERVER= in MOBILARO.INI.";
}

} // namespace quintar
