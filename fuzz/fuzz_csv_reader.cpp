// The CSV reader on arbitrary files: price lists and stock lists come from
// other programs. Every record is read; only SheetError may come out, and no
// cell grows past the limit or the file.

#include "fuzz_files.h"
#include "sheets/csv_reader.h"
#include "sheets/sheet_error.h"

#include <cstdlib>

using quintar::sheets::CsvReader;
using quintar::sheets::SheetError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = quintar::fuzz::ScratchDir() + "LISTE.CSV";
    quintar::fuzz::WriteWholeFile(path, data, size);
    try {
        CsvReader reader(path);
        std::vector<std::string> cells;
        std::int64_t lastLine = 0;
        while (reader.next(cells)) {
            if (reader.line() <= lastLine || cells.empty())
                std::abort(); // records go forward and hold at least one cell
            lastLine = reader.line();
            std::size_t bytes = 0;
            for (const std::string& cell : cells)
                bytes += cell.size();
            // Windows-1252 takes at most three UTF-8 bytes a character.
            if (bytes > size * 3)
                std::abort();
        }
    } catch (const SheetError&) {
    }
    return 0;
}
