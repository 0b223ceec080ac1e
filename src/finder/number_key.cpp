/*
 * Turns a number as typed or stored into one normalised form, then into the index key built on it
 * (a numbering letter before the scrambled number) and into the worn key cut from that key.
 */
#include "finder/number_key.h"

#include "text/scramble.h"
#include "text/win1252.h"

namespace quintar::finder {

std::string NormaliseNumber(const std::string& text1252)
{
    std::string normalised;
    normalised.reserve(text1252.size());
    // Each separator is skipped without leaving a gap, so "hu 66" and "HU-66" both give "HU66".
    for (char c : text1252) {
        switch (c) {
        case ' ':
        case '-':
        case '.':
        case '/':
        case '_':
            continue;
        default:
            normalised += UpperCase1252(c);
        }
    }
    return normalised;
}

std::string NumberKey(int numbering, const std::string& normalised)
{
    return char('A' + numbering) + ScrambleText(normalised);
}

int KeyNumbering(const std::string& key)
{
    // An empty key gives -1, which no numbering has.
    return key.empty() ? -1 : key[0] - 'A';
}

std::string WornKey(const std::string& key)
{
    // Skips the numbering letter and the scrambled first character of the number; a key of two
    // bytes or fewer gives "".
    return key.size() > 2 ? key.substr(2) : std::string();
}

std::string WornPrefix(const std::string& normalised, int dropped)
{
    // Any characters stand in for those dropped: only the positions count.
    return ScrambleText(std::string(static_cast<std::size_t>(dropped), 'X') + normalised)
        .substr(static_cast<std::size_t>(dropped));
}

} // namespace quintar::finder
