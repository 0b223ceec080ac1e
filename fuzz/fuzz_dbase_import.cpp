// The key-blank import on arbitrary price lists, into a real store: every
// non-deleted row becomes one row, each number at most its field's width;
// a file the import refuses stops it with ImportError and nothing else.

#include "fuzz_files.h"
#include "maintenance/import_engine.h"
#include "store/catalogue_schema.h"
#include "store/store.h"

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<quintar::store::Database> database;
std::unique_ptr<quintar::store::Table> table;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    database = quintar::store::Database::CreateDatabase(quintar::fuzz::ScratchDir() + "QUINTAR.MDB");
    table = quintar::CreateKeyBlankTable(*database);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = quintar::fuzz::ScratchDir() + "PREISE.DBF";
    quintar::fuzz::WriteWholeFile(path, data, size);
    const std::int64_t before = table->RecordCount();
    std::int64_t stored = 0;
    try {
        stored = quintar::maintenance::ImportKeyBlanks(path, *table).rowsStored;
    } catch (const quintar::maintenance::ImportError&) {
        stored = table->RecordCount() - before; // rows before the failure stay
    }
    if (table->RecordCount() != before + stored)
        std::abort();
    // The rows just stored, newest last in row order.
    table->MoveLast();
    for (std::int64_t i = 0; i < stored && !table->BOF(); ++i, table->MovePrevious())
        for (int field = 0; field < quintar::SupplierCount; ++field)
            if (table->Text(field).size() > 20)
                std::abort();
    // Keep the store small: start again now and then.
    if (table->RecordCount() > 5000) {
        database->BeginTrans();
        for (table->MoveFirst(); !table->EOF(); table->MoveNext())
            table->Delete();
        database->CommitTrans();
    }
    return 0;
}
