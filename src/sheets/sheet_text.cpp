/*
 * Converts text between Windows-1252 and UTF-8 and checks UTF-8 that arrives in pieces. The
 * 1252-to-UTF-8 path maps each byte to a code point through CodePointOf1252 and encodes it in one
 * to three bytes. The reverse path decodes one UTF-8 sequence of at most three bytes at a time and
 * maps it back through ByteOf1252, failing on the first bad sequence or unmapped character.
 * Utf8Check keeps its decoding state between feed calls, so a character split across two pieces is
 * still judged whole.
 */
#include "sheets/sheet_text.h"

#include "text/win1252.h"

namespace quintar::sheets {

namespace {

// Writes at most three bytes, so it expects code points below U+10000; U+20AC, for example, gives
// E2 82 AC.
void AppendPoint(char32_t point, std::string& out)
{
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

} // namespace

void AppendUtf8FromWindows1252(std::string_view text, std::string& out)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        AppendPoint(CodePointOf1252(byte), out);
    }
}

std::string Utf8FromWindows1252(std::string_view text)
{
    std::string out;
    // The reservation is only a lower bound: each byte from 0x80 upwards grows to two or three
    // bytes.
    out.reserve(text.size());
    AppendUtf8FromWindows1252(text, out);
    return out;
}

bool Windows1252FromUtf8(std::string_view text, std::string& out)
{
    // out is cleared first, and on false it keeps whatever was converted before the failure.
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Windows-1252 has nothing beyond U+FFFF, so four-byte forms fail too.
        std::size_t length;
        char32_t point;
        // Leads C0 and C1 could only begin overlong two-byte forms, and 80 to BF are stray
        // continuation bytes, so all of them fall to the false branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails rather than reading past it.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        const int byte = ByteOf1252(point);
        // The point < 0x800 test rejects overlong three-byte forms such as E0 80 80; a negative
        // byte means the code page has no such character.
        if (byte < 0 || (length == 3 && point < 0x800))
            return false;
        out.push_back(static_cast<char>(byte));
        i += length;
    }
    return true;
}

bool Utf8Check::feed(std::string_view piece)
{
    for (const char c : piece) {
        // good_ never turns true again, so after one bad byte every later call returns false at
        // once.
        if (!good_)
            return false;
        const auto byte = static_cast<unsigned char>(c);
        if (pending_ > 0) {
            if ((byte & 0xC0) != 0x80) {
                good_ = false;
                break;
            }
            point_ = (point_ << 6) | (byte & 0x3F);
            // Checked only once the last continuation byte is in: E0 80 80 decodes to 0, below
            // smallest_ 0x800, and F4 90 80 80 decodes to 0x110000, beyond the Unicode range.
            if (--pending_ == 0 && (point_ < smallest_ || point_ > 0x10FFFF || (point_ >= 0xD800 && point_ <= 0xDFFF)))
                good_ = false;
            continue;
        }
        if (byte < 0x80)
            continue;
        if (byte >= 0xC2 && byte <= 0xDF) {
            pending_ = 1;
            point_ = byte & 0x1F;
            smallest_ = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            pending_ = 2;
            point_ = byte & 0x0F;
            smallest_ = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pending_ = 3;
            point_ = byte & 0x07;
            smallest_ = 0x10000;
        } else {
            good_ = false;
        }
    }
    // True can still leave a character half read; complete() is what tells whether the stream
    // ended on a whole character.
    return good_;
}

} // namespace quintar::sheets
