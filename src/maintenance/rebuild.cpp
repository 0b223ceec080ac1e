#include "maintenance/rebuild.h"

#include "finder/number_index.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "store/server_store.h"
#include "store/store_file.h"
#include "store/transaction.h"
#include "text/win1252.h"

#include <filesystem>

namespace quintar::maintenance {

namespace {

namespace fs = std::filesystem;
using store::Database;
using store::StoreError;

const char* TableName(Catalogue catalogue)
{
    return catalogue == Catalogue::KeyBlanks ? schema::KeyBlankTableName : schema::VehicleTableName;
}

std::unique_ptr<store::Table> CreateTable(Database& db, Catalogue catalogue)
{
    return catalogue == Catalogue::KeyBlanks ? CreateKeyBlankTable(db) : CreateVehicleTable(db);
}

void CopyTable(Database& from, Database& to, const store::TableDef& def)
{
    to.AppendTableDef(def);
    auto source = from.OpenTable(def.Name);
    auto target = to.OpenTable(def.Name);
    const int fields = static_cast<int>(def.Fields.size());
    for (source->MoveFirst(); !source->EOF(); source->MoveNext()) {
        target->AddNew();
        for (int i = 0; i < fields; ++i)
            target->SetValue(i, source->Value(i));
        target->Update();
    }
    source->Close();
    target->Close();
}

// Writes the new store under `temp`: every table of `old` but the dropped
// one and the demo marker (what is imported next is no demo), then the
// dropped one created again, empty. The file is closed and sealed when this
// returns.
void BuildReplacement(Database& old, const std::string& temp, Catalogue catalogue)
{
    store::RemoveStoreFile(temp); // left by an earlier run that was cut short
    std::unique_ptr<Database> fresh = Database::CreateDatabase(temp);
    try {
        const std::string dropped = UpperCase1252(TableName(catalogue));
        store::Transaction copy(*fresh);
        // The number index goes with the key blanks: made anew, empty.
        const bool keyBlanks = catalogue == Catalogue::KeyBlanks;
        for (const store::TableDef& def : old.TableDefs())
            if (UpperCase1252(def.Name) != dropped && !IsDemoMarkerTable(def.Name)
                && !(keyBlanks && finder::IsNumberIndexTable(def.Name)))
                CopyTable(old, *fresh, def);
        if (keyBlanks)
            finder::CreateNumberIndex(*fresh);
        copy.Commit();
        CreateTable(*fresh, catalogue)->Close();
        fresh->Close();
        store::SealStoreFile(temp);
    } catch (...) {
        fresh->Close();
        try {
            store::RemoveStoreFile(temp);
        } catch (const StoreError&) {
        }
        throw;
    }
}

void Reopen(OpenStore& store, const std::string& path, const char* tableName)
{
    store.table.reset();
    store.database = Database::OpenDatabase(path);
    store.table = store.database->OpenTable(tableName);
    store.definition = *store.database->FindTableDef(tableName);
    if (UpperCase1252(tableName) == schema::KeyBlankTableName)
        finder::KeepNumberIndex(*store.database);
}

} // namespace

std::string TemporaryStorePath(const std::string& storePath)
{
    const fs::path path(storePath);
    return (path.parent_path() / path.stem()).string() + ".$$$";
}

void DropTableAndCompact(OpenStore& store, Catalogue catalogue)
{
    // A server store has no file to compact: its table is emptied in one
    // transaction, and the cursor opened again as after a rebuild.
    if (store::IsServerStore(*store.database)) {
        const char* tableName = TableName(catalogue);
        Database& db = *store.database;
        store::EmptyServerTable(db, tableName, [&] {
            if (catalogue == Catalogue::KeyBlanks)
                finder::EmptyNumberIndex(db); // empty with the table, in its transaction
            // What is imported next is no demo.
            if (db.FindTableDef(DemoMarkerTableName))
                db.DeleteTableDef(DemoMarkerTableName);
        });
        store.table->Close();
        store.table = store.database->OpenTable(tableName);
        store.definition = *store.database->FindTableDef(tableName);
        return;
    }
    const std::string path = store.database->Path();
    const std::string temp = TemporaryStorePath(path);
    const char* tableName = TableName(catalogue);

    BuildReplacement(*store.database, temp, catalogue);

    store.table->Close();
    store.database->Close();
    try {
        store::ReplaceStoreFile(path, temp);
    } catch (...) {
        try {
            store::RemoveStoreFile(temp);
        } catch (const StoreError&) {
        }
        Reopen(store, path, tableName);
        throw;
    }
    Reopen(store, path, tableName);
}

} // namespace quintar::maintenance
