/*
 * Reads a delimited text file through one 64 KiB buffer. The constructor first scans the whole
 * file once to refuse binary or UTF-16 data and to choose between UTF-8 and Windows-1252. It then
 * samples the first chunk to pick the delimiter, rewinding past any byte-order mark each time.
 * next pulls bytes through peek and get, which refill the buffer on demand, and splits records
 * with a small state machine over quotes, delimiters and line ends. Line numbers and byte counts
 * run on across buffers for progress and messages.
 */
#include "sheets/csv_reader.h"

#include "sheets/sheet_error.h"
#include "sheets/sheet_text.h"

#include <array>
#include <string_view>

namespace quintar::sheets {

namespace {

constexpr std::size_t ChunkBytes = 65536;
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Control characters have no place in a text list; binary data is full of them.
bool IsJunkByte(unsigned char byte)
{
    // Tab, LF and CR are the only control bytes allowed; a NUL (0x00) or a form feed (0x0C) marks
    // the file as binary.
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// Cells per record for the first records of `sample` split at `delimiter`,
// quotes respected; the last record is left out when the sample is cut.
std::vector<std::size_t> CellCounts(std::string_view sample, char delimiter, bool cut)
{
    std::vector<std::size_t> counts;
    // A record without delimiters is one cell. `blank` stays true until the record has a
    // character, so empty lines add no count.
    std::size_t cells = 1;
    bool quoted = false;
    bool blank = true;
    for (const char c : sample) {
        if (c == '"') {
            // A doubled quote toggles twice and so leaves the quoted state as it was.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (!blank)
                counts.push_back(cells);
            cells = 1;
            blank = true;
            // Only the first 20 non-empty records are counted.
            if (counts.size() == 20)
                return counts;
            continue;
        } else if (!quoted && c == delimiter) {
            ++cells;
        }
        blank = false;
    }
    // A cut sample may end inside a record, so that partial record is not counted.
    if (!blank && !cut)
        counts.push_back(cells);
    return counts;
}

} // namespace

CsvReader::CsvReader(const std::string& path)
    : file_(path, std::ios::binary)
    , buffer_(ChunkBytes)
{
    if (!file_)
        throw SheetError("Datei kann nicht gelesen werden");
    checkText();
    sniffDelimiter();
}

void CsvReader::fail(const std::string& problem) const
{
    throw SheetError(problem);
}

// One pass over the whole file: text or not, UTF-8 or not. Memory stays flat.
void CsvReader::checkText()
{
    std::array<char, 4> head {};
    file_.read(head.data(), head.size());
    const std::string_view first(head.data(), static_cast<std::size_t>(file_.gcount()));
    // These are the UTF-16 byte-order marks, little- and big-endian.
    if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF"))
        fail("Textdatei in UTF-16; bitte als UTF-8 oder Windows-1252 speichern");
    const bool marked = first.starts_with(Utf8Mark);
    start_ = marked ? std::streamoff(Utf8Mark.size()) : 0;
    // Reading 4 bytes from a shorter file sets eof and fail, and seekg would not move until the
    // flags are cleared.
    file_.clear();
    file_.seekg(start_);

    Utf8Check check;
    // The last short read sets fail and ends the loop, but gcount still gives the bytes it got.
    while (file_) {
        file_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const std::string_view piece(buffer_.data(), static_cast<std::size_t>(file_.gcount()));
        for (const char c : piece)
            if (IsJunkByte(static_cast<unsigned char>(c)))
                fail("keine Textdatei (Bin\xE4rdaten)");
        check.feed(piece);
        size_ += std::int64_t(piece.size());
    }
    // The mark is added back so that bytesTotal and bytesRead count from the same start.
    size_ += std::int64_t(start_);
    if (file_.bad())
        fail("Datei kann nicht gelesen werden");
    utf8_ = check.complete();
    // A file marked as UTF-8 is refused rather than read as Windows-1252.
    if (marked && !utf8_)
        fail("als UTF-8 gekennzeichnet, aber kein g\xFCltiges UTF-8");
    file_.clear();
    file_.seekg(start_);
}

// The delimiter that splits the first records most and alike; "," when none
// splits them.
void CsvReader::sniffDelimiter()
{
    file_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const auto got = static_cast<std::size_t>(file_.gcount());
    const std::string_view sample(buffer_.data(), got);
    // A full buffer means the file may go on past the sample.
    const bool cut = got == buffer_.size();
    std::size_t bestCells = 1;
    bool bestAlike = false;
    for (const char candidate : { ',', ';', '\t' }) {
        const std::vector<std::size_t> counts = CellCounts(sample, candidate, cut);
        // A candidate must split the first record into at least two cells.
        if (counts.empty() || counts.front() < 2)
            continue;
        bool alike = true;
        for (const std::size_t count : counts)
            alike = alike && count == counts.front();
        // Records that split alike beat records that do not; among equals, more cells win. For
        // "a;b;c\n1;2\n": ',' gives {1,1} and is passed over, ';' gives {3,2} and is taken.
        if ((alike && !bestAlike) || (alike == bestAlike && counts.front() > bestCells)) {
            delimiter_ = candidate;
            bestCells = counts.front();
            bestAlike = alike;
        }
    }
    file_.clear();
    file_.seekg(start_);
}

void CsvReader::fill()
{
    // Adds up the buffers already consumed, so bytesRead is start_ + done_ + position_.
    done_ += std::int64_t(end_);
    position_ = 0;
    end_ = 0;
    // Once the stream has failed, end_ stays 0 and peek keeps returning -1.
    if (!file_)
        return;
    file_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<std::size_t>(file_.gcount());
}

int CsvReader::peek()
{
    if (position_ == end_)
        fill();
    // The byte is returned as unsigned, so 0xFF cannot be mistaken for the end marker -1.
    return position_ < end_ ? static_cast<unsigned char>(buffer_[position_]) : -1;
}

int CsvReader::get()
{
    const int c = peek();
    if (c >= 0)
        ++position_;
    return c;
}

void CsvReader::endCell(std::string& cell, std::vector<std::string>& cells)
{
    // The check runs before adding, so a record may hold exactly MaxCells cells.
    if (cells.size() == MaxCells)
        fail("mehr als " + std::to_string(MaxCells) + " Spalten in Zeile " + std::to_string(line_));
    if (utf8_)
        cells.push_back(std::move(cell));
    else
        cells.push_back(Utf8FromWindows1252(cell));
    cell.clear();
}

bool CsvReader::skipEmptyLines()
{
    for (;;) {
        const int c = peek();
        if (c < 0)
            return false;
        if (c != '\n' && c != '\r')
            return true;
        get();
        // CR LF counts as one line end; a lone CR or LF also ends a line.
        if (c == '\r' && peek() == '\n')
            get();
        ++nextLine_;
    }
}

// A character inside quotes; false once the quotes close.
bool CsvReader::takeQuoted(int c, std::string& cell)
{
    if (c == '"') {
        // Two quotes in a row stand for one literal quote; a single quote closes the quoted part.
        if (peek() != '"')
            return false;
        get();
        cell.push_back('"');
        return true;
    }
    // Inside quotes, CR LF is counted once, at its LF.
    if (c == '\n' || (c == '\r' && peek() != '\n'))
        ++nextLine_;
    cell.push_back(static_cast<char>(c));
    return true;
}

bool CsvReader::next(std::vector<std::string>& cells)
{
    cells.clear();
    if (!skipEmptyLines())
        return false;
    // Set after the empty lines are skipped, so it is the first line of this record.
    line_ = nextLine_;
    std::string cell;
    bool quoted = false;
    bool wasQuoted = false; // the cell began with a quote
    for (;;) {
        const int c = get();
        if (c < 0) {
            if (quoted)
                fail("Anf\xFChrungszeichen ab Zeile " + std::to_string(line_) + " nicht geschlossen");
            // A last record without a line break is still returned, and a file ending right after
            // a delimiter gives an empty last cell.
            endCell(cell, cells);
            return true;
        }
        if (quoted) {
            quoted = takeQuoted(c, cell);
        } else if (c == delimiter_) {
            endCell(cell, cells);
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && peek() == '\n')
                get();
            ++nextLine_;
            endCell(cell, cells);
            return true;
        } else if (c == '"' && cell.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else {
            cell.push_back(static_cast<char>(c));
        }
        // The check runs after every character, so a cell fails as soon as it passes the limit.
        if (cell.size() > MaxCellBytes)
            fail("Zelle in Zeile " + std::to_string(line_) + " l\xE4nger als " + std::to_string(MaxCellBytes)
                + " Zeichen");
    }
}

} // namespace quintar::sheets
