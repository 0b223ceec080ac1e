/*
 * Builds a small catalogue for tests. The constructor creates the key blank, vehicle, picture and
 * notes stores in the fixture's temporary folder, opens each into state_ through Open, and
 * installs state_ as the process state, remembering any earlier one for the destructor to restore.
 * The add methods write rows through the open tables. Catalogue texts pass through Stored, so
 * blanks and scrambled values match what the program reads, while notes go in unscrambled.
 * OpenOnServer replaces the same four stores with server databases, and after disableNotes both
 * notes() and note() find nothing because they check the notes table first.
 */
#include "support/catalogue_fixture.h"

#include "picture/profile_tiff.h"
#include "store/catalogue_schema.h"
#include "store/server_store.h"
#include "text/scramble.h"

namespace quintar::test {

namespace {
// The stored form of an empty value: two blanks, not scrambled.
const char* const NoValue = "  ";

// An empty text becomes NoValue and anything else goes through ScrambleText, so "" is stored as
// two spaces while "12AB" is stored scrambled.
std::string Stored(const std::string& plain)
{
    return plain.empty() ? std::string(NoValue) : ScrambleText(plain);
}

// Takes ownership of database, opens table in it and copies its definition; FindTableDef's result
// is dereferenced, so the table must already be defined in that database.
void Open(OpenStore& store, std::unique_ptr<store::Database> database, const char* table)
{
    store.database = std::move(database);
    store.table = store.database->OpenTable(table);
    store.definition = *store.database->FindTableDef(table);
}
} // namespace

void OpenOnServer(AppState& state, const store::ServerAddress& server)
{
    // Each open store is paired with its table name; the server database for each is that name
    // plus ".MDB".
    const std::pair<OpenStore*, const char*> stores[]
        = { { &state.KeyBlanks, schema::KeyBlankTableName }, { &state.Vehicles, schema::VehicleTableName },
              { &state.Pictures, schema::PictureTableName }, { &state.Notes, schema::NotesTableName } };
    for (const auto& [open, table] : stores) {
        // The table is closed and released before its database closes, and both go before the
        // server database takes their place.
        if (open->table)
            open->table->Close();
        open->table.reset();
        if (open->database)
            open->database->Close();
        Open(*open, store::OpenServerDatabase(server, std::string(table) + ".MDB"), table);
    }
}

CatalogueFixture::CatalogueFixture()
{
    using store::Database;
    state_.DataDirectory = dir_.dir();
    state_.WindowsDirectory = dir_.dir();
    // Fills SupplierNames by index, so it must have room for every entry of Suppliers().
    for (std::size_t i = 0; i < Suppliers().size(); ++i)
        state_.SupplierNames[i] = Suppliers()[i].displayName;

    {
        auto db = Database::CreateDatabase(dir_.file(schema::KeyBlankStore));
        // The object CreateKeyBlankTable returns is released at once; Open then reopens the table
        // by name.
        CreateKeyBlankTable(*db).reset();
        Open(state_.KeyBlanks, std::move(db), schema::KeyBlankTableName);
    }
    {
        auto db = Database::CreateDatabase(dir_.file(schema::VehicleStore));
        CreateVehicleTable(*db).reset();
        Open(state_.Vehicles, std::move(db), schema::VehicleTableName);
    }
    {
        auto db = Database::CreateDatabase(dir_.file(schema::PictureStore));
        CreatePictureTable(*db);
        Open(state_.Pictures, std::move(db), schema::PictureTableName);
    }
    {
        auto db = Database::CreateDatabase(dir_.file(schema::NotesStore));
        CreateNotesTable(*db);
        Open(state_.Notes, std::move(db), schema::NotesTableName);
    }
    // Remembered so the destructor can put back whichever state was installed before, or none.
    previous_ = HasState() ? &State() : nullptr;
    SetState(&state_);
}

CatalogueFixture::~CatalogueFixture()
{
    // The earlier state comes back before any store closes.
    SetState(previous_);
    // A failing Close is swallowed so the destructor never throws and every other store still gets
    // closed.
    for (OpenStore* store : { &state_.Pictures, &state_.Vehicles, &state_.KeyBlanks, &state_.Notes }) {
        try {
            if (store->table)
                store->table->Close();
            if (store->database)
                store->database->Close();
        } catch (const std::exception&) {
        }
    }
    // Stock exists only after addStockStore.
    if (state_.Stock)
        state_.Stock->Close();
}

void CatalogueFixture::addStockStore()
{
    state_.Stock = store::Database::CreateDatabase(dir_.file(schema::StockStore));
    CreateStockTables(*state_.Stock);
    // Cleared only after the stock tables exist, so code under test then treats the stock as
    // present.
    state_.StockUnavailable = false;
}

void CatalogueFixture::addKeyBlank(const KeyBlankNumbers& numbers)
{
    addKeyBlanks({ numbers });
}

void CatalogueFixture::addKeyBlanks(const std::vector<KeyBlankNumbers>& blanks)
{
    // All rows are written inside one transaction on the key blank database.
    store::Table& table = state_.KeyBlankTable();
    state_.KeyBlanks.database->BeginTrans();
    for (const KeyBlankNumbers& numbers : blanks) {
        table.AddNew();
        // Every supplier field gets a value: a field code missing from numbers is stored as
        // NoValue.
        for (const Supplier& supplier : Suppliers()) {
            auto it = numbers.find(supplier.fieldCode);
            table.SetValue(supplier.fieldCode, Stored(it == numbers.end() ? std::string() : it->second));
        }
        table.Update();
    }
    state_.KeyBlanks.database->CommitTrans();
}

void CatalogueFixture::addVehicle(const VehicleRow& vehicle)
{
    // In the same order as VehicleRow::locks, index 0 to 4.
    static const char* const lockFields[] = { "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM" };
    store::Table& table = state_.VehicleTable();
    table.AddNew();
    table.SetValue("MARKE", Stored(vehicle.make));
    table.SetValue("BJ_VON", Stored(vehicle.yearFrom));
    table.SetValue("BJ_BIS", Stored(vehicle.yearTo));
    table.SetValue("TYP", Stored(vehicle.type));
    for (std::size_t i = 0; i < vehicle.locks.size(); ++i)
        table.SetValue(lockFields[i], Stored(vehicle.locks[i]));
    table.SetValue("FZ_TYP", Stored(vehicle.kind));
    table.Update();
}

void CatalogueFixture::addPicture(const std::string& plainName, const std::string& fileBytes)
{
    std::string stored = fileBytes;
    // Zeroes at most the first four bytes; a file shorter than four bytes ends up all zero.
    for (std::size_t i = 0; i < 4 && i < stored.size(); ++i)
        stored[i] = '\0';
    store::Table& table = state_.PictureTable();
    table.AddNew();
    // Only the name is scrambled; the picture bytes go in as changed above.
    table.SetValue("NAME", ScrambleText(plainName));
    table.SetValue("PICTURE", stored);
    table.Update();
}

void CatalogueFixture::addNote(const std::string& key, const std::optional<std::string>& text)
{
    store::Table& table = state_.NotesTable();
    table.AddNew();
    // Key and text are stored unchanged, and a nullopt text is passed on as is.
    table.SetValue("BEZEICHNUNG", key);
    table.SetValue("NOTIZ", text);
    table.Update();
}

std::optional<std::string> CatalogueFixture::note(const std::string& key)
{
    // Reads every row through notes(), so a null text comes back as "" and nullopt means only that
    // no row has the key.
    const auto all = notes();
    auto it = all.find(key);
    if (it == all.end())
        return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> CatalogueFixture::notes()
{
    std::map<std::string, std::string> all;
    if (!state_.Notes.table)
        return all;
    store::Table& table = state_.NotesTable();
    // An empty table is left before MoveFirst is called.
    if (table.RecordCount() == 0)
        return all;
    for (table.MoveFirst(); !table.EOF(); table.MoveNext())
        all[table.Text("BEZEICHNUNG")] = table.Text("NOTIZ");
    return all;
}

void CatalogueFixture::disableNotes()
{
    if (state_.Notes.table)
        state_.Notes.table->Close();
    if (state_.Notes.database)
        state_.Notes.database->Close();
    // Reset after closing, so later calls find the notes store absent.
    state_.Notes.table.reset();
    state_.Notes.database.reset();
    state_.NotesUnavailable = true;
}

std::string CatalogueFixture::PictureFile(int width, int height, const std::vector<bool>& black)
{
    return EncodeProfileTiff(width, height, black);
}

std::string CatalogueFixture::SolidPictureFile(int width, int height)
{
    // Every one of the width x height pixels is black.
    return EncodeProfileTiff(width, height, std::vector<bool>(static_cast<std::size_t>(width * height), true));
}

} // namespace quintar::test
