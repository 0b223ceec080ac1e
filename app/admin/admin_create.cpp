#include "admin/admin_command.h"

#include "platform/directories.h"
#include "store/catalogue_schema.h"

#include <filesystem>
#include <iostream>

namespace quintar::admin {

namespace {

// Creates one store with its empty table unless the file is already there.
// A store that fails half-way is removed again, so a later run can retry.
bool createStore(const std::string& directory, const char* fileName, void (*createTable)(store::Database&),
                 bool quiet)
{
    const std::string path = directory + fileName;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec) {
        if (!FileExists(path)) {
            std::cerr << "quintar-admin: " << path << " is in the way and is no store\n";
            return false;
        }
        return true; // never touch an existing store
    }
    bool created = false;
    try {
        auto database = store::Database::CreateDatabase(path);
        created = true;
        createTable(*database);
        database->Close();
    } catch (const std::exception& error) {
        std::cerr << "quintar-admin: cannot create " << path << ": " << error.what() << "\n";
        if (created) {
            std::filesystem::remove(path, ec);
            std::filesystem::remove(store::LockFilePath(path), ec);
        }
        return false;
    }
    if (!quiet)
        std::cerr << "created " << path << "\n";
    return true;
}

} // namespace

bool CreateMissingStores(const std::string& directory, bool quiet)
{
    bool ok = createStore(directory, schema::KeyBlankStore, [](store::Database& db) { CreateKeyBlankTable(db); }, quiet);
    ok = createStore(directory, schema::VehicleStore, [](store::Database& db) { CreateVehicleTable(db); }, quiet) && ok;
    ok = createStore(directory, schema::PictureStore, [](store::Database& db) { CreatePictureTable(db); }, quiet) && ok;
    return ok;
}

int CreateStores(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (!arguments.empty()) {
        std::cerr << "quintar-admin: create takes no arguments\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(context.dataDirectory, ec);
    return CreateMissingStores(context.dataDirectory, false) ? 0 : 2;
}

} // namespace quintar::admin
