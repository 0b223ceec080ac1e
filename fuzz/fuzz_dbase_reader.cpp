// The dBASE reader on arbitrary files: price lists come from other programs.
// Every column of every row is read; only DbaseError may come out.

#include "fuzz_files.h"
#include "maintenance/dbase_reader.h"
#include "store/catalogue_schema.h"

#include <cstdlib>

using quintar::maintenance::DbaseError;
using quintar::maintenance::DbaseReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = quintar::fuzz::ScratchDir() + "PREISE.DBF";
    quintar::fuzz::WriteWholeFile(path, data, size);
    try {
        DbaseReader reader(path);
        for (const auto& supplier : quintar::Suppliers())
            reader.column(supplier.fieldCode);
        const int columns = static_cast<int>(reader.fields().size());
        std::size_t bytes = 0;
        while (reader.next()) {
            if (reader.rowsRead() > reader.rowCount())
                std::abort(); // read past the rows the header announced
            for (int c = 0; c < columns; ++c)
                if (const auto cell = reader.value(c))
                    bytes += cell->size();
        }
        if (bytes > size * 4 + 64) // a cell is at most its bytes in the file
            std::abort();
    } catch (const DbaseError&) {
    }
    return 0;
}
