#include "admin/admin_command.h"

#include "finder/number_index.h"

#include "admin/admin_support.h"
#include "platform/directories.h"
#include "store/catalogue_schema.h"
#include "store/server_schema.h"
#include "store/server_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace quintar::admin {

namespace {

const char* const Stores[] = { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore };

// Creates one store with its empty table unless the file is already there.
// A store that fails half-way is removed again, so a later run can retry.
bool createStore(const std::string& directory, const char* fileName, void (*createTable)(store::Database&), bool quiet)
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
    bool ok = createStore(
        directory, schema::KeyBlankStore,
        [](store::Database& db) {
            CreateKeyBlankTable(db);
            finder::CreateNumberIndex(db);
        },
        quiet);
    ok = createStore(
             directory, schema::VehicleStore, [](store::Database& db) { CreateVehicleTable(db); }, quiet)
        && ok;
    ok = createStore(
             directory, schema::PictureStore, [](store::Database& db) { CreatePictureTable(db); }, quiet)
        && ok;
    return ok;
}

// On the server: the five stores with their empty tables, where they are
// missing; stores made by an older version brought up to this one's.
bool CreateMissingServerStores(const std::string& uri)
{
    try {
        const store::ServerAddress server(uri);
        const struct {
            const char* store;
            const char* table;
            void (*createTable)(store::Database&);
        } stores[] = { { schema::KeyBlankStore, schema::KeyBlankTableName,
                           [](store::Database& db) {
                               CreateKeyBlankTable(db);
                               finder::CreateNumberIndex(db); // as in a folder: imports keep it from the first row
                           } },
            { schema::VehicleStore, schema::VehicleTableName, [](store::Database& db) { CreateVehicleTable(db); } },
            { schema::PictureStore, schema::PictureTableName, [](store::Database& db) { CreatePictureTable(db); } },
            // Made here, it belongs to the maintenance role, whose grants a counter's role needs.
            { schema::NotesStore, schema::NotesTableName, [](store::Database& db) { CreateNotesTable(db); } },
            // Its last table: a store made without it is completed.
            { schema::StockStore, schema::MovementTableName, CreateStockTables } };
        for (const auto& s : stores) {
            const int version = store::UpgradeServerStore(server, s.store);
            if (version != 0 && version < store::ServerSchemaVersion)
                std::cerr << "brought " << s.store << " on " << Utf8(server.Display()) << " from schema " << version
                          << " to " << store::ServerSchemaVersion << "\n";
            if (version == 0 && store::CreateServerDatabaseIfMissing(server, s.store, s.table, s.createTable))
                std::cerr << "created " << s.store << " on " << Utf8(server.Display()) << "\n";
        }
    } catch (const store::StoreError& error) {
        std::cerr << "quintar-admin: " << Utf8(error.what()) << "\n";
        return false;
    }
    return true;
}

int CreateStores(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (!arguments.empty()) {
        std::cerr << "quintar-admin: create takes no arguments\n";
        return 2;
    }
    if (!context.server.empty())
        return CreateMissingServerStores(context.server) ? 0 : 2;
    const std::string& folder = context.dataDirectory;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Fail("cannot create " + folder + ": " + ec.message());
    // A folder that cannot take a new store is said once, with the reason,
    // rather than once for each store.
    const bool storeMissing = std::any_of(std::begin(Stores), std::end(Stores),
        [&](const char* store) { return !std::filesystem::exists(folder + store, ec); });
    if (storeMissing && ::access(folder.c_str(), W_OK | X_OK) != 0)
        return Fail("cannot create the stores in " + folder + ": " + std::strerror(errno));
    return CreateMissingStores(folder, false) ? 0 : 2;
}

} // namespace quintar::admin
