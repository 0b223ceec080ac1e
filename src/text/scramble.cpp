#include "text/scramble.h"

#include "text/win1252.h"

#include <algorithm>
#include <cctype>

namespace quintar {

// With 33, a printable character (code 32 or above) at position 1..30 never
// becomes a blank: only codes 0..29 could. Printable ASCII stays within
// 35..158 without wrapping, so stored ASCII numbers keep their byte order.
const int ScrambleOffset = 33;

namespace {

// Codes outside 0-255 wrap around, so every stored byte unscrambles again.
char Shifted(char c, int delta)
{
    return char(static_cast<unsigned char>(static_cast<unsigned char>(c) + delta));
}

} // namespace

std::string ScrambleText(const std::string& text, bool* codeBelowOne)
{
    std::string result(text);
    ScrambleInPlace(result, codeBelowOne);
    return result;
}

void ScrambleInPlace(std::string& text, bool* codeBelowOne)
{
    // Trailing blanks stay blanks; empty or blanks only, the text stays as it is.
    const std::size_t end = text.find_last_not_of(' ') + 1; // npos + 1 is 0
    bool belowOne = false;
    for (std::size_t i = 0; i < end; ++i) {
        const int position = int(i) + 1;
        const char upper = UpperCase1252(text[i]);
        belowOne |= static_cast<unsigned char>(upper) - position + ScrambleOffset < 1;
        text[i] = Shifted(upper, ScrambleOffset - position);
    }
    if (codeBelowOne)
        *codeBelowOne = belowOne;
}

std::string UnscrambleText(const std::string& text)
{
    std::string result(text);
    const auto end = std::min(result.find(' '), result.size());
    for (std::size_t i = 0; i < end; ++i)
        result[i] = Shifted(result[i], int(i) + 1 - ScrambleOffset);
    return result;
}

namespace {

// The number the suffix begins with: its leading digits and an optional
// decimal fraction; 0 when it does not begin with a digit.
double LeadingNumber(const std::string& text)
{
    double value = 0;
    std::size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    if (i == 0 || i >= text.size() || text[i] != '.')
        return value;
    double scale = 0.1;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10)
        value += (text[i] - '0') * scale;
    return value;
}

bool IsVariantSuffix(const std::string& suffix)
{
    switch (suffix.size()) {
    case 0:
        return true;
    case 1:
        return LeadingNumber(suffix) > 0;
    case 2:
    case 3:
        return LeadingNumber(suffix) > 9;
    default:
        return false;
    }
}

} // namespace

std::string PictureBaseName(const std::string& text)
{
    std::string s = UpperCase1252(TrimBlanks(text));
    // A P in position 1 or 2 is part of the name, never a variant mark.
    for (std::size_t p = s.size(); p >= 3; --p) {
        if (s[p - 1] != 'P')
            continue;
        if (IsVariantSuffix(TrimBlanks(s.substr(p, 30))))
            return s.substr(0, p - 1);
    }
    return s;
}

} // namespace quintar
