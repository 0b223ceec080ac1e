#pragma once

// Cells of spreadsheets and CSV files travel as UTF-8; the stores hold
// Windows-1252. These convert between the two.

#include <cstddef>
#include <string>
#include <string_view>

namespace quintar::sheets {

// Windows-1252 bytes as UTF-8; every byte has a character.
std::string Utf8FromWindows1252(std::string_view text);
void AppendUtf8FromWindows1252(std::string_view text, std::string& out);

// UTF-8 as Windows-1252 into `out`; false when the text is not well-formed
// UTF-8 or holds a character the code page lacks (`out` is then unusable).
bool Windows1252FromUtf8(std::string_view text, std::string& out);

// Checks UTF-8 that arrives in pieces: a character may be split between two.
class Utf8Check {
public:
    // False once a piece breaks the form.
    bool feed(std::string_view piece);
    // True when everything fed was well-formed and ended on a whole character.
    bool complete() const { return good_ && pending_ == 0; }

private:
    bool good_ = true;
    int pending_ = 0; // continuation bytes still expected
    char32_t point_ = 0; // of the character being read
    char32_t smallest_ = 0; // its smallest code point (no overlong forms)
};

} // namespace quintar::sheets
