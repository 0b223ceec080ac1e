/*
 * Holds the read-only catalogue commands: export of a whole table and lookup of one number. Export
 * writes CSV to stdout or a file, or XLSX to a file. An XLSX bound for stdout is written to a
 * temporary file and then copied to stdout. Lookup normalises and scrambles the number, then seeks
 * it under each supplier's index.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "sheets/sheet_error.h"
#include "sheets/xlsx_writer.h"
#include "store/catalogue_schema.h"
#include "store/open_store_files.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>

#include <cstdlib>
#include <unistd.h>

namespace quintar::admin {

namespace {

// Where an export goes: the terminal's stdout, a CSV file, or an XLSX file
// (libxlsxwriter writes to a path only: to stdout through a temporary file).
struct ExportTarget {
    // An empty format and "csv" both produce CSV; only "xlsx" selects the sheet writer.
    std::string format; // "" (as always: CSV to stdout), "csv" or "xlsx"
    std::string out; // "" or "-": stdout
};

// A temporary file for an XLSX bound for stdout, removed when done.
class TemporaryFile {
public:
    TemporaryFile()
    {
        // mkstemps replaces the six X's and keeps the last 5 characters, ".xlsx", so the writer
        // sees an xlsx name.
        std::string name = (std::filesystem::temp_directory_path() / "quintar-export-XXXXXX.xlsx").string();
        const int fd = ::mkstemps(name.data(), 5);
        if (fd < 0)
            throw std::runtime_error("cannot make a temporary file");
        ::close(fd);
        path_ = name;
    }
    ~TemporaryFile()
    {
        std::error_code ec;
        // Removal errors are ignored so the destructor never throws.
        std::filesystem::remove(path_, ec);
    }
    // Copying is deleted so that no two objects remove the same file.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

int WriteXlsx(store::Table& table, const std::string& sheetName, const std::string& path)
{
    // Errors from the writer are not caught here; they reach ExportCommand's SheetError handler,
    // so the return value is always 0.
    sheets::XlsxWriter writer(path, sheetName);
    writer.writeRow(FieldNames(table));
    for (table.MoveFirst(); !table.EOF(); table.MoveNext())
        writer.writeRow(PlainRow(table));
    writer.close();
    return 0;
}

int WriteCsv(store::Table& table, std::ostream& out)
{
    out << CsvLine(FieldNames(table));
    // No index current: rows come in the order they were stored.
    for (table.MoveFirst(); !table.EOF(); table.MoveNext())
        out << CsvLine(PlainRow(table));
    out.flush();
    return out ? 0 : Fail("cannot write the export");
}

int Export(store::Table& table, const ExportTarget& target, const std::string& sheetName)
{
    // An empty OUT or "-" both mean stdout.
    const bool toStdout = target.out.empty() || target.out == "-";
    if (target.format != "xlsx") {
        if (toStdout)
            return WriteCsv(table, std::cout);
        std::ofstream file(target.out, std::ios::binary);
        if (!file)
            return Fail("cannot write " + target.out);
        return WriteCsv(table, file);
    }
    if (!toStdout)
        return WriteXlsx(table, sheetName, target.out);
    // The temporary file outlives the copy to stdout and is removed when Export returns.
    const TemporaryFile temporary;
    WriteXlsx(table, sheetName, temporary.path());
    std::ifstream written(temporary.path(), std::ios::binary);
    std::cout << written.rdbuf();
    std::cout.flush();
    return std::cout ? 0 : Fail("cannot write the export");
}

} // namespace

int ExportCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words;
    ExportTarget target;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--format") {
            words.push_back(arguments[i]);
            continue;
        }
        // A value other than csv or xlsx, or --format as the last word, is refused.
        if (i + 1 >= arguments.size() || (arguments[i + 1] != "csv" && arguments[i + 1] != "xlsx"))
            return Fail("--format takes csv or xlsx");
        target.format = arguments[++i];
    }
    // Without --format the export is what it always was: one argument, CSV on stdout.
    if (words.empty() || words.size() > (target.format.empty() ? 1U : 2U)
        || (words[0] != "keyblanks" && words[0] != "vehicles"))
        return Fail("export takes keyblanks or vehicles [--format csv|xlsx [OUT]]");
    if (words.size() == 2)
        target.out = words[1];
    const bool keyBlanks = words[0] == "keyblanks";
    try {
        OpenCatalogue source = keyBlanks ? OpenCatalogueTable(context, schema::KeyBlankStore, schema::KeyBlankTableName)
                                         : OpenCatalogueTable(context, schema::VehicleStore, schema::VehicleTableName);
        // The stores' own files are never opened outside the store.
        if (!target.out.empty() && target.out != "-" && store::IsOpenStoreFile(target.out))
            return Fail(target.out + " is a file of an open store");
        // The sheet name follows the table: key blanks or vehicles.
        return Export(*source.table, target, keyBlanks ? "QUINTAR" : "MOBILARO");
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    } catch (const sheets::SheetError& e) {
        return Fail(Utf8(e.what()));
    } catch (const std::runtime_error& e) {
        return Fail(e.what());
    }
}

int LookupCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    std::vector<std::string> numbers;
    int supplier = -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--supplier") {
            numbers.push_back(arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size())
            return Fail("--supplier needs a supplier code");
        supplier = FindSupplier(arguments[++i]);
        if (supplier < 0)
            return Fail("unknown supplier \"" + arguments[i] + "\"");
    }
    if (numbers.size() != 1)
        return Fail("lookup takes one NUMBER [--supplier CODE]");
    // The number is normalised: converted, trimmed and upper-cased. Then it is scrambled, so that
    // it compares with the stored, indexed values.
    const std::string number = UpperCase1252(TrimBlanks(PathText(numbers[0])));
    if (number.empty())
        return Fail("lookup needs a number");

    try {
        OpenCatalogue source = OpenCatalogueTable(context, schema::KeyBlankStore, schema::KeyBlankTableName);
        store::Table& table = *source.table;
        const std::string key = ScrambleText(number);
        // Bookmarks seen under one supplier's index keep the same row from being printed again
        // when another index finds it.
        std::set<store::Bookmark> seen; // a blank may carry the number for several suppliers
        std::string found;
        // A supplier of -1 searches all supplier indexes; otherwise only the chosen one is
        // searched.
        for (int s = 0; s < SupplierCount; ++s) {
            if (supplier >= 0 && s != supplier)
                continue;
            table.SetIndex(Suppliers()[s].fieldCode);
            table.Seek("=", key);
            if (table.NoMatch())
                continue;
            // The walk stops at the first row whose value differs from the key, since equal keys
            // lie together in the index order.
            for (; !table.EOF() && table.Text(s) == key; table.MoveNext())
                if (seen.insert(table.GetBookmark()).second)
                    found += CsvLine(PlainRow(table));
        }
        // Nothing found exits with status 1 rather than 2, so a miss can be told apart from an
        // error.
        if (found.empty())
            return Fail("no key blank " + numbers[0], 1);
        // Rows are collected first, so the header is printed only when something was found.
        std::cout << CsvLine(FieldNames(table)) << found << std::flush;
        return std::cout ? 0 : Fail("cannot write the result");
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

} // namespace quintar::admin
