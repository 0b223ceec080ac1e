#include "admin/admin_maintenance.h"
#include "admin/admin_support.h"

#include "maintenance/import_engine.h"
#include "store/catalogue_schema.h"

#include <functional>
#include <iostream>

namespace quintar::admin {

namespace {

std::string Stored(std::int64_t rows, const char* storeFile)
{
    return "stored " + std::to_string(rows) + (rows == 1 ? " row in " : " rows in ") + storeFile + "\n";
}

using Importer = maintenance::ImportResult (*)(const std::string&, store::Table&, const maintenance::ProgressCallback&);

int RunImport(const AdminContext& context, const std::vector<std::string>& arguments, const char* command,
              const char* storeFile, const char* tableName, Importer importer)
{
    if (arguments.size() != 1)
        return Fail(std::string(command) + " takes one argument");
    std::int64_t before = 0;
    try {
        OpenCatalogue target = OpenCatalogueTable(context.dataDirectory, storeFile, tableName);
        before = target.table->RecordCount();
        ProgressBar bar;
        try {
            const maintenance::ImportResult result =
                importer(arguments[0], *target.table, [&](std::int64_t done, std::int64_t total) { bar(done, total); });
            bar.finish();
            std::cout << Stored(result.rowsStored, storeFile);
            return 0;
        } catch (const maintenance::ImportError& e) {
            bar.finish();
            // Rows committed before the failure stay; say how many.
            std::cout << Stored(target.table->RecordCount() - before, storeFile);
            return Fail(Utf8(e.what()));
        }
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

} // namespace

int ImportKeyBlanksCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return RunImport(context, arguments, "import-keyblanks", schema::KeyBlankStore, schema::KeyBlankTableName,
                     maintenance::ImportKeyBlanks);
}

int ImportVehiclesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return RunImport(context, arguments, "import-vehicles", schema::VehicleStore, schema::VehicleTableName,
                     maintenance::ImportVehicles);
}

int ImportPicturesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return RunImport(context, arguments, "import-pictures", schema::PictureStore, schema::PictureTableName,
                     maintenance::ImportPictures);
}

} // namespace quintar::admin
