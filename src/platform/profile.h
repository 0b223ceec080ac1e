#pragma once

// Profile (INI) files with the semantics of the Windows profile functions:
// "[section]" headers followed by "key=value" lines. Sections and keys match
// without regard to case (ASCII letters); a write changes only its own line and
// keeps every other line (comments, unknown keys, other sections) as it was.
// Files are byte strings; paths are in the local 8-bit encoding.

#include <string>

namespace quintar {

// Larger files are not read (reads give the default) and not rewritten.
inline constexpr std::size_t MaxProfileFileSize = 1 << 20;

// True when `path` is an ordinary file larger than MaxProfileFileSize.
bool ProfileFileTooLarge(const std::string& path);

// The value under section and key with blanks and tabs around it removed (and
// one pair of surrounding quotes), or `defaultValue` when the file, section or
// key is missing. Of a section that appears twice only the first counts.
std::string GetPrivateProfileString(
    const std::string& section, const std::string& key, const std::string& defaultValue, const std::string& path);

// The number at the start of the value: blanks skipped, an optional minus,
// then the leading decimal digits; a value without digits reads as 0. Numbers
// beyond the range of int are held at its limits. `defaultValue` when the
// file, section or key is missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& path);

// Sets key=value in the section, creating the file, the section or the key as
// needed. False when the file cannot be written, or when a name or the value
// holds a line break (or the section a "]", the key a "="), which would
// change other entries.
bool WritePrivateProfileString(
    const std::string& section, const std::string& key, const std::string& value, const std::string& path);

// The number format of the settings file: one blank (or the minus) then the digits.
std::string ProfileNumber(int value);

} // namespace quintar
