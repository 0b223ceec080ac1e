#include "platform/profile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quintar {

namespace {

// A carriage return counts as a blank: a file whose line ends were converted
// twice ("\r\r\n") would otherwise keep one at the end of every value.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The whole file, or nothing when it is missing, not an ordinary file,
// unreadable or larger than a settings file can sensibly be.
std::optional<std::string> readProfile(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::size_t>(info.st_size) > MaxProfileFileSize)
        return std::nullopt;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[8192];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        content.append(buffer, count);
        if (content.size() > MaxProfileFileSize) // grew while we read it
            break;
    }
    const bool failed = std::ferror(file) != 0 || content.size() > MaxProfileFileSize;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return content;
}

struct ProfileLines {
    std::vector<std::string> lines; // without their line ends
    std::string lineEnd = "\n"; // kept as the file has it
};

ProfileLines splitLines(const std::string& content)
{
    ProfileLines result;
    std::size_t start = 0;
    bool endSeen = false;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (!endSeen)
                result.lineEnd = "\r\n";
        }
        if (end < content.size())
            endSeen = true;
        result.lines.push_back(std::move(line));
        start = end + 1;
    }
    return result;
}

// The section name of a header line ("[name]"), or nothing.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const std::size_t close = text.find(']');
    return trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of an entry line ("key=value"), or nothing for comments and other lines.
std::optional<std::string> keyOf(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return std::nullopt;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    return trimmed(text.substr(0, equals));
}

std::string valueOf(const std::string& line)
{
    std::string value = trimmed(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Writes beside the file and renames over it, so a crash never leaves half a
// settings file behind.
bool replaceFile(const std::string& linkOrPath, const std::string& content)
{
    // A settings file that is a link (kept with the user's dotfiles) stays one.
    std::string path = linkOrPath;
    if (char* target = ::realpath(linkOrPath.c_str(), nullptr)) {
        path = target;
        std::free(target);
    }
    struct stat info { };
    const bool existed = ::stat(path.c_str(), &info) == 0;
    if (existed && !S_ISREG(info.st_mode))
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, existed ? (info.st_mode & 07777) : 0644);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

bool ProfileFileTooLarge(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && static_cast<std::size_t>(info.st_size) > MaxProfileFileSize;
}

std::string GetPrivateProfileString(
    const std::string& section, const std::string& key, const std::string& defaultValue, const std::string& path)
{
    const auto content = readProfile(path);
    if (!content)
        return defaultValue;
    // Only the first copy of a duplicated section counts, the one a write changes.
    bool inSection = false;
    for (const std::string& line : splitLines(*content).lines) {
        if (const auto name = sectionOf(line)) {
            if (inSection)
                break;
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (const auto name = keyOf(line); name && sameName(*name, key))
            return valueOf(line);
    }
    return defaultValue;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& path)
{
    // A marker no file can hold tells a missing key from an empty value.
    static const std::string missing("\n");
    const std::string value = GetPrivateProfileString(section, key, missing, path);
    if (value == missing)
        return defaultValue;
    std::size_t i = 0;
    while (i < value.size() && isBlank(value[i]))
        ++i;
    const bool negative = i < value.size() && value[i] == '-';
    if (negative)
        ++i;
    long long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-number);
    return number > INT_MAX ? INT_MAX : static_cast<int>(number);
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
bool WritePrivateProfileString(
    const std::string& section, const std::string& key, const std::string& value, const std::string& path)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) || section.find(']') != std::string::npos
        || key.find('=') != std::string::npos || trimmed(key).empty())
        return false;

    ProfileLines profile;
    struct stat info { };
    if (::stat(path.c_str(), &info) == 0) {
        const auto content = readProfile(path);
        if (!content)
            return false; // never replace a file we could not read
        profile = splitLines(*content);
    }
    auto& lines = profile.lines;
    const std::string entry = key + "=" + value;

    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i]); name && sameName(*name, section)) {
            header = i;
            break;
        }
    }
    if (header == lines.size()) {
        if (!lines.empty() && !trimmed(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    } else {
        std::size_t insertAt = header + 1; // after the section's last non-blank line
        bool replaced = false;
        for (std::size_t i = header + 1; i < lines.size() && !sectionOf(lines[i]); ++i) {
            if (const auto name = keyOf(lines[i]); name && sameName(*name, key)) {
                // Keep the key as the file spells it.
                lines[i] = lines[i].substr(0, lines[i].find('=')) + "=" + value;
                replaced = true;
                break;
            }
            if (!trimmed(lines[i]).empty())
                insertAt = i + 1;
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }

    std::string content;
    for (const std::string& line : lines)
        content += line + profile.lineEnd;
    return replaceFile(path, content);
}

std::string ProfileNumber(int value)
{
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace quintar
