/*
 * Copies the catalogue stores that the context opens, plus the notes and stock stores when they
 * exist, into new SQLite stores in a folder that is empty or not there yet. PullCommand checks the
 * folder and takes a ServerImportLock on the key-blank store for the whole copy. For each of the
 * five stores it opens the source, creates the target and passes both to CopyStore, which rebuilds
 * every table except the number index and returns the main table's row count. The key-blank copy
 * is then checked for the demo marker and gets its number index built fresh. A StoreError deletes
 * every target file, every lock file and the folder, if this run made it.
 */
#include "admin/admin_server_tools.h"
#include "admin/admin_support.h"

#include "finder/number_index.h"
#include "store/catalogue_schema.h"
#include "store/definitions.h"
#include "store/demo_marker.h"
#include "store/server_store.h"
#include "store/transaction.h"

#include <filesystem>
#include <iostream>

namespace quintar::admin {

namespace {

// Every table of `source` but the number index into the new store `target`:
// each table's rows in row order in one transaction, then its indexes.
std::int64_t CopyStore(store::Database& source, store::Database& target, const char* mainTable)
{
    std::int64_t mainRows = 0;
    for (const store::TableDef& def : source.TableDefs()) {
        if (finder::IsNumberIndexTable(def.Name))
            continue;
        // The table is created with no indexes, and its indexes are appended only after its rows
        // are committed, so the inserts run against an unindexed table.
        store::TableDef bare = def;
        bare.Indexes.clear();
        target.AppendTableDef(bare);
        std::unique_ptr<store::Table> from = source.OpenTable(def.Name);
        std::unique_ptr<store::Table> to = target.OpenTable(def.Name);
        std::int64_t rows = 0;
        // There is one transaction per table; the caller deletes the whole target file when a
        // StoreError escapes before Commit.
        store::Transaction copying(target);
        for (from->MoveFirst(); !from->EOF(); from->MoveNext()) {
            to->AddNew();
            // Fields are copied by position, which holds because `bare` is a copy of the source
            // definition with the same field order.
            for (std::size_t f = 0; f < def.Fields.size(); ++f)
                to->SetValue(static_cast<int>(f), from->Value(static_cast<int>(f)));
            to->Update();
            ++rows;
        }
        copying.Commit();
        for (const store::Index& index : def.Indexes)
            target.AppendIndex(def.Name, index);
        // Both names go through store::Fold before the compare; when no table matches, 0 is
        // returned.
        if (store::Fold(def.Name) == store::Fold(mainTable))
            mainRows = rows;
    }
    return mainRows;
}

bool EmptyOrMissing(const std::string& folder)
{
    std::error_code ec;
    // exists reports false on an error too, so an unreadable path is treated as missing and
    // create_directories then reports the error.
    if (!std::filesystem::exists(folder, ec))
        return true;
    // A path that is a plain file, or a folder with anything in it, is refused.
    return std::filesystem::is_directory(folder, ec) && std::filesystem::is_empty(folder, ec);
}

} // namespace

// pull --to DIR: the catalogue, the notes and the stock into a new or empty folder.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
int PullCommand(const AdminContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2 || arguments[0] != "--to" || arguments[1].empty())
        return Fail("pull needs --to DIR");
    std::string to = arguments[1];
    // The trailing slash lets `to + p.store` name a file inside the folder.
    if (to.back() != '/')
        to += '/';
    if (!EmptyOrMissing(to))
        return Fail("pull: " + to + " is not an empty folder");
    std::error_code ec;
    // `made` records whether this run creates the folder, so the cleanup removes only a folder it
    // made.
    const bool made = !std::filesystem::exists(to, ec);
    std::filesystem::create_directories(to, ec);
    if (ec)
        return Fail("pull: cannot create " + to + ": " + ec.message());

    struct Pulled {
        const char* store;
        const char* table;
        const char* rowsAre;
        // A store skipped as missing keeps -1 and is left out of the summary.
        std::int64_t rows = -1; // -1: not there to pull
    } pulled[] = { { schema::KeyBlankStore, schema::KeyBlankTableName, "key blanks" },
        { schema::VehicleStore, schema::VehicleTableName, "vehicles" },
        { schema::PictureStore, schema::PictureTableName, "pictures" },
        { schema::NotesStore, schema::NotesTableName, "notes" },
        { schema::StockStore, schema::StockTableName, "stock entries" } };
    bool demo = false;
    try {
        // A push or delete-all on the server refuses until the copy is made.
        std::unique_ptr<store::Database> keyBlanks = OpenCatalogueStore(context, schema::KeyBlankStore);
        const store::ServerImportLock unchanged(*keyBlanks);
        for (Pulled& p : pulled) {
            const bool isKeyBlanks = p.store == std::string(schema::KeyBlankStore);
            std::unique_ptr<store::Database> source;
            try {
                // The key-blank store is already open for the lock, so that same database is
                // reused as the source.
                if (!isKeyBlanks)
                    source = OpenCatalogueStore(context, p.store);
            } catch (const store::StoreError& error) {
                const bool shopOwn
                    = p.store == std::string(schema::NotesStore) || p.store == std::string(schema::StockStore);
                // Only NotFound on the notes or stock store is tolerated; any other error goes to
                // the outer catch, which cleans up.
                if (error.Kind() != store::StoreErrorKind::NotFound || !shopOwn)
                    throw;
                continue; // no notes or stock yet
            }
            store::Database& from = isKeyBlanks ? *keyBlanks : *source;
            std::unique_ptr<store::Database> target = store::Database::CreateDatabase(to + p.store);
            p.rows = CopyStore(from, *target, p.table);
            if (isKeyBlanks) {
                // CopyStore skipped the number index table, so Finish builds it anew in the copy.
                demo = HasDemoMarker(*target);
                finder::NumberIndexBuilder(*target).Finish();
            }
            target->Close();
            if (source)
                source->Close();
        }
        keyBlanks->Close();
    } catch (const store::StoreError& error) {
        // Nothing half-made stays behind.
        for (const Pulled& p : pulled) {
            // Removal is tried for all five names, even those not yet created; errors land in ec
            // and are ignored.
            std::filesystem::remove(to + p.store, ec);
            std::filesystem::remove(store::LockFilePath(to + p.store), ec);
        }
        if (made)
            std::filesystem::remove(to, ec);
        return Fail("pull: " + Utf8(error.what()));
    }
    std::string summary;
    for (const Pulled& p : pulled)
        if (p.rows >= 0)
            summary += (summary.empty() ? "" : ", ") + std::to_string(p.rows) + " " + p.rowsAre;
    std::cout << "pulled " << summary << (demo ? " (demo catalogue)" : "") << " into " << to << "\n";
    return 0;
}

} // namespace quintar::admin
