// The XLSX and ODS readers on arbitrary input. The first byte chooses what
// the rest is: 0, a whole file (zip and all); 1, the sheet XML of an
// otherwise sound XLSX; 2, the content.xml of an otherwise sound ODS. The
// last two reach the XML readers, which random zips seldom do. Only
// SheetError may come out.

#include "fuzz_files.h"
#include "sheets/sheet_error.h"
#include "sheets/sheet_reader.h"

#include <cstdlib>
#include <utility>
#include <vector>
#include <zip.h>

using quintar::sheets::SheetError;

namespace {

using Parts = std::vector<std::pair<const char*, std::string>>;

const Parts& XlsxParts()
{
    static const Parts parts = {
        { "[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>" },
        { "xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
            "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
        { "xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"http://x/styles\" Target=\"styles.xml\"/></Relationships>" },
        { "xl/sharedStrings.xml", "<sst><si><t>ERR</t></si><si><r><t>A</t></r><r><t>1</t></r></si></sst>" },
        { "xl/styles.xml",
            "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
            "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>" },
    };
    return parts;
}

// A zip of `parts` plus `name` holding `content`, at `path`.
void WriteZip(const std::string& path, const Parts& parts, const char* name, const std::string& content)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        std::abort();
    Parts all = parts;
    all.emplace_back(name, content);
    for (const auto& [part, text] : all) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        if (!source || zip_file_add(archive, part, source, ZIP_FL_OVERWRITE) < 0)
            std::abort();
    }
    if (zip_close(archive) != 0) // the buffers are read here
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string path = quintar::fuzz::ScratchDir() + "LISTE";
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        quintar::fuzz::WriteWholeFile(path, data + 1, size - 1);
        break;
    case 1:
        WriteZip(path, XlsxParts(), "xl/worksheets/sheet1.xml", rest);
        break;
    default:
        WriteZip(path, { { "mimetype", "application/vnd.oasis.opendocument.spreadsheet" } }, "content.xml", rest);
        break;
    }
    try {
        const auto reader = quintar::sheets::OpenSheet(path);
        std::vector<std::string> cells;
        std::int64_t rows = 0;
        while (reader->next(cells)) {
            if (cells.empty() || ++rows > 2000000)
                std::abort(); // a row holds something, and rows end
        }
    } catch (const SheetError&) {
    }
    return 0;
}
