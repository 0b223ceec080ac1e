/*
 * Tests the import engine against real stores created in temporary folders: key blanks and
 * vehicles are read from dBASE files written by the fixture writer, and pictures from folders of
 * loose files. Each test builds a Target (a database plus one open table), runs one import and
 * compares what was stored, read back through StoredRows or a cursor walk, with expected rows
 * built from ScrambleText. Together the tests cover column matching by name, cutting to field
 * widths, upper-casing, skipped deleted rows, progress calls, errors that name the file and row,
 * stop requests and the two policies for bad picture files.
 */
#include "maintenance/dbf_writer.h"
#include "maintenance/import_engine.h"
#include "maintenance/picture_store.h"
#include "platform/stop_request.h"
#include "store/catalogue_schema.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace quintar;
using namespace quintar::maintenance;
using quintar::test::DbfRow;
using quintar::test::DbfTable;
using quintar::test::KeyBlankDbf;
using quintar::test::TempDir;
using quintar::test::WriteDbf;

namespace {

// A store in a temporary folder with one table open on it.
struct Target {
    TempDir dir;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::Table> table;

    // The table is closed before its database. Both are closed in the body, before the members are
    // destroyed, and dir is declared first, so the temporary folder is removed last.
    ~Target()
    {
        if (table)
            table->Close();
        if (db)
            db->Close();
    }
};

void OpenKeyBlanks(Target& t)
{
    t.db = store::Database::CreateDatabase(t.dir.file("QUINTAR.MDB"));
    t.table = CreateKeyBlankTable(*t.db);
}

void OpenVehicles(Target& t)
{
    t.db = store::Database::CreateDatabase(t.dir.file("MOBILARO.MDB"));
    t.table = CreateVehicleTable(*t.db);
}

// The picture table is created first and then opened by name, because the creation call's result
// is not used.
void OpenPictures(Target& t)
{
    t.db = store::Database::CreateDatabase(t.dir.file("PICTURE.MDB"));
    CreatePictureTable(*t.db);
    // The table opened here is what ImportFolder and ImportPictures take as target.
    t.table = t.db->OpenTable(schema::PictureTableName);
}

// Every file of the folder, as quintar-admin imports it unless told otherwise.
ImportResult ImportFolder(const std::string& folder, store::Table& target,
    BadPictureFile policy = BadPictureFile::RefuseFolder, const ProgressCallback& progress = {})
{
    // PictureFileNames lists the folder once, and that list is what ImportPictures works through,
    // so files added or removed afterwards are not seen.
    return ImportPictures(folder, PictureFileNames(folder), target, policy, progress);
}

// Every row as stored, in the order the rows were added.
std::vector<std::vector<std::string>> StoredRows(store::Table& table)
{
    // The walk needs RecordCount up front: it moves count times and reads every field by position,
    // so each inner vector has one entry per field of the table definition.
    std::vector<std::vector<std::string>> rows;
    const auto count = table.RecordCount();
    // An empty table returns at once, so MoveFirst is never called on it.
    if (count == 0)
        return rows;
    table.MoveFirst();
    for (std::int64_t i = 0; i < count; ++i) {
        std::vector<std::string> row;
        for (size_t f = 0; f < table.Definition().Fields.size(); ++f)
            row.push_back(table.Text(static_cast<int>(f)));
        rows.push_back(row);
        // MoveNext is skipped after the last row, so the cursor stays on a record.
        if (i + 1 < count)
            table.MoveNext();
    }
    return rows;
}

// The stored row of a key blank: field position → plain value, others "none".
std::vector<std::string> KeyBlankRow(const std::map<int, std::string>& plain)
{
    // Every field starts as two blanks, which is how the tests expect a Null field to read back.
    // Only the given positions get ScrambleText of the plain value, and callers pass that value
    // already cut and upper-cased.
    std::vector<std::string> row(SupplierCount, "  ");
    for (const auto& [position, value] : plain)
        row[position] = ScrambleText(value);
    return row;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps the bytes exactly as given. The temporary stream is flushed and closed at
    // the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(ImportKeyBlanks, StoresEachRowCutAndScrambledWhateverTheColumnOrder)
{
    TempDir source;
    // Supplier columns backwards, an extra column first, a wide ERR column.
    DbfTable file;
    // PREIS matches no supplier and must be ignored. The supplier codes follow in reverse, so the
    // import can only find them by name.
    file.columns = { "PREIS" };
    for (int s = SupplierCount - 1; s >= 0; --s)
        file.columns.push_back(Suppliers()[s].fieldCode);
    file.widths.assign(file.columns.size(), 20);
    // After PREIS at index 0, supplier s sits at index 1 + (SupplierCount - 1 - s). This widens
    // the ERR column to 30 so it can hold more than the store keeps.
    file.widths[1 + SupplierCount - 1 - ErrebiSupplier] = 30;
    // Sets every column carrying that name. An unknown name changes nothing, so the cell stays
    // nullopt and is written as Null.
    auto cell = [&](DbfRow& row, const std::string& name, const std::string& value) {
        for (size_t c = 0; c < file.columns.size(); ++c)
            if (file.columns[c] == name)
                row[c] = value;
    };
    // Every row has one cell per column and starts all Null.
    DbfRow first(file.columns.size()), deleted(file.columns.size()), third(file.columns.size());
    cell(first, "PREIS", "12.50");
    // Of these 25 characters the store keeps the first 20, upper-cased: HU66P2ABCDEFGHIJKLMN in
    // the expected row.
    cell(first, "ERR", "hu66p2ABCDEFGHIJKLMNOPQRS"); // 25 characters
    cell(first, "BOE", "  b 1"); // leading blanks are part of the number
    cell(deleted, "ERR", "GONE");
    // The literal is split because a hex escape takes every following hex digit, so "\xE49" would
    // be a single escape. The expected row shows byte 0xE4 upper-cased to 0xC4 like the letters.
    cell(third, "TAY",
        "t\xE4"
        "9");
    file.rows = { first, deleted, third };
    // Row index 1 is marked deleted. It counts in sourceRows (3) but is not stored (2).
    file.deletedRows = { 1 };
    // Along with PREISE.DBF written next, this checks that the dotted file name is opened as
    // given.
    WriteDbf(source.file("PREISE.V2.DBF"), file);
    // The chosen file is the one imported, not a namesake of its first part.
    WriteDbf(source.file("PREISE.DBF"), KeyBlankDbf({ { { "ERR", "WRONG" } } }));

    Target target;
    OpenKeyBlanks(target);
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    const ImportResult result
        = ImportKeyBlanks(source.file("PREISE.V2.DBF"), *target.table, [&](std::int64_t done, std::int64_t total) {
              progress.push_back({ done, total });
          });

    EXPECT_EQ(result.rowsStored, 2);
    EXPECT_EQ(result.sourceRows, 3);
    // Progress reports the position of the source row just handled against the total: rows 1 and 3
    // report, and the deleted row 2 makes no call.
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>> { { 1, 3 }, { 3, 3 } }));
    const std::vector<std::vector<std::string>> expected = {
        KeyBlankRow({ { ErrebiSupplier, "HU66P2ABCDEFGHIJKLMN" }, { 1, "  B 1" } }),
        KeyBlankRow({ { 19,
            "T\xC4"
            "9" } }),
    };
    // ERR lands at the Errebi position, BOE at position 1 with its leading blanks kept, and TAY at
    // position 19, although the file's column order is reversed.
    EXPECT_EQ(StoredRows(*target.table), expected);
}

TEST(ImportKeyBlanks, AddsToTheTableAndLeavesTheCursorWhereItWas)
{
    TempDir source;
    WriteDbf(source.file("A.DBF"), KeyBlankDbf({ { { "ERR", "A1" } }, { { "ERR", "A2" } }, { { "ERR", "A3" } } }));
    WriteDbf(source.file("EMPTY.DBF"), KeyBlankDbf({}));
    Target target;
    OpenKeyBlanks(target);
    ImportKeyBlanks(source.file("A.DBF"), *target.table);

    // The lookup key is scrambled because the stored values are.
    target.table->SetIndex("ERR");
    target.table->Seek("=", ScrambleText("A2"));
    ASSERT_FALSE(target.table->NoMatch());
    // The bookmark records the cursor position the later imports must leave unchanged.
    const store::Bookmark pageStart = target.table->GetBookmark();

    int calls = 0;
    // A file with no rows stores nothing and never calls the progress callback.
    EXPECT_EQ(ImportKeyBlanks(source.file("EMPTY.DBF"), *target.table, [&](auto, auto) { ++calls; }).rowsStored, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ImportKeyBlanks(source.file("A.DBF"), *target.table).rowsStored, 3);
    // Importing A.DBF a second time adds its three rows again: 3 + 3 = 6.
    EXPECT_EQ(target.table->RecordCount(), 6); // no duplicate check
    // The append leaves the bookmark unchanged, so the cursor still stands on A2.
    EXPECT_EQ(target.table->GetBookmark(), pageStart);
    EXPECT_EQ(UnscrambleText(target.table->Text("ERR")), "A2");
}

TEST(ImportVehicles, CutsEachColumnToItsWidthAndYearsToTwoCharacters)
{
    TempDir source;
    DbfTable file;
    file.columns
        = { "FZ_TYP", "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM" };
    // MARKE is 40 wide in the file but 30 in the store, and the years are 4 wide.
    file.widths = { 10, 40, 4, 4, 30, 20, 20, 20, 20, 20 };
    const std::string make35 = "Nutzfahrzeugwerk Oberlausitz Zwei!";
    // The string is 34 characters, and the first row adds an X to make 35. The store keeps 30 of
    // them: "NUTZFAHRZEUGWERK OBERLAUSITZ Z".
    ASSERT_EQ(make35.size(), 34u);
    // Years keep their last two characters, for example "1998" gives "98", " 98" gives "98", "998"
    // gives "98" and "8" stays "8". A HAND_HELM of two blanks is read back like Null.
    file.rows = {
        { "Motorrad", make35 + "X", "1998", "2004", "rs 125", "qx101", std::nullopt, "QX102P", "ZR7", "  " },
        { "LKW", "MAN", "98", std::nullopt, "TGA", "QX101", "QX101", std::nullopt, std::nullopt, std::nullopt },
        { "auto", "Fiat", "998", "8", "Panda", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "AUTO", "Opel", " 98", "2003", "Corsa", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt },
    };
    WriteDbf(source.file("FAHRZEUG.DBF"), file);
    WriteDbf(source.file("KEYS.DBF"), KeyBlankDbf({ { { "ERR", "qx101" } } }));

    Target target;
    OpenVehicles(target);
    EXPECT_EQ(ImportVehicles(source.file("FAHRZEUG.DBF"), *target.table).rowsStored, 4);

    const auto S = [](const char* plain) { return ScrambleText(plain); };
    const std::string none = "  ";
    // The store's field order differs from the file's: FZ_TYP comes first in the file and last in
    // the store.
    const std::vector<std::vector<std::string>> expected = {
        { S("NUTZFAHRZEUGWERK OBERLAUSITZ Z"), S("98"), S("04"), S("RS 125"), S("QX101"), none, S("QX102P"), S("ZR7"),
            none, S("MOTORRAD") },
        { S("MAN"), S("98"), none, S("TGA"), S("QX101"), S("QX101"), none, none, none, S("LKW") },
        { S("FIAT"), S("98"), S("8"), S("PANDA"), none, none, none, none, none, S("AUTO") },
        { S("OPEL"), S("98"), S("03"), S("CORSA"), none, none, none, none, none, S("AUTO") },
    };
    EXPECT_EQ(StoredRows(*target.table), expected);

    // A lock names its blank by exactly the text the key-blank import stores.
    Target keys;
    OpenKeyBlanks(keys);
    ImportKeyBlanks(source.file("KEYS.DBF"), *keys.table);
    keys.table->MoveFirst();
    // ZUENDUNG (store index 4) of the first vehicle, from "qx101", must equal the ERR value the
    // key-blank import stores for the same text. Both imports upper-case and scramble alike.
    EXPECT_EQ(keys.table->Text("ERR"), StoredRows(*target.table)[0][4]);
}

TEST(ImportFailures, StopWithFileAndRowAndKeepWhatWasStored)
{
    TempDir source;
    DbfTable noTank;
    noTank.columns
        = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "HAND_HELM", "FZ_TYP" };
    // The file lacks a TANK column, so the import must stop before reading any row.
    noTank.rows = { { "Fiat" } };
    WriteDbf(source.file("NOTANK.DBF"), noTank);
    WriteDbf(source.file("CUT.DBF"), KeyBlankDbf({ { { "ERR", "A1" } }, { { "ERR", "A2" } } }));
    // Cutting 100 bytes off the end leaves a file whose rows cannot all be read.
    std::filesystem::resize_file(source.file("CUT.DBF"), std::filesystem::file_size(source.file("CUT.DBF")) - 100);

    Target vehicles;
    OpenVehicles(vehicles);
    try {
        ImportVehicles(source.file("NOTANK.DBF"), *vehicles.table);
        ADD_FAILURE() << "imported";
    } catch (const ImportError& e) {
        EXPECT_EQ(e.fileTitle(), "NOTANK.DBF");
        // Row 0 means the failure came before any row. Row numbers for failed rows start at 1, as
        // the narrow case below shows.
        EXPECT_EQ(e.row(), 0);
        EXPECT_EQ(std::string(e.what()), "Import aus NOTANK.DBF abgebrochen: Spalte TANK fehlt.");
    }
    EXPECT_EQ(vehicles.table->RecordCount(), 0);

    Target keys;
    OpenKeyBlanks(keys);
    // A truncated file and a file that does not exist both raise ImportError, and the table stays
    // empty.
    EXPECT_THROW(ImportKeyBlanks(source.file("CUT.DBF"), *keys.table), ImportError);
    EXPECT_THROW(ImportKeyBlanks(source.file("MISSING.DBF"), *keys.table), ImportError);
    EXPECT_EQ(keys.table->RecordCount(), 0);

    // A store whose ERR field is narrower refuses the second row; the first stays.
    Target narrow;
    narrow.db = store::Database::CreateDatabase(narrow.dir.file("QUINTAR.MDB"));
    store::TableDef def = schema::KeyBlankTableDef();
    // An ERR field of 3 takes "AB" but refuses "ABCDE".
    def.Fields[ErrebiSupplier].Size = 3;
    narrow.db->AppendTableDef(def);
    narrow.table = narrow.db->OpenTable("QUINTAR");
    WriteDbf(
        source.file("LONG.DBF"), KeyBlankDbf({ { { "ERR", "AB" } }, { { "ERR", "ABCDE" } }, { { "ERR", "CD" } } }));
    try {
        ImportKeyBlanks(source.file("LONG.DBF"), *narrow.table);
        ADD_FAILURE() << "imported";
    } catch (const ImportError& e) {
        // The second row fails and is reported as row 2. The third row is never tried, so only one
        // row is stored.
        EXPECT_EQ(e.row(), 2);
        EXPECT_NE(std::string(e.what()).find("LONG.DBF, Zeile 2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(narrow.table->RecordCount(), 1);
    // The refused row left no edit behind: the cursor takes the next import.
    WriteDbf(source.file("SHORT.DBF"), KeyBlankDbf({ { { "ERR", "EF" } } }));
    // This import only succeeds if the refused row left no pending edit on the cursor.
    EXPECT_EQ(ImportKeyBlanks(source.file("SHORT.DBF"), *narrow.table).rowsStored, 1);
    EXPECT_EQ(narrow.table->RecordCount(), 2);
}

TEST(ImportPictures, StoresEveryFileInNameOrderUnderItsBaseName)
{
    TempDir folder;
    // This is a 12-byte file starting with the TIFF byte order mark. In contents[1] its first four
    // bytes read back as zeros and the rest unchanged.
    const std::string tiff = std::string("II*\0\x08\0\0\0\x0C\0\xFF\x01", 12);
    WriteFile(folder.path() / "ab12p3.tif", tiff);
    WriteFile(folder.path() / "AB12P3.BMP", "BM\x01\x02\x03\x04\x05");
    // 32767 bytes is the largest size accepted. The next test shows 32768 refused.
    WriteFile(folder.path() / "Zz9.x.tif", std::string(32767, '\x80')); // the largest allowed
    WriteFile(folder.path() / "noext", "ab");
    // A dot file and a folder named like a picture are not listed, so four files remain.
    WriteFile(folder.path() / ".hidden.tif", "skip");
    std::filesystem::create_directory(folder.path() / "sub.tif");

    Target target;
    OpenPictures(target);
    std::vector<std::int64_t> done;
    // Every progress call must carry the total of 4.
    const ImportResult result = ImportFolder(
        folder.dir(), *target.table, BadPictureFile::RefuseFolder, [&](std::int64_t d, std::int64_t total) {
            EXPECT_EQ(total, 4);
            done.push_back(d);
        });
    EXPECT_EQ(result.rowsStored, 4);
    EXPECT_EQ(done, (std::vector<std::int64_t> { 1, 2, 3, 4 }));

    std::vector<std::string> names, contents;
    target.table->MoveFirst();
    for (std::int64_t i = 0; i < target.table->RecordCount(); ++i, target.table->MoveNext()) {
        names.push_back(UnscrambleText(target.table->Text("NAME")));
        contents.push_back(target.table->Text("PICTURE"));
    }
    // The names are the part before the first dot, upper-cased: "Zz9.x.tif" gives ZZ9. The order
    // matches a case-blind comparison of the full file names, so AB12P3.BMP comes before
    // ab12p3.tif.
    EXPECT_EQ(names, (std::vector<std::string> { "AB12P3", "AB12P3", "NOEXT", "ZZ9" }));
    ASSERT_EQ(contents.size(), 4u);
    // The 7-byte file also reads back with its first four bytes zeroed.
    EXPECT_EQ(contents[0], std::string("\0\0\0\0\x03\x04\x05", 7));
    EXPECT_EQ(contents[1], std::string("\0\0\0\0\x08\0\0\0\x0C\0\xFF\x01", 12));
    EXPECT_EQ(contents[2], std::string("\0\0", 2));
    // EXPECT_TRUE with the size streamed avoids printing two 32 KB strings on failure.
    EXPECT_TRUE(contents[3] == std::string(4, '\0') + std::string(32763, '\x80')) << "size " << contents[3].size();
}

TEST(ImportPictures, RefusesAnOversizedFileBeforeStoringAny)
{
    TempDir folder, empty;
    WriteFile(folder.path() / "A1.TIF", "IIxx1234");
    // One byte over the limit. The refusal comes before A1.TIF, the file listed first, is stored.
    WriteFile(folder.path() / "B2.TIF", std::string(32768, 'x'));
    Target target;
    OpenPictures(target);
    try {
        ImportFolder(folder.dir(), *target.table);
        ADD_FAILURE() << "imported";
    } catch (const ImportError& e) {
        EXPECT_EQ(e.fileTitle(), "B2.TIF");
        // The reason must name the refused size.
        EXPECT_NE(e.reason().find("32768"), std::string::npos) << e.reason();
    }
    EXPECT_EQ(target.table->RecordCount(), 0);

    // An empty folder is not an error, but a folder that does not exist is.
    EXPECT_EQ(ImportFolder(empty.dir(), *target.table).rowsStored, 0);
    EXPECT_THROW(ImportFolder(empty.file("none"), *target.table), ImportError);
}

// One importer, two rules for the files it cannot take: the picture window
// skips them and lists them, quintar-admin refuses the folder.
TEST(ImportPictures, BadFilesAreSkippedAndListedOrRefuseTheFolder)
{
    // One character longer than the NAME field holds.
    const std::string longName = std::string(51, 'L'); // NAME holds 50
    for (const BadPictureFile policy : { BadPictureFile::Skip, BadPictureFile::RefuseFolder }) {
        const bool skip = policy == BadPictureFile::Skip;
        SCOPED_TRACE(skip ? "skip" : "refuse the folder");
        TempDir folder;
        WriteFile(folder.file("A1.TIF"), "IIxxgood");
        WriteFile(folder.file("B2.TIF"), std::string(32768, 'x'));
        WriteFile(folder.file(longName + ".TIF"), "IIxxlong");
        WriteFile(folder.file("D4.TIF"), "IIxxgood");
        WriteFile(folder.file("E5.TIF"), "IIxxgone");
        // The list is taken before E5.TIF is deleted, so the import meets a listed file that is
        // gone.
        const std::vector<std::string> names = PictureFileNames(folder.dir());
        std::filesystem::remove(folder.file("E5.TIF")); // gone between listing and import
        Target target;
        OpenPictures(target);
        std::vector<std::int64_t> done;
        const auto progress = [&](std::int64_t d, std::int64_t) { done.push_back(d); };

        // RefuseFolder fails on B2.TIF before storing anything and before any progress call, so
        // the files are checked before any is stored.
        if (!skip) {
            try {
                ImportPictures(folder.dir(), names, *target.table, policy, progress);
                ADD_FAILURE() << "imported";
            } catch (const ImportError& e) {
                EXPECT_EQ(e.fileTitle(), "B2.TIF");
                EXPECT_NE(std::string(e.what()).find("B2.TIF"), std::string::npos) << e.what();
            }
            EXPECT_EQ(target.table->RecordCount(), 0);
            EXPECT_TRUE(done.empty());
            continue;
        }
        const ImportResult result = ImportPictures(folder.dir(), names, *target.table, policy, progress);
        EXPECT_EQ(result.rowsStored, 2);
        // Skip reports progress for every one of the five listed names, stored or not.
        EXPECT_EQ(done, (std::vector<std::int64_t> { 1, 2, 3, 4, 5 }));
        std::vector<std::string> skipped;
        for (const ImportError& e : result.skipped)
            skipped.push_back(e.fileTitle());
        // Skipped files appear in listing order, each as an ImportError carrying its file title.
        EXPECT_EQ(skipped, (std::vector<std::string> { "B2.TIF", "E5.TIF", longName + ".TIF" }));
        std::vector<std::string> stored;
        for (target.table->MoveFirst(); !target.table->EOF(); target.table->MoveNext())
            stored.push_back(UnscrambleText(target.table->Text("NAME")));
        EXPECT_EQ(stored, (std::vector<std::string> { "A1", "D4" }));
    }
}

TEST(ImportKeyBlanks, AStopRequestEndsTheImportAfterTheRowInHand)
{
    TempDir source;
    WriteDbf(source.file("A.DBF"),
        KeyBlankDbf({ { { "ERR", "A1" } }, { { "ERR", "A2" } }, { { "ERR", "A3" } }, { { "ERR", "A4" } } }));
    Target target;
    OpenKeyBlanks(target);
    const ImportResult result
        = ImportKeyBlanks(source.file("A.DBF"), *target.table, [](std::int64_t done, std::int64_t) {
              // The stop is requested while row 2 is reported. The import ends after that row, so
              // two of four rows are stored.
              if (done == 2)
                  RequestStop();
          });
    // The stop request is cleared at once so it cannot carry over into later tests.
    ClearStopRequest();
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.rowsStored, 2);
    // The note counts the stored rows against all rows of the file.
    EXPECT_EQ(StoppedImportNote(result), "2 von 4 Zeilen gespeichert");
    const auto rows = StoredRows(*target.table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(UnscrambleText(rows[1][ErrebiSupplier]), "A2");
}

TEST(ImportPictures, ACodeBelowOneIsReportedOncePerNameAndStored)
{
    // The scripted dialogs record message boxes instead of showing them.
    test::ScriptedDialogs dialogs;
    TempDir source;
    // A control character far enough along falls below code 1 once scrambled.
    const std::string bad = std::string(40, 'A') + "\x01\x01";
    WriteFile(source.file(bad + ".TIF"), "II*\0picture");
    WriteFile(source.file("GOOD.TIF"), "II*\0picture");
    Target target;
    OpenPictures(target);
    EXPECT_EQ(ImportFolder(source.path().string(), *target.table).rowsStored, 2);
    // Two such characters in one name give a single message box.
    EXPECT_EQ(dialogs.boxTexts(), std::vector<std::string> { "Fehler beim Verschl\xFCsseln!" });
    target.table->MoveFirst();
    // The file is still stored, and its name unscrambles back to the original bytes.
    EXPECT_EQ(UnscrambleText(target.table->Text("NAME")), bad);
}
