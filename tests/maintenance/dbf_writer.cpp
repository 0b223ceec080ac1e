/*
 * Builds dBASE files for tests through shapelib and produces legacy code-page bytes through iconv.
 * WriteDbf writes a DbfTable as character fields, with NULL cells, deleted rows and an optional
 * language-driver byte. KeyBlankDbf lays out a table with one column per supplier field code and
 * fills cells by column name, and its result is meant for WriteDbf. Encode turns UTF-8 into a
 * named code page, so a test can store text as an older program would have.
 */
#include "maintenance/dbf_writer.h"

#include "store/catalogue_schema.h"

#include <filesystem>
#include <iconv.h>
#include <shapefil.h>
#include <stdexcept>

namespace quintar::test {

void WriteDbf(const std::string& path, const DbfTable& table)
{
    // shapelib's "LDID/<n>" code-page form records driver n in the file. A driver of 0 passes no
    // code page at all.
    const std::string codePage = table.languageDriver ? "LDID/" + std::to_string(table.languageDriver) : "";
    DBFHandle dbf = DBFCreateEx(path.c_str(), codePage.empty() ? nullptr : codePage.c_str());
    if (!dbf)
        throw std::runtime_error("cannot create " + path);
    for (size_t c = 0; c < table.columns.size(); ++c) {
        // Columns with no width given are 20 characters wide.
        const int width = c < table.widths.size() ? table.widths[c] : 20;
        DBFAddField(dbf, table.columns[c].c_str(), FTString, width, 0);
    }
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const int row = static_cast<int>(r);
        for (size_t c = 0; c < table.columns.size(); ++c) {
            // A row shorter than the column list gets NULL for its missing cells.
            const auto& cell = c < table.rows[r].size() ? table.rows[r][c] : std::nullopt;
            if (cell)
                DBFWriteStringAttribute(dbf, row, static_cast<int>(c), cell->c_str());
            else
                DBFWriteNULLAttribute(dbf, row, static_cast<int>(c));
        }
        // deletedRows holds 0-based row indexes.
        if (table.deletedRows.count(row))
            DBFMarkRecordDeleted(dbf, row, 1);
    }
    DBFClose(dbf);
    // shapelib always names its file "<name>.dbf"
    const std::filesystem::path written = std::filesystem::path(path).replace_extension(".dbf");
    if (written != std::filesystem::path(path))
        std::filesystem::rename(written, path);
}

DbfTable KeyBlankDbf(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows)
{
    DbfTable table;
    // Column order follows Suppliers().
    for (const Supplier& supplier : Suppliers())
        table.columns.push_back(supplier.fieldCode);
    for (const auto& cells : rows) {
        DbfRow row(table.columns.size());
        // A name matching no column is dropped. Cells named by no pair keep their empty default
        // and are written as NULL.
        for (const auto& [name, value] : cells)
            for (size_t c = 0; c < table.columns.size(); ++c)
                if (table.columns[c] == name)
                    row[c] = value;
        table.rows.push_back(row);
    }
    return table;
}

std::string Encode(const std::string& utf8, const char* codePage)
{
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv cannot convert to " + std::string(codePage));
    // The output buffer allows four bytes per input byte, which is more than a single-byte target
    // ever needs.
    std::string in = utf8, out(utf8.size() * 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // A character the target code page cannot hold makes iconv fail, and this throws.
    if (done == size_t(-1))
        throw std::runtime_error("iconv failed on " + utf8);
    // The output is trimmed to just the bytes that were written.
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace quintar::test
