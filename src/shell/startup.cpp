#include "shell/startup.h"

#include "finder/number_index.h"
#include "platform/dialog_service.h"
#include "platform/directories.h"
#include "platform/network_mount.h"
#include "shell/app_state.h"
#include "shell/settings.h"
#include "store/catalogue_schema.h"
#include "store/server_store.h"
#include "store/store_file.h"
#include "text/win1252.h"

#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quintar {

namespace {

void openStore(OpenStore& target, const std::string& path, const char* tableName)
{
    target.database = store::Database::OpenDatabase(path);
    target.table = target.database->OpenTable(tableName);
    if (auto definition = target.database->FindTableDef(tableName))
        target.definition = std::move(*definition);
}

// Makes a store whole at `path`: its tables written, the file closed and
// sealed.
bool makeWholeStore(const std::string& path, const std::function<void(store::Database&)>& createTables)
{
    try {
        std::unique_ptr<store::Database> made = store::Database::CreateDatabase(path);
        createTables(*made);
        made->Close();
        store::SealStoreFile(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A missing NOTIZ.MDB is made with its empty table. When it cannot be made,
// notes are off for the whole run.
void createNotesStoreIfMissing(AppState& state)
{
    if (state.NotesUnavailable || MakeStoreWhenMissing(state.DataDirectory, schema::NotesStore, CreateNotesTable))
        return;
    state.NotesUnavailable = true;
    Dialogs().message("Konnte Datei *NOTIZ.MDB* nicht anlegen!", MessageIcon::Information);
}

// LAGER.MDB likewise: without it the stock is off for the run.
void createStockStoreIfMissing(AppState& state)
{
    if (state.StockUnavailable || MakeStoreWhenMissing(state.DataDirectory, schema::StockStore, CreateStockTables))
        return;
    state.StockUnavailable = true;
    Dialogs().message("Konnte Datei *LAGER.MDB* nicht anlegen!", MessageIcon::Information);
}

template <typename Step> void ignoringErrors(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

void closeStore(OpenStore& store)
{
    ignoringErrors([&] {
        if (store.table)
            store.table->Close();
    });
    ignoringErrors([&] {
        if (store.database)
            store.database->Close();
    });
}

void deleteIfPresent(const std::string& path)
{
    if (FileExists(path))
        DeleteFile(path);
}

} // namespace

// Another program started at the same moment may be making the store too, so
// it is made whole in a folder of our own beside it and only then put in
// place, never over what is there: who comes second uses the first one's.
bool MakeStoreWhenMissing(
    const std::string& directory, const char* storeName, const std::function<void(store::Database&)>& createTables)
{
    const std::string path = directory + storeName;
    if (FileExists(path))
        return true;
    std::string folder = directory + "." + storeName + ".XXXXXX";
    bool inPlace = false;
    if (::mkdtemp(folder.data())) {
        const std::string made = folder + "/" + storeName;
        inPlace = makeWholeStore(made, createTables) && PlaceWithoutReplacing(made, path);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return inPlace;
}

// The server mode: the four stores in the server's database. The notes store
// is made when missing, as NOTIZ.MDB is, and completed when it is there
// without its table; another counter started at the same moment may be
// doing the same, and then its store is the one opened. The catalogue
// stores must be there.
StoreSizeTexts StartupOnServer(AppState& state)
{
    const store::ServerAddress server(state.Server);
    if (!store::ServerTableExists(server, schema::NotesStore, schema::NotesTableName)) {
        try {
            store::CreateServerDatabaseIfMissing(server, schema::NotesStore, schema::NotesTableName,
                [](store::Database& notes) { CreateNotesTable(notes); });
        } catch (const store::StoreError& error) {
            // A server that went away is no reason to go on without notes.
            if (error.Kind() == store::StoreErrorKind::Io)
                throw;
            state.NotesUnavailable = true;
            Dialogs().message("Konnte Datei *NOTIZ.MDB* nicht anlegen!", MessageIcon::Information);
        }
    }
    if (!store::ServerTableExists(server, schema::StockStore, schema::MovementTableName)) {
        try {
            store::CreateServerDatabaseIfMissing(
                server, schema::StockStore, schema::MovementTableName, CreateStockTables);
        } catch (const store::StoreError& error) {
            if (error.Kind() == store::StoreErrorKind::Io)
                throw;
            state.StockUnavailable = true;
            Dialogs().message("Konnte Datei *LAGER.MDB* nicht anlegen!", MessageIcon::Information);
        }
    }
    auto open = [&](OpenStore& target, const char* storeName, const char* tableName) {
        target.database = store::OpenServerDatabase(server, storeName);
        target.table = target.database->OpenTable(tableName);
        if (auto definition = target.database->FindTableDef(tableName))
            target.definition = std::move(*definition);
    };
    open(state.Pictures, schema::PictureStore, schema::PictureTableName);
    open(state.Vehicles, schema::VehicleStore, schema::VehicleTableName);
    open(state.KeyBlanks, schema::KeyBlankStore, schema::KeyBlankTableName);
    finder::KeepNumberIndex(*state.KeyBlanks.database);
    if (!state.NotesUnavailable)
        open(state.Notes, schema::NotesStore, schema::NotesTableName);
    if (!state.StockUnavailable)
        state.Stock = store::OpenServerDatabase(server, schema::StockStore);
    const std::string where = "Server";
    return { where, where, where };
}

void RequireCatalogueStores(const std::string& dataDirectory)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(dataDirectory, ec))
        throw store::StoreError(
            "Ordner *" + PathText(dataDirectory) + "* existiert nicht!", store::StoreErrorKind::NotFound);
    if (CatalogueStoresIn(dataDirectory) == CatalogueStores::None)
        throw store::StoreError("Im Ordner *" + PathText(dataDirectory) + "* liegt kein Katalog ("
                + schema::KeyBlankStore + ", " + schema::VehicleStore + ", " + schema::PictureStore + ")!",
            store::StoreErrorKind::NotFound);
    // In the order they are opened: the first one missing is reported as its opening would.
    for (const char* store : { schema::PictureStore, schema::VehicleStore, schema::KeyBlankStore })
        if (!FileExists(dataDirectory + store))
            throw store::StoreError(
                "Datei nicht gefunden: " + PathText(dataDirectory + store), store::StoreErrorKind::NotFound);
}

void RefuseNetworkDataFolder(const std::string& dataDirectory)
{
    const std::string type = NetworkFileSystemOf(dataDirectory);
    if (!type.empty())
        throw std::runtime_error(NetworkFolderMessage(PathText(dataDirectory), type));
}

StoreSizeTexts Startup(AppState& state, const DataFolder& dataFolder)
{
    for (int i = 0; i < SupplierCount; ++i)
        state.SupplierNames[static_cast<std::size_t>(i)] = Suppliers()[static_cast<std::size_t>(i)].displayName;
    // The settings come first: with a server set, no data folder is needed
    // or made, and DataDirectory stays empty.
    state.WindowsDirectory = WindowsDirectory();
    ReadSettings(state);
    if (state.SettingsFileTooLarge)
        Dialogs().message(SettingsTooLargeMessage, MessageIcon::Exclamation);
    if (!state.Server.empty())
        return StartupOnServer(state);

    state.DataDirectory = dataFolder.directory;
    if (dataFolder.isUserFolder)
        MakeUserFolder(state.DataDirectory,
            [&](const std::string& folder) { CopyDemoCatalogue(dataFolder.installedDemoCatalogue, folder); });
    RefuseNetworkDataFolder(state.DataDirectory);
    // The catalogue stores are looked for before NOTIZ.MDB is made, so a
    // wrong or emptied folder is reported and left as it was.
    RequireCatalogueStores(state.DataDirectory);

    createNotesStoreIfMissing(state);
    createStockStoreIfMissing(state);

    StoreSizeTexts sizes { StoreSizeText(state.DataDirectory + schema::KeyBlankStore),
        StoreSizeText(state.DataDirectory + schema::VehicleStore),
        StoreSizeText(state.DataDirectory + schema::PictureStore) };

    openStore(state.Pictures, state.DataDirectory + schema::PictureStore, schema::PictureTableName);
    openStore(state.Vehicles, state.DataDirectory + schema::VehicleStore, schema::VehicleTableName);
    openStore(state.KeyBlanks, state.DataDirectory + schema::KeyBlankStore, schema::KeyBlankTableName);
    finder::KeepNumberIndex(*state.KeyBlanks.database);
    if (!state.NotesUnavailable)
        openStore(state.Notes, state.DataDirectory + schema::NotesStore, schema::NotesTableName);
    if (!state.StockUnavailable)
        state.Stock = store::Database::OpenDatabase(state.DataDirectory + schema::StockStore);
    return sizes;
}

void Shutdown(AppState& state)
{
    for (OpenStore* store : { &state.Pictures, &state.Vehicles, &state.KeyBlanks })
        ignoringErrors([&] {
            if (store->table)
                store->table->Close();
        });
    for (OpenStore* store : { &state.Pictures, &state.Vehicles, &state.KeyBlanks })
        ignoringErrors([&] {
            if (store->database)
                store->database->Close();
        });
    // Without a data folder (the server mode, or a start that ended before
    // it was fixed) there are no lock files of ours to delete.
    const bool folderUsed = !state.DataDirectory.empty();
    if (folderUsed)
        for (const char* lockFile : { "MOBILARO.LDB", "QUINTAR.LDB", "PICTURE.LDB" })
            ignoringErrors([&] { deleteIfPresent(state.DataDirectory + lockFile); });
    if (!state.NotesUnavailable) {
        closeStore(state.Notes);
        if (folderUsed)
            ignoringErrors([&] { deleteIfPresent(state.DataDirectory + "NOTIZ.LDB"); });
    }
    if (state.Stock) {
        ignoringErrors([&] { state.Stock->Close(); });
        if (folderUsed)
            ignoringErrors([&] { deleteIfPresent(state.DataDirectory + "LAGER.LDB"); });
    }
    ignoringErrors([&] { WriteSettings(state); });
}

std::string FormatByteCount(std::uint64_t bytes, const std::string& thousandsSeparator)
{
    std::string digits = bytes == 0 ? std::string() : std::to_string(bytes);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += thousandsSeparator;
        grouped += digits[i];
    }
    return grouped + " Byte";
}

std::string LocaleThousandsSeparator()
{
    const QString separator = QLocale::system().groupSeparator();
    std::string converted = FromQString(separator);
    // Some locales group with a narrow no-break space, which Windows-1252 lacks.
    if (separator.isEmpty() || converted.find('?') != std::string::npos)
        return separator.isEmpty() ? std::string() : std::string("\xA0");
    return converted;
}

std::string StoreSizeText(const std::string& path)
{
    if (!FileExists(path))
        return "NA";
    const auto length = FileLength(path);
    return length ? FormatByteCount(*length, LocaleThousandsSeparator()) : "NA";
}

} // namespace quintar
