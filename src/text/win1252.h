#pragma once

#include <QString>
#include <array>
#include <string>

namespace quintar {

// Texts in the core are byte strings of Windows-1252 characters (codes 0-255).
// QString appears only where a widget shows or takes a text.

namespace detail {
extern const std::array<unsigned char, 256> UpperCaseTable1252;
}

// Upper case by the Windows-1252 letters: a-z, à-þ (not ÷), š→Š, œ→Œ, ž→Ž, ÿ→Ÿ.
// A table look-up, as imports upper-case every character they store.
inline char UpperCase1252(char c)
{
    return static_cast<char>(detail::UpperCaseTable1252[static_cast<unsigned char>(c)]);
}
std::string UpperCase1252(const std::string& text);

// The code point of a Windows-1252 byte; the five codes the code page leaves
// undefined keep the C1 control of the same value, so every byte round-trips.
char16_t CodePointOf1252(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int ByteOf1252(char32_t point);

// Full Windows-1252 table, 0x80-0x9F included; a character outside the code
// page becomes "?".
QString ToQString(const std::string& text1252);
std::string FromQString(const QString& text);

// A path, file name or command-line argument as the system holds it (bytes)
// as a Windows-1252 text: converted from UTF-8 when it is valid UTF-8 (a character the code page
// lacks becomes "?"), else its bytes taken as Windows-1252 as they stand, so a
// Latin-1 name from an old disk keeps its letters.
std::string PathText(const std::string& path);

// Removes leading and trailing blanks (spaces only).
std::string TrimBlanks(const std::string& text);

} // namespace quintar
