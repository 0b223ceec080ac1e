#include "chart/natural_order.h"

namespace quintar::chart {

namespace {

// A digit run is written as this mark, the count of its digits without
// leading zeros, and those digits: a longer run is a larger value. The mark
// sits where the digits sit in ASCII, so numbers still come before letters.
constexpr char NumberMark = '0';

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The letter without case and accent, as one or two ASCII capitals; other
// characters stay as they are.
std::string_view Folded(unsigned char c, char& single)
{
    static const char* const upper = // 0xC0-0xFF
        "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUY\0\0"
        "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUY\0Y";
    if (c >= 'a' && c <= 'z') {
        single = static_cast<char>(c - 'a' + 'A');
        return { &single, 1 };
    }
    switch (c) {
    case 0x8A:
    case 0x9A:
        single = 'S';
        return { &single, 1 }; // Š š
    case 0x8E:
    case 0x9E:
        single = 'Z';
        return { &single, 1 }; // Ž ž
    case 0x9F:
        single = 'Y';
        return { &single, 1 }; // Ÿ
    case 0x8C:
    case 0x9C:
        return "OE"; // Œ œ
    case 0xC6:
    case 0xE6:
        return "AE"; // Æ æ
    case 0xDE:
    case 0xFE:
        return "TH"; // Þ þ
    case 0xDF:
        return "SS"; // ß
    default:
        break;
    }
    if (c >= 0xC0 && upper[c - 0xC0] != '\0') {
        single = upper[c - 0xC0];
        return { &single, 1 };
    }
    single = static_cast<char>(c);
    return { &single, 1 };
}

} // namespace

void AppendNaturalSortKey(std::string& key, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsDigit(text[i])) {
            char single = 0;
            key += Folded(static_cast<unsigned char>(text[i]), single);
            ++i;
            continue;
        }
        // The run goes on over a "." or a blank that stands between two digits.
        std::string digits;
        for (; i < text.size(); ++i) {
            if (IsDigit(text[i]))
                digits += text[i];
            else if ((text[i] == '.' || text[i] == ' ') && i + 1 < text.size() && IsDigit(text[i + 1]))
                continue;
            else
                break;
        }
        const std::size_t first = digits.find_first_not_of('0');
        const std::string_view value
            = first == std::string::npos ? std::string_view() : std::string_view(digits).substr(first);
        key += NumberMark;
        key += static_cast<char>(value.size() + 1); // never a NUL, so no key ends early
        key += value;
    }
}

std::string NaturalSortKey(std::string_view text)
{
    std::string key;
    AppendNaturalSortKey(key, text);
    return key;
}

} // namespace quintar::chart
