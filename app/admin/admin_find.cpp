/*
 * Implements find, a search of the key blank numbers through the kept number index, printed as
 * CSV. The index is stepped until it is current, and FindNumber runs on its entries. Each hit is
 * read back from the table, so its line carries every supplier's number for that blank.
 */
#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "finder/number_index.h"
#include "finder/number_search.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <iostream>

namespace quintar::admin {

int FindCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    std::vector<std::string> texts;
    // Without --limit at most 50 results are printed.
    long long limit = 50;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--limit") {
            texts.push_back(arguments[i]);
            continue;
        }
        // used stays 0 when no value follows or stoll throws. A value like "10x" parses 2 of 3
        // characters, so it fails the check below as well.
        std::size_t used = 0;
        try {
            if (i + 1 < arguments.size())
                limit = std::stoll(arguments[++i], &used);
        } catch (const std::exception&) {
        }
        if (used == 0 || used != arguments[i].size() || limit < 1)
            return Fail("--limit needs a whole number of at least 1");
    }
    if (texts.size() != 1)
        return Fail("find takes one TEXT [--limit N]");

    try {
        OpenCatalogue catalogue = OpenCatalogueTable(context, schema::KeyBlankStore, schema::KeyBlankTableName);
        store::Database& db = *catalogue.database;
        // A stale index is brought up to date first; a store that cannot be
        // written is searched from memory.
        const std::shared_ptr<finder::KeptNumberIndex> index = finder::KeptIndexOf(db);
        // Step is given 200 ms at a time and called until it reports the index done.
        while (!index->Step(std::chrono::milliseconds(200))) { }
        finder::NumberEntries& entries = index->Entries();

        const std::vector<finder::FoundNumber> found
            = finder::FindNumber(entries, PathText(texts[0]), static_cast<std::size_t>(limit));
        if (found.empty())
            return Fail("no key blank " + texts[0], 1);
        // The first four columns describe the hit, then come one column per supplier, in the same
        // order as the numbers appended to each line.
        std::vector<std::string> header { "supplier_code", "supplier_name", "number", "match" };
        for (const Supplier& supplier : Suppliers())
            header.push_back(supplier.fieldCode);
        std::string out = CsvLine(header);
        for (const finder::FoundNumber& result : found) {
            const finder::BlankNumbers blank = finder::ReadBlank(*catalogue.table, result.row);
            const Supplier& supplier = Suppliers()[static_cast<std::size_t>(result.numbering)];
            std::vector<std::string> line { supplier.fieldCode, Utf8(supplier.displayName),
                Utf8(blank.numbers[static_cast<std::size_t>(result.numbering)]),
                result.exact          ? "exact"
                    : result.worn > 0 ? "worn"
                                      : "prefix" };
            for (const std::string& number : blank.numbers)
                line.push_back(Utf8(number));
            out += CsvLine(line);
        }
        std::cout << out << std::flush;
        return std::cout ? 0 : Fail("cannot write the result");
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

} // namespace quintar::admin
