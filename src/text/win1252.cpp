/*
 * Converts between Windows-1252 byte strings and Unicode. A 32-entry table gives the code points
 * of bytes 0x80-0x9F. CodePointOf1252 indexes that table, and ByteOf1252 searches it the other
 * way. ToQString, FromQString and PathText are built on those two. Upper-casing uses a 256-entry
 * table computed at compile time from UpperOf, so the header's inline look-up is one index.
 * PathText first checks the bytes as UTF-8 with DecodeUtf8, and keeps the raw bytes when that
 * check fails.
 */
#include "text/win1252.h"

#include <array>
#include <optional>
#include <vector>

namespace quintar {

namespace {

// Code points of 0x80-0x9F. The five codes the code page leaves undefined map
// to the C1 control of the same value, so every byte survives a round trip.
// clang-format off
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

char FromCodePoint(char16_t u)
{
    const int byte = ByteOf1252(u);
    // A result of -1 from ByteOf1252 means the code page lacks the character, so it becomes '?'.
    return byte < 0 ? '?' : static_cast<char>(byte);
}

// The code points of `bytes` when they are well-formed UTF-8: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& bytes)
{
    std::vector<char32_t> points;
    // Each code point takes at least one byte, so the byte count bounds the number of points.
    points.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        char32_t point;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // The range starts at 0xC2 because leads 0xC0 and 0xC1 could only begin overlong forms
            // of ASCII.
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // 0xF4 is the highest lead that can still stay at or below U+10FFFF; the range check
            // below rejects 0xF4 sequences that go above it.
            length = 4;
            point = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the string makes the whole text invalid.
        if (i + length > bytes.size())
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            // Each continuation byte must have the form 10xxxxxx and adds six payload bits.
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by sequence length, this is the smallest code point that needs that many bytes,
        // so anything below it is overlong. For example, E0 80 80 decodes to 0, which is below
        // 0x800, so it is rejected.
        constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        points.push_back(point);
        i += length;
    }
    return points;
}

} // namespace

namespace {

constexpr unsigned char UpperOf(unsigned char u)
{
    if (u >= 'a' && u <= 'z')
        return static_cast<unsigned char>(u - 0x20);
    // This upper block keeps the ASCII distance of 0x20 between cases, with one code in it left
    // unchanged.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<unsigned char>(u - 0x20);
    // The remaining pairs are not 0x20 apart, so they are listed one by one.
    switch (u) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return u;
    }
}

constexpr std::array<unsigned char, 256> UpperCaseTable()
{
    std::array<unsigned char, 256> table {};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = UpperOf(static_cast<unsigned char>(c));
    return table;
}

} // namespace

// Filled at compile time, so it is ready before any static constructor runs.
const std::array<unsigned char, 256> detail::UpperCaseTable1252 = UpperCaseTable();

std::string UpperCase1252(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper)
        c = UpperCase1252(c);
    return upper;
}

QString ToQString(const std::string& text1252)
{
    QString result;
    // One QChar per byte is enough because every code point the table yields lies in the basic
    // plane.
    result.reserve(qsizetype(text1252.size()));
    for (char c : text1252)
        result.append(QChar(CodePointOf1252(static_cast<unsigned char>(c))));
    return result;
}

std::string FromQString(const QString& text)
{
    std::string result;
    result.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the basic plane is one '?', not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // A lone surrogate, or the high half of a pair, is never in the code page, so it becomes
        // '?'.
        result.push_back(FromCodePoint(c.unicode()));
    }
    return result;
}

std::string TrimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    // An empty or all-blank text gives an empty string.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string PathText(const std::string& path)
{
    const auto points = DecodeUtf8(path);
    if (!points)
        return path;
    std::string text;
    text.reserve(points->size());
    for (const char32_t point : *points)
        text.push_back(point > 0xFFFF ? '?' : FromCodePoint(static_cast<char16_t>(point)));
    return text;
}

char16_t CodePointOf1252(unsigned char byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? HighControlRange[byte - 0x80] : char16_t(byte);
}

int ByteOf1252(char32_t point)
{
    // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point, so only the 0x80-0x9F block
    // needs the search. For example, U+00C4 gives byte 0xC4.
    if (point < 0x80 || (point >= 0xA0 && point <= 0xFF))
        return static_cast<int>(point);
    for (std::size_t i = 0; i < HighControlRange.size(); ++i)
        if (HighControlRange[i] == point)
            return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace quintar
