#include "admin/admin_maintenance.h"
#include "admin/admin_sheet_import.h"
#include "admin/admin_support.h"

#include "maintenance/import_engine.h"
#include "maintenance/picture_store.h"
#include "maintenance/sheet_import.h"
#include "platform/stop_request.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "store/server_store.h"
#include "text/win1252.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include <csignal>

namespace quintar::admin {

namespace {

std::string Stored(std::int64_t rows, const char* storeFile)
{
    return "stored " + std::to_string(rows) + (rows == 1 ? " row in " : " rows in ") + storeFile + "\n";
}

// What an import runs: the file, the target, the progress, and the store to
// commit batches on (null: every row commits itself).
using Importer = std::function<maintenance::ImportResult(
    const std::string&, store::Table&, const maintenance::ProgressCallback&, store::Database*)>;

// SIGTERM, SIGINT and SIGHUP end an import after the row in hand, with what
// it stored committed.
void StopOnTerminationSignals()
{
    struct sigaction action { };
    action.sa_handler = [](int) { RequestStop(1); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

// Refuses an import into the demo catalogue: its invented numbers must never
// stand beside a real list. Returns the exit status, or 0 to go on.
int RefuseDemo(store::Database& database, const char* storeFile)
{
    if (!HasDemoMarker(database))
        return 0;
    return Fail(std::string(storeFile) + " holds the demo catalogue; empty it first with quintar-admin "
        + (storeFile == std::string(schema::KeyBlankStore) ? "delete-keyblanks" : "delete-vehicles") + " --yes");
}

int RunImport(const AdminContext& context, std::vector<std::string> arguments, const char* command,
    const char* storeFile, const char* tableName, const Importer& importer)
{
    // Batches unless told otherwise: one commit per row is slow on a large file.
    const auto perRowOption = std::find(arguments.begin(), arguments.end(), "--commit-per-row");
    const bool commitPerRow = perRowOption != arguments.end();
    if (commitPerRow)
        arguments.erase(perRowOption);
    if (arguments.size() != 1)
        return Fail(std::string(command) + " takes one argument");
    try {
        OpenCatalogue target = OpenCatalogueTable(context, storeFile, tableName);
        if (const int refused = RefuseDemo(*target.database, storeFile))
            return refused;
        StopOnTerminationSignals();
        const store::ServerImportLock importing(*target.database);
        ProgressBar bar;
        try {
            const maintenance::ImportResult result = importer(
                arguments[0], *target.table, [&](std::int64_t done, std::int64_t total) { bar(done, total); },
                commitPerRow ? nullptr : target.database.get());
            bar.finish();
            std::cout << Stored(result.rowsStored, storeFile);
            if (result.stopped) {
                std::cerr << maintenance::StoppedImportNote(result) << std::endl;
                return 1;
            }
            return 0;
        } catch (const maintenance::ImportError& e) {
            bar.finish();
            // Rows committed before the failure stay; say how many, as the
            // import counted them: the store may be gone (a server stopped).
            std::cout << Stored(e.rowsCommitted(), storeFile);
            return Fail(Utf8(e.what()));
        }
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

// The notes store while an update may replace numbers (with --overwrite),
// when there is one: the notes follow their blanks.
struct NotesOfImport {
    std::unique_ptr<store::Database> database;
    std::unique_ptr<store::Table> table;

    NotesOfImport(const AdminContext& context, const maintenance::SheetImportOptions& options)
    {
        if (!options.overwrite || options.dryRun || options.kind != maintenance::ListKind::KeyBlanks)
            return;
        if (context.server.empty() && !std::filesystem::exists(context.dataDirectory + schema::NotesStore))
            return;
        database = OpenCatalogueStore(context, schema::NotesStore);
        table = database->OpenTable(schema::NotesTableName);
    }
    ~NotesOfImport()
    {
        if (table)
            table->Close();
        if (database)
            database->Close();
    }
    NotesOfImport(const NotesOfImport&) = delete;
    NotesOfImport& operator=(const NotesOfImport&) = delete;
};

// A price list as CSV, XLSX or ODS: the mapping and counts on stdout, then
// (unless a dry run) what was stored.
int RunSheetImport(
    const AdminContext& context, const ImportArguments& import, const char* storeFile, const char* tableName)
{
    try {
        OpenCatalogue target = OpenCatalogueTable(context, storeFile, tableName);
        if (!import.options.dryRun)
            if (const int refused = RefuseDemo(*target.database, storeFile))
                return refused;
        StopOnTerminationSignals();
        std::optional<store::ServerImportLock> importing;
        if (!import.options.dryRun)
            importing.emplace(*target.database);
        // Notes follow numbers that --overwrite replaces.
        NotesOfImport notes(context, import.options);
        maintenance::SheetImportOptions options = import.options;
        options.notes = notes.table.get();
        ProgressBar bar;
        const maintenance::BatchCommits batches { *target.database };
        try {
            const maintenance::SheetImportReport report = maintenance::ImportSheet(
                import.file, *target.database, *target.table, options,
                [&](std::int64_t done, std::int64_t total) { bar(done, total); },
                import.commitPerRow ? nullptr : &batches);
            bar.finish();
            PrintSheetReport(report, import.options, std::cout);
            if (!import.options.dryRun)
                std::cout << Stored(report.rowsCommitted, storeFile);
            if (report.stopped) {
                std::cerr << report.rowsCommitted << " Zeilen gespeichert, Import nach Zeile " << report.rowsRead
                          << " beendet" << std::endl;
                return 1;
            }
            return 0;
        } catch (const maintenance::ImportError& e) {
            bar.finish();
            if (!import.options.dryRun)
                std::cout << Stored(e.rowsCommitted(), storeFile);
            return Fail(Utf8(e.what()));
        }
    } catch (const store::StoreError& e) {
        return Fail(Utf8(e.what()));
    }
}

int RunListImport(const AdminContext& context, const std::vector<std::string>& arguments, const char* command,
    const char* storeFile, const char* tableName, maintenance::ListKind kind, const Importer& importer)
{
    ImportArguments import;
    if (const std::optional<std::string> wrong = ParseImportArguments(arguments, import))
        return Fail(std::string(command) + ": " + *wrong);
    if (!maintenance::IsDbaseFile(import.file)) {
        import.options.kind = kind;
        return RunSheetImport(context, import, storeFile, tableName);
    }
    if (import.sheetOptions)
        return Fail(std::string(command)
            + ": --sheet, --column, --dry-run and --update are for CSV, XLSX and ODS lists, not for dBASE files");
    return RunImport(context, arguments, command, storeFile, tableName, importer);
}

template <auto Import>
maintenance::ImportResult Batched(const std::string& path, store::Table& target,
    const maintenance::ProgressCallback& progress, store::Database* database)
{
    if (!database)
        return Import(path, target, progress, nullptr, {});
    const maintenance::BatchCommits batches { *database };
    return Import(path, target, progress, &batches, {});
}

} // namespace

int ImportKeyBlanksCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return RunListImport(context, arguments, "import-keyblanks", schema::KeyBlankStore, schema::KeyBlankTableName,
        maintenance::ListKind::KeyBlanks, Batched<maintenance::ImportKeyBlanks>);
}

int ImportVehiclesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    return RunListImport(context, arguments, "import-vehicles", schema::VehicleStore, schema::VehicleTableName,
        maintenance::ListKind::Vehicles, Batched<maintenance::ImportVehicles>);
}

int ImportPicturesCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    // Pictures are few and large: each commits by itself. A folder with a
    // file that cannot be taken is refused whole, so it can be mended and
    // imported again without doubling what was taken.
    return RunImport(context, arguments, "import-pictures", schema::PictureStore, schema::PictureTableName,
        [](const std::string& folder, store::Table& target, const maintenance::ProgressCallback& progress,
            store::Database*) {
            return maintenance::ImportPictures(folder, maintenance::PictureFileNames(folder), target,
                maintenance::BadPictureFile::RefuseFolder, progress);
        });
}

} // namespace quintar::admin
