/*
 * Implements the three delete-all commands. Each first needs the --yes confirmation, then opens
 * the store and reports the row count before it clears anything. Key blanks and vehicles share one
 * path: the table is dropped and the store compacted by the maintenance code, using the store's
 * open table and definition. Pictures take their own path, where rows are deleted in the table and
 * the store is kept as it is.
 */
#include "admin/admin_delete.h"
#include "admin/admin_support.h"

#include "maintenance/picture_store.h"
#include "maintenance/rebuild.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"

#include <iostream>

namespace quintar::admin {

namespace {

// Accepts exactly one argument, "--yes"; "--yes" with any other word, or no argument at all, is
// refused with exit status 2.
bool Confirmed(const char* command, const std::vector<std::string>& arguments)
{
    if (arguments.size() == 1 && arguments[0] == "--yes")
        return true;
    std::cerr << "quintar-admin: " << command
              << " deletes every row of the table; run it again with --yes to go ahead\n";
    return false;
}

int DeleteCatalogue(const AdminContext& context, const std::vector<std::string>& arguments, const char* command,
    maintenance::Catalogue catalogue)
{
    if (!Confirmed(command, arguments))
        return 2;
    // The catalogue decides both the store file and the table, so the two always belong together.
    const bool keyBlanks = catalogue == maintenance::Catalogue::KeyBlanks;
    const char* tableName = keyBlanks ? schema::KeyBlankTableName : schema::VehicleTableName;
    try {
        OpenStore store;
        store.database = OpenCatalogueStore(context, keyBlanks ? schema::KeyBlankStore : schema::VehicleStore);
        store.table = store.database->OpenTable(tableName);
        // The table definition is copied before the drop, for DropTableAndCompact to use when it
        // rebuilds the store.
        store.definition = *store.database->FindTableDef(tableName);
        // Counted before the drop, so the message reports the rows that were there.
        const std::int64_t rows = store.table->RecordCount();
        maintenance::DropTableAndCompact(store, catalogue);
        store.table->Close();
        store.database->Close();
        std::cerr << "deleted " << rows << " rows of " << tableName << "; " << store.database->Path() << " rebuilt\n";
    } catch (const std::exception& e) {
        std::cerr << "quintar-admin: " << command << ": " << Utf8(e.what()) << "\n";
        return 2;
    }
    return 0;
}

} // namespace

int DeleteKeyBlanksCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return DeleteCatalogue(context, arguments, "delete-keyblanks", maintenance::Catalogue::KeyBlanks);
}

int DeleteVehiclesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return DeleteCatalogue(context, arguments, "delete-vehicles", maintenance::Catalogue::Vehicles);
}

int DeletePicturesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (!Confirmed("delete-pictures", arguments))
        return 2;
    try {
        auto database = OpenCatalogueStore(context, schema::PictureStore);
        auto pictures = database->OpenTable(schema::PictureTableName);
        // DeleteAllPictures returns how many rows it removed, and that number goes into the
        // message.
        const std::int64_t rows = maintenance::DeleteAllPictures(*pictures);
        pictures->Close();
        database->Close();
        std::cerr << "deleted " << rows << " pictures of " << database->Path() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "quintar-admin: delete-pictures: " << Utf8(e.what()) << "\n";
        return 2;
    }
    return 0;
}

} // namespace quintar::admin
