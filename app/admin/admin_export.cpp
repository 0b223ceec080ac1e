#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <iostream>
#include <set>

namespace quintar::admin {

int ExportCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1 || (arguments[0] != "keyblanks" && arguments[0] != "vehicles"))
        return Fail("export takes keyblanks or vehicles");
    const bool keyBlanks = arguments[0] == "keyblanks";
    try {
        OpenCatalogue source =
            keyBlanks ? OpenCatalogueTable(context, schema::KeyBlankStore, schema::KeyBlankTableName)
                      : OpenCatalogueTable(context, schema::VehicleStore, schema::VehicleTableName);
        store::Table& table = *source.table;
        std::cout << CsvLine(FieldNames(table));
        // No index current: rows come in the order they were stored.
        for (table.MoveFirst(); !table.EOF(); table.MoveNext())
            std::cout << CsvLine(PlainRow(table));
        std::cout.flush();
        return std::cout ? 0 : Fail("cannot write the export");
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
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
    const std::string number = UpperCase1252(TrimBlanks(PathText(numbers[0])));
    if (number.empty())
        return Fail("lookup needs a number");

    try {
        OpenCatalogue source = OpenCatalogueTable(context, schema::KeyBlankStore, schema::KeyBlankTableName);
        store::Table& table = *source.table;
        const std::string key = ScrambleText(number);
        std::set<store::Bookmark> seen; // a blank may carry the number for several suppliers
        std::string found;
        for (int s = 0; s < SupplierCount; ++s) {
            if (supplier >= 0 && s != supplier)
                continue;
            table.SetIndex(Suppliers()[s].fieldCode);
            table.Seek("=", key);
            if (table.NoMatch())
                continue;
            for (; !table.EOF() && table.Text(s) == key; table.MoveNext())
                if (seen.insert(table.GetBookmark()).second)
                    found += CsvLine(PlainRow(table));
        }
        if (found.empty())
            return Fail("no key blank " + numbers[0], 1);
        std::cout << CsvLine(FieldNames(table)) << found << std::flush;
        return std::cout ? 0 : Fail("cannot write the result");
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

} // namespace quintar::admin
