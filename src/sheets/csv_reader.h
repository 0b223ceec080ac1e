#pragma once

// Reads a CSV file (RFC 4180: quoted fields, doubled quotes, line breaks
// inside quotes) record by record, whatever its size, with the line each
// record starts on. The delimiter is found among "," ";" and tab; the text is
// UTF-8 (with or without a byte-order mark) when it is well-formed UTF-8
// throughout, else Windows-1252. Cells come out as UTF-8 either way.

#include "sheets/sheet_reader.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace quintar::sheets {

class CsvReader : public SheetReader {
public:
    // Longer cells, or more cells in a record, refuse the file: nothing a
    // price list holds comes near, and memory stays bounded.
    static constexpr std::size_t MaxCellBytes = 65536;
    static constexpr std::size_t MaxCells = 16384;

    // Opens the file, checks that it is text and finds its encoding and
    // delimiter; throws SheetError (binary data, UTF-16, a file that cannot
    // be read).
    explicit CsvReader(const std::string& path);

    char delimiter() const { return delimiter_; }
    bool isUtf8() const { return utf8_; }

    // The next record into `cells` (UTF-8); false at the end. Lines that are
    // wholly empty are passed over. Throws SheetError for an unclosed quote
    // or a cell or record over the limits.
    bool next(std::vector<std::string>& cells) override;
    // Line of the file (from 1) on which the record last read starts.
    std::int64_t line() const override { return line_; }
    std::int64_t bytesRead() const override { return std::int64_t(start_) + done_ + std::int64_t(position_); }
    std::int64_t bytesTotal() const override { return size_; }

private:
    int get();
    int peek();
    void fill();
    void checkText();
    void sniffDelimiter();
    bool skipEmptyLines();
    bool takeQuoted(int c, std::string& cell);
    void endCell(std::string& cell, std::vector<std::string>& cells);
    [[noreturn]] void fail(const std::string& problem) const;

    std::ifstream file_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::streamoff start_ = 0; // after a byte-order mark
    std::int64_t done_ = 0; // bytes of the buffers before this one
    std::int64_t size_ = 0;
    char delimiter_ = ',';
    bool utf8_ = true;
    std::int64_t line_ = 0;
    std::int64_t nextLine_ = 1;
};

} // namespace quintar::sheets
