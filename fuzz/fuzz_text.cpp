// The text routines on arbitrary bytes. Besides not crashing:
// - PictureBaseName gives a prefix of the trimmed, upper-cased input;
// - a text of at most 30 printable characters without blanks comes back from
//   ScrambleText and UnscrambleText upper-cased, with no code below one, and
//   its stored form holds no blank.

#include "text/scramble.h"
#include "text/win1252.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Printable(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 33)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string base = quintar::PictureBaseName(text);
    const std::string full = quintar::UpperCase1252(quintar::TrimBlanks(text));
    if (full.compare(0, base.size(), base) != 0)
        std::abort();

    const std::string plain = quintar::UnscrambleText(text);
    if (plain.size() != text.size())
        std::abort();

    bool codeBelowOne = false;
    const std::string stored = quintar::ScrambleText(text, &codeBelowOne);
    if (stored.size() != text.size())
        std::abort();
    if (text.size() <= 30 && Printable(text)) {
        if (codeBelowOne || stored.find(' ') != std::string::npos)
            std::abort();
        if (quintar::UnscrambleText(stored) != quintar::UpperCase1252(text))
            std::abort();
    }
    return 0;
}
