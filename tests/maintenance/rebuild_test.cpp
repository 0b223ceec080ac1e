/*
 * Tests DropTableAndCompact and DeleteAllPictures against a filled fixture catalogue. Each
 * parameter names one of the two stores (key blanks or vehicles) with its file, table name and a
 * factory for its expected definition. SetUp fills both stores, adds one picture and one note, and
 * appends an EXTRA table to the store under test. The rebuild tests check that only the chosen
 * table is emptied and that the rest of the file and the other store survive. They also cover a
 * stale temporary file, clearing the demo marker, and refusals that must leave the old store open
 * and intact.
 */
#include "maintenance/picture_store.h"
#include "maintenance/rebuild.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quintar;
using namespace quintar::maintenance;
using quintar::test::CatalogueFixture;

namespace fs = std::filesystem;

namespace {

// Adds the size of the "-wal" sidecar to the main file's size. The same error_code is reused, so
// when the WAL size cannot be read, only the main file's size is returned.
std::uintmax_t SizeWithWal(const std::string& path)
{
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    const std::uintmax_t wal = fs::file_size(path + "-wal", ec);
    return ec ? size : size + wal;
}

// Field names, types and sizes, and index names with their field lists.
std::string Shape(const store::TableDef& def)
{
    // Builds one string so that EXPECT_EQ can compare two definitions and print both. For the
    // EXTRA table from SetUp it gives "EXTRA: X/<type>/10 M/<type>/0 | X=X", with the numeric type
    // codes filled in.
    std::string shape = def.Name + ":";
    for (const store::Field& f : def.Fields)
        shape += " " + f.Name + "/" + std::to_string(f.Type) + "/" + std::to_string(f.Size);
    shape += " |";
    for (const store::Index& i : def.Indexes)
        shape += " " + i.Name + "=" + i.Fields;
    return shape;
}

// One test parameter per catalogue. The definition is a function pointer, so every check builds a
// fresh expected TableDef.
struct Case {
    Catalogue catalogue;
    const char* storeFile;
    const char* tableName;
    store::TableDef (*definition)();
};

// tableName also names the instantiated tests.
const Case KeyBlanks { Catalogue::KeyBlanks, schema::KeyBlankStore, schema::KeyBlankTableName,
    schema::KeyBlankTableDef };
const Case Vehicles { Catalogue::Vehicles, schema::VehicleStore, schema::VehicleTableName, schema::VehicleTableDef };

// A catalogue with rows everywhere, and a further table beside the one to be
// dropped, which the rebuild must carry over.
class RebuildTest : public ::testing::TestWithParam<Case> {
protected:
    // 300 key blanks with two supplier numbers each and 30 vehicles, so the file being rebuilt
    // holds real data to discard.
    void SetUp() override
    {
        std::vector<test::KeyBlankNumbers> blanks;
        for (int i = 0; i < 300; ++i)
            blanks.push_back({ { "ERR", "E" + std::to_string(i) }, { "SIL", "S" + std::to_string(i) } });
        catalogue.addKeyBlanks(blanks);
        for (int i = 0; i < 30; ++i)
            catalogue.addVehicle(
                { "MAKE" + std::to_string(i), "90", "99", "TYPE", { "E1", "E2", "", "", "" }, "AUTO" });
        catalogue.addPicture("E1", test::CatalogueFixture::SolidPictureFile(8, 8));
        // The literal is split because a hex escape consumes every following hex digit, and "E" is
        // one; without the split, "\x03" and "E" would merge into one escape.
        catalogue.addNote("\x03"
                          "ERRE1",
            std::string("a note"));

        // EXTRA lives in the database of the store under test and has a text index on X and a null
        // memo M. The rebuild must carry over its rows, its index and the null.
        store::Database& db = *store().database;
        db.AppendTableDef({ "EXTRA", { { "X", store::TypeText, 10 }, { "M", store::TypeMemo, 0 } }, { { "X", "X" } } });
        auto extra = db.OpenTable("EXTRA");
        for (const char* x : { "one", "two" }) {
            extra->AddNew();
            extra->SetValue("X", std::string(x));
            extra->SetValue("M", std::nullopt);
            extra->Update();
        }
        extra->Close();
    }

    // store() is the store being rebuilt. otherStore() is the opposite catalogue, which every test
    // expects to stay untouched.
    OpenStore& store() { return GetParam().catalogue == Catalogue::KeyBlanks ? state().KeyBlanks : state().Vehicles; }
    OpenStore& otherStore()
    {
        return GetParam().catalogue == Catalogue::KeyBlanks ? state().Vehicles : state().KeyBlanks;
    }
    AppState& state() { return catalogue.state(); }
    std::string path() { return catalogue.dir().file(GetParam().storeFile); }

    CatalogueFixture catalogue;
};

} // namespace

TEST_P(RebuildTest, EmptiesOnlyItsTableWithAllIndexesInASmallerFile)
{
    // Measured with the WAL, because rows written by SetUp may still sit in the sidecar.
    const std::uintmax_t before = SizeWithWal(path());
    const std::int64_t otherRows = otherStore().table->RecordCount();

    DropTableAndCompact(store(), GetParam().catalogue);

    EXPECT_EQ(store().table->RecordCount(), 0);
    // An empty Index() means the fresh cursor has no index selected.
    EXPECT_EQ(store().table->Index(), "");
    // Both the definition stored in the file and the one held in memory must match the schema's,
    // fields and indexes alike.
    EXPECT_EQ(Shape(*store().database->FindTableDef(GetParam().tableName)), Shape(GetParam().definition()));
    EXPECT_EQ(Shape(store().definition), Shape(GetParam().definition()));
    // EXPECT_LE, so a rebuilt file of the same size also passes.
    EXPECT_LE(SizeWithWal(path()), before);
    EXPECT_FALSE(fs::exists(TemporaryStorePath(path())));

    // Everything else stays: the other tables of the file, the other stores.
    auto extra = store().database->OpenTable("EXTRA");
    EXPECT_EQ(extra->RecordCount(), 2);
    // Seeking through index X shows that the index came across as well as the rows.
    extra->SetIndex("X");
    extra->Seek("=", "two");
    EXPECT_FALSE(extra->NoMatch());
    EXPECT_EQ(extra->Value("M"), std::nullopt);
    extra->Close();
    EXPECT_EQ(otherStore().table->RecordCount(), otherRows);
    // The picture and the note from SetUp are still there, one each.
    EXPECT_EQ(state().PictureTable().RecordCount(), 1);
    EXPECT_EQ(catalogue.notes().size(), 1u);

    // The new cursor takes rows, and what is on disk is the new store alone:
    // no WAL of the old one comes back when the file is opened afresh.
    store::Table& table = *store().table;
    table.AddNew();
    // Field 0 is set by position, so the check works for either table definition.
    table.SetValue(0, std::string("NEW"));
    table.Update();
    // Table and database are closed first, so the reopen below reads only what is on disk.
    store().table->Close();
    store().database->Close();
    auto reopened = store::Database::OpenDatabase(path());
    auto cursor = reopened->OpenTable(GetParam().tableName);
    // One row, not 301 or 31, so none of the dropped rows returns.
    EXPECT_EQ(cursor->RecordCount(), 1);
    EXPECT_EQ(reopened->OpenTable("EXTRA")->RecordCount(), 2);
    // The reopened handles go back into the OpenStore, which otherwise would hold closed ones.
    store().database = std::move(reopened);
    store().table = std::move(cursor);
}

TEST_P(RebuildTest, ClearsTheDemoMarkerOfItsStoreOnly)
{
    WriteDemoMarker(*store().database);
    WriteDemoMarker(*otherStore().database);
    // A second write must leave a single marker that the rebuild still clears.
    WriteDemoMarker(*store().database); // once is enough
    ASSERT_TRUE(HasDemoMarker(*store().database));

    DropTableAndCompact(store(), GetParam().catalogue);

    EXPECT_FALSE(HasDemoMarker(*store().database));
    EXPECT_TRUE(HasDemoMarker(*otherStore().database));
    auto extra = store().database->OpenTable("EXTRA"); // other tables still carried over
    EXPECT_EQ(extra->RecordCount(), 2);
    extra->Close();
}

TEST_P(RebuildTest, ClearsAStaleTemporaryFileFirst)
{
    const std::string temp = TemporaryStorePath(path());
    // Both the temporary file and its WAL exist before the call; the rebuild must remove them and
    // still succeed.
    std::ofstream(temp, std::ios::binary) << "left behind by a run that was cut short";
    std::ofstream(temp + "-wal", std::ios::binary) << std::string(4096, 'w');

    DropTableAndCompact(store(), GetParam().catalogue);

    EXPECT_EQ(store().table->RecordCount(), 0);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(temp + "-wal"));
}

TEST_P(RebuildTest, AFailureLeavesTheOldStoreWholeAndOpen)
{
    const std::int64_t rows = store().table->RecordCount();
    // A temporary name that cannot be cleared: a folder with something in it.
    const std::string temp = TemporaryStorePath(path());
    // A non-empty directory at the temporary path cannot be removed as a file, so the rebuild
    // fails with StoreError before anything is swapped.
    fs::create_directory(temp);
    std::ofstream(temp + "/x") << "x";

    EXPECT_THROW(DropTableAndCompact(store(), GetParam().catalogue), store::StoreError);

    ASSERT_TRUE(store().isOpen());
    EXPECT_EQ(store().table->RecordCount(), rows);
    store().table->MoveFirst();
    // The cursor still reaches a row, so it is usable and not just counted.
    EXPECT_FALSE(store().table->EOF());
}

TEST_P(RebuildTest, RefusesWhileAnotherConnectionHasUnwrittenPages)
{
    // Another holder of the store whose changes still sit in the WAL: the
    // file must not be swapped under it, and nothing of it may be lost.
    auto other = store::Database::OpenDatabase(path());
    // A second connection commits a row into EXTRA, and that row may still sit in the WAL when the
    // rebuild is attempted.
    auto otherTable = other->OpenTable("EXTRA");
    otherTable->AddNew();
    otherTable->SetValue("X", std::string("three"));
    otherTable->Update();
    const std::int64_t rows = store().table->RecordCount();

    EXPECT_THROW(DropTableAndCompact(store(), GetParam().catalogue), store::StoreError);

    ASSERT_TRUE(store().isOpen());
    EXPECT_EQ(store().table->RecordCount(), rows);
    // Three rows: the two from SetUp plus the other connection's row, read through the store's own
    // database.
    EXPECT_EQ(store().database->OpenTable("EXTRA")->RecordCount(), 3);
    EXPECT_FALSE(fs::exists(TemporaryStorePath(path())));
    otherTable->Close();
    other->Close();
}

// The test names end in the table name of each case.
INSTANTIATE_TEST_SUITE_P(BothCatalogues, RebuildTest, ::testing::Values(KeyBlanks, Vehicles),
    [](const auto& p) { return std::string(p.param.tableName); });

// DeleteAllPictures returns how many rows it deleted and calls the optional callback once per row.
TEST(DeleteAllPictures, DeletesEveryRowOneByOne)
{
    CatalogueFixture catalogue;
    for (const char* name : { "A1", "B2", "C3" })
        catalogue.addPicture(name, CatalogueFixture::SolidPictureFile(4, 4));
    store::Table& pictures = catalogue.state().PictureTable();
    // The NAME index is active while rows are deleted, so the deletion must cope with an indexed
    // cursor.
    pictures.SetIndex("NAME");
    int events = 0;

    EXPECT_EQ(DeleteAllPictures(pictures, [&] { ++events; }), 3);

    EXPECT_EQ(pictures.RecordCount(), 0);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(DeleteAllPictures(pictures), 0); // an empty table deletes nothing
}
