#pragma once

// Reads dBASE III and IV table files (.DBF) row by row. Our own reader,
// because the usual libraries trim leading blanks and forget the code page.
// Memory stays flat whatever the size of the file.

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quintar::maintenance {

// A file that cannot be read as a dBASE table. The message (Windows-1252)
// names the file and the problem.
class DbaseError : public std::runtime_error {
public:
    DbaseError(const std::string& fileTitle, const std::string& problem)
        : std::runtime_error(fileTitle + ": " + problem)
        , fileTitle_(fileTitle)
        , problem_(problem)
    {
    }
    const std::string& fileTitle() const { return fileTitle_; }
    const std::string& problem() const { return problem_; }

private:
    std::string fileTitle_;
    std::string problem_;
};

struct DbaseField {
    std::string name; // upper case, as stored in the file
    char type = 'C'; // 'C' character, 'N' numeric, 'D' date, ...
    int length = 0; // bytes in the record
    int offset = 0; // from the start of the record, after the deleted flag
};

class DbaseReader {
public:
    // Opens the file and checks its header; throws DbaseError.
    explicit DbaseReader(const std::string& path);

    const std::string& path() const { return path_; }
    const std::vector<DbaseField>& fields() const { return fields_; }
    // Rows in the file as its header counts them, deleted ones included.
    std::int64_t rowCount() const { return rowCount_; }
    // The code page the cells are converted from (437, 850 or 1252).
    int codePage() const { return codePage_; }

    // Position of the column named `name` (any case), or -1.
    int column(const std::string& name) const;
    // As column(), but a missing column throws DbaseError.
    int requireColumn(const std::string& name) const;

    // Moves to the next row that is not marked deleted; false at the end.
    // A row that cannot be read throws DbaseError.
    bool next();
    // Rows of the file read so far, deleted ones included: the number of the
    // current row in the file, counting from 1.
    std::int64_t rowsRead() const { return rowsRead_; }

    // The cell of the current row as Windows-1252 text: a character cell
    // keeps its leading blanks and loses its trailing pad; other types are
    // read as their text without padding. An all-blank cell is Null, and so
    // is a number of "*" only or a date of "0" only (empty in those types).
    std::optional<std::string> value(int column) const;
    // The same into `out`, whose buffer serves row after row; false for Null
    // (`out` is then empty).
    bool value(int column, std::string& out) const;

private:
    [[noreturn]] void fail(const std::string& problem) const;

    std::string path_;
    std::ifstream file_;
    std::vector<DbaseField> fields_;
    std::int64_t rowCount_ = 0;
    std::int64_t rowsRead_ = 0;
    int recordLength_ = 0;
    int codePage_ = 1252;
    std::string record_;
};

// The code page of a dBASE language driver byte: 437 and 850 for the DOS
// drivers, 1252 for the Windows ones and for every byte we do not know.
int CodePageOfLanguageDriver(unsigned char driver);

// Converts DOS text (code page 437 or 850) to Windows-1252; a character that
// Windows-1252 lacks becomes "?". Text in 1252 is returned as it is.
std::string ToWindows1252(const std::string& text, int codePage);

} // namespace quintar::maintenance
