// Writes the same price list as dBASE (shapelib) and as XLSX (libxlsxwriter,
// shared strings as Excel writes them), for timing quintar-admin's imports
// of both as whole processes side by side:
//   build/bench/make_price_lists DIR 100000   → DIR/PREISE.DBF, DIR/PREISE.XLSX
// then, in turn, each into a fresh folder of empty stores, e.g.
//   quintar-admin --data D create && /usr/bin/time -v quintar-admin --data D import-keyblanks DIR/PREISE.XLSX
// and the same with PREISE.DBF; the peak memory beside that of a 1,000-row
// list (make_price_lists SMALL 1000) shows what the size of a list costs.
// The rows are those of bench_import: an Errebi number on every row, a few
// other suppliers filled, most empty.

#include "maintenance/dbf_writer.h"
#include "sheets/sheet_text.h"
#include "store/catalogue_schema.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace quintar;

namespace {

using Row = std::vector<std::pair<std::string, std::string>>;

Row PriceRow(int i)
{
    return { { "ERR", "QX" + std::to_string(1000 + i) + (i % 3 ? "" : "P2") },
        { "SIL", "SQ" + std::to_string(500 + i) }, { "BOE", "BQ-" + std::to_string(700 + i / 2) },
        { "JMA", i % 2 ? "JQ" + std::to_string(i) : "" }, { "CEA", i % 5 ? "" : "CQ" + std::to_string(i) } };
}

bool WriteXlsx(const std::string& path, const std::vector<Row>& rows)
{
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Preise");
    for (int s = 0; s < SupplierCount; ++s)
        worksheet_write_string(sheet, 0, lxw_col_t(s),
            sheets::Utf8FromWindows1252(Suppliers()[std::size_t(s)].displayName).c_str(), nullptr);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& [code, value] : rows[r])
            for (int s = 0; s < SupplierCount; ++s)
                if (!value.empty() && code == Suppliers()[std::size_t(s)].fieldCode)
                    worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(s), value.c_str(), nullptr);
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_price_lists DIR ROWS\n";
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const int count = std::atoi(argv[2]);
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(PriceRow(i));
    test::WriteDbf(dir + "PREISE.DBF", test::KeyBlankDbf(rows));
    if (!WriteXlsx(dir + "PREISE.XLSX", rows)) {
        std::cerr << "make_price_lists: cannot write " << dir << "PREISE.XLSX\n";
        return 1;
    }
    return 0;
}
