/*
 * Tests ImportSheet, which reads CSV, XLSX and ODS lists into a key-blank or vehicle store. Its
 * results are compared with what ImportKeyBlanks and ImportVehicles store from dBASE files. Target
 * creates a fresh database and table of the chosen kind in a temporary folder. It imports with a
 * BatchCommits by default and reads every stored row back, unscrambled, for comparison. The tests
 * cover the same rows from every format, update mode (key choice, overwrite, dry run, moving
 * notes), per-row issues with their line numbers, column overrides, refused files and stop
 * requests.
 */
#include "catalogue/blank_details.h"
#include "maintenance/import_engine.h"
#include "maintenance/sheet_import.h"
#include "platform/stop_request.h"
#include "store/catalogue_schema.h"
#include "support/temp_dir.h"
#include "text/scramble.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace quintar;
using namespace quintar::maintenance;
using quintar::test::TempDir;

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string Fixture(const std::string& name)
{
    // "sheets/" is appended directly, so QUINTAR_TEST_FIXTURES must already end in a separator.
    return std::string(QUINTAR_TEST_FIXTURES) + "sheets/" + name;
}

// A fresh key-blank or vehicle store in a temporary folder.
struct Target {
    TempDir dir;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::Table> table;

    // Each kind gets its own file name and table, created empty and left open for the test.
    explicit Target(ListKind kind)
    {
        if (kind == ListKind::KeyBlanks) {
            db = store::Database::CreateDatabase(dir.file("QUINTAR.MDB"));
            table = CreateKeyBlankTable(*db);
        } else {
            db = store::Database::CreateDatabase(dir.file("MOBILARO.MDB"));
            table = CreateVehicleTable(*db);
        }
    }
    // The table is closed before its database.
    ~Target()
    {
        table->Close();
        db->Close();
    }

    SheetImportReport import(const std::string& file, SheetImportOptions options = {}, bool batched = true)
    {
        // The BatchCommits lives only for this call; with batched false, ImportSheet gets nullptr
        // instead.
        const BatchCommits batches { *db };
        return ImportSheet(file, *db, *table, options, {}, batched ? &batches : nullptr);
    }

    // Every row unscrambled, in the order stored.
    Rows rows()
    {
        // Walks from MoveFirst to EOF and reads every field by position, so the comparisons see
        // plain text. The cursor is left at EOF.
        Rows all;
        for (table->MoveFirst(); !table->EOF(); table->MoveNext()) {
            std::vector<std::string> row;
            for (std::size_t f = 0; f < table->Definition().Fields.size(); ++f)
                row.push_back(UnscrambleText(table->Text(int(f))));
            all.push_back(row);
        }
        return all;
    }
};

SheetImportOptions Vehicles()
{
    SheetImportOptions options;
    options.kind = ListKind::Vehicles;
    return options;
}

// Update mode keyed by a supplier field code. An empty key leaves the choice to the import, as the
// last check of the update test shows.
SheetImportOptions UpdateBy(const std::string& key, bool overwrite = false, bool dryRun = false)
{
    SheetImportOptions options;
    options.update = true;
    options.keyCode = key;
    options.overwrite = overwrite;
    options.dryRun = dryRun;
    return options;
}

} // namespace

// The same key blanks in dBASE, CSV (two encodings, three delimiters), XLSX
// and ODS, each with its own headings, make the same store.
TEST(SheetImport, EveryFormatStoresWhatTheDbaseImportStores)
{
    // The dBASE import sets the expected rows: six of them, with "AB12" in field 9 of the first.
    Target reference(ListKind::KeyBlanks);
    ImportKeyBlanks(Fixture("keyblanks.dbf"), *reference.table);
    const Rows expected = reference.rows();
    ASSERT_EQ(expected.size(), 6U);
    EXPECT_EQ(expected[0][9], "AB12");

    for (const char* file : { "keyblanks-utf8-comma.csv", "keyblanks-1252-semicolon.csv", "keyblanks-utf8bom-tab.csv",
             "keyblanks.xlsx", "keyblanks.ods", "keyblanks-libreoffice.xlsx" }) {
        SCOPED_TRACE(file);
        // A fresh Target per file, so imports never pile onto each other.
        Target target(ListKind::KeyBlanks);
        const SheetImportReport report = target.import(Fixture(file));
        EXPECT_EQ(target.rows(), expected);
        EXPECT_EQ(report.rowsRead, 6);
        EXPECT_EQ(report.added, 6);
        EXPECT_EQ(report.skipped, 0);
        // With batches, all six added rows are counted as committed.
        EXPECT_EQ(report.rowsCommitted, 6);
        EXPECT_EQ(report.mapping.unmapped().size(), 1U); // Bemerkung or Preis
    }

    Target vehicles(ListKind::Vehicles);
    ImportVehicles(Fixture("vehicles.dbf"), *vehicles.table);
    for (const char* file : { "vehicles.xlsx", "vehicles.ods" }) {
        SCOPED_TRACE(file);
        Target target(ListKind::Vehicles);
        const SheetImportReport report = target.import(Fixture(file), Vehicles());
        EXPECT_TRUE(report.mapping.unmapped().empty());
        // The vehicle sheets map every column and store exactly what the dBASE vehicle import
        // stores.
        EXPECT_EQ(target.rows(), vehicles.rows());
    }
}

TEST(SheetImport, UpdatesFillBlanksKeepConflictsAndAddTheRest)
{
    Target target(ListKind::KeyBlanks);
    ImportKeyBlanks(Fixture("keyblanks.dbf"), *target.table);
    const Rows before = target.rows();

    // The dry run counts what the import then does, and writes nothing.
    const SheetImportReport dry = target.import(Fixture("keyblanks-update.xlsx"), UpdateBy("ERR", false, true));
    // The dry run left the store untouched, yet its report matches the real run's report field for
    // field.
    EXPECT_EQ(target.rows(), before);
    const SheetImportReport done = target.import(Fixture("keyblanks-update.xlsx"), UpdateBy("ERR"));
    for (const SheetImportReport* report : { &dry, &done }) {
        EXPECT_EQ(report->keyField, "ERR");
        EXPECT_EQ(report->rowsRead, 6);
        EXPECT_EQ(report->added, 2); // NEW1, and the row without an Errebi number
        EXPECT_EQ(report->updated, 2); // 55A gains MM55, 9 gains S9
        EXPECT_EQ(report->unchanged, 1); // 77B
        EXPECT_EQ(report->skipped, 1); // 1234 is stored twice
        EXPECT_EQ(report->issue(RowIssue::KeyTwiceInStore).firstLines, (std::vector<std::int64_t> { 2 }));
        EXPECT_EQ(report->issue(RowIssue::Conflict).firstLines, (std::vector<std::int64_t> { 4 })); // HU66 or HU67
    }
    // Four rows committed: the two added plus the two updated, while unchanged and skipped rows
    // write nothing.
    EXPECT_EQ(done.rowsCommitted, 4);

    Rows after = target.rows();
    // Eight rows: the six from dBASE plus the two added, which come last (rows 6 and 7).
    ASSERT_EQ(after.size(), 8U);
    EXPECT_EQ(after[1][11], "MM55");
    EXPECT_EQ(after[2][0], "HU66"); // kept
    EXPECT_EQ(after[2][9], "S9");
    EXPECT_EQ(after[6][4], "NEW1");
    EXPECT_EQ(after[7][0], "LOOSE");
    // The two updated cells are reset to their old values, so the first six rows must then equal
    // the old ones exactly.
    after[1][11] = before[1][11];
    after[2][9] = before[2][9];
    EXPECT_EQ(Rows(after.begin(), after.begin() + 6), before) << "nothing else changed";

    // Again, with overwrite: the conflict is replaced; what was added is now
    // matched (LOOSE has no key and is added again).
    const SheetImportReport again = target.import(Fixture("keyblanks-update.xlsx"), UpdateBy("ERR", true));
    // With overwrite, the conflicting row now counts as updated and its field 0 becomes HU67. The
    // two rows added last time are now matched, and LOOSE is added again.
    EXPECT_EQ(again.updated, 1);
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(again.unchanged, 3);
    EXPECT_EQ(target.rows()[2][0], "HU67");

    // Without --key the first mapped supplier in supplier order is the key.
    SheetImportOptions byDefault = UpdateBy("", false, true);
    // With no key given and a dry run, the report names ORG as the key field.
    EXPECT_EQ(target.import(Fixture("keyblanks-update.xlsx"), byDefault).keyField, "ORG");
}

// With overwrite a note follows its blank to the new number, unless the new
// number has a note already.
TEST(SheetImport, NotesFollowReplacedNumbers)
{
    Target target(ListKind::KeyBlanks);
    ImportKeyBlanks(Fixture("keyblanks.dbf"), *target.table);
    // The notes database sits in the Target's folder and is passed to the import through
    // options.notes.
    auto notesDb = store::Database::CreateDatabase(target.dir.file("NOTIZ.MDB"));
    CreateNotesTable(*notesDb);
    auto notes = notesDb->OpenTable(schema::NotesTableName);
    const auto addNote = [&](const std::string& key, const std::string& text) {
        notes->AddNew();
        notes->SetValue("BEZEICHNUNG", key);
        notes->SetValue("NOTIZ", text);
        notes->Update();
    };
    addNote(NoteKey("SIL", "SX1"), "follows");
    addNote(NoteKey("KES", "K1"), "stays");
    addNote(NoteKey("KES", "K2"), "already there");
    TempDir dir;
    const std::string csv = dir.file("NEU.CSV");
    // Semicolon-separated, with heading ERR;SIL;KES. 55A gets SIL SX5 and 9 gets KES K2.
    std::ofstream(csv) << "ERR;SIL;KES\n55A;SX5;\n9;;K2\n";

    SheetImportOptions options = UpdateBy("ERR", true);
    options.notes = notes.get();
    const SheetImportReport report = target.import(csv, options);
    // As the expected map shows, the SIL note moves from SX1 to SX5, while the KES note stays on
    // K1 because K2 already has one. That makes one move for two updates.
    EXPECT_EQ(report.updated, 2);
    EXPECT_EQ(report.notesMoved, 1);
    std::map<std::string, std::string> stored;
    for (notes->MoveFirst(); !notes->EOF(); notes->MoveNext())
        stored[notes->Text("BEZEICHNUNG")] = notes->Text("NOTIZ");
    EXPECT_EQ(stored,
        (std::map<std::string, std::string> { { NoteKey("SIL", "SX5"), "follows" }, { NoteKey("KES", "K1"), "stays" },
            { NoteKey("KES", "K2"), "already there" } }));
    notes->Close();
    notesDb->Close();
}

TEST(SheetImport, VehiclesMatchByMakeTypeAndYears)
{
    Target target(ListKind::Vehicles);
    ImportVehicles(Fixture("vehicles.dbf"), *target.table);
    SheetImportOptions options = Vehicles();
    options.update = true;
    const SheetImportReport report = target.import(Fixture("vehicles.ods"), options);
    EXPECT_EQ(report.unchanged, 3);
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(target.rows().size(), 3U);
}

TEST(SheetImport, RowsThatCannotBeStoredAreSkippedWithTheirLines)
{
    TempDir dir;
    const std::string csv = dir.file("LISTE.CSV");
    // Written in binary so the bytes and newlines reach the file unchanged. The literal is split
    // because the hex escape would otherwise swallow the hex digit "1". Lines: 2 has bytes
    // reported as NotWindows1252; 3 is added; 4 has only the note column, which is unmapped by
    // default; 5 has a 21-character Kessler value that is too long.
    std::ofstream(csv, std::ios::binary) << "ERR;Kessler;Notiz\n\xE4\xB8\xAD"
                                            "1;K1;x\nA2;;y\n;;nur Notiz\nA4;"
                                         << std::string(21, 'K') << ";z\n";
    Target target(ListKind::KeyBlanks);
    const SheetImportReport report = target.import(csv);
    EXPECT_EQ(report.rowsRead, 4);
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(report.issue(RowIssue::NotWindows1252).firstLines, (std::vector<std::int64_t> { 2 }));
    EXPECT_EQ(report.issue(RowIssue::NothingMapped).firstLines, (std::vector<std::int64_t> { 4 }));
    EXPECT_EQ(report.issue(RowIssue::TooLong).firstLines, (std::vector<std::int64_t> { 5 }));
    EXPECT_EQ(target.rows().size(), 1U);

    // Overrides: the note column fills Kessler, the Kessler column nothing.
    Target overridden(ListKind::KeyBlanks);
    SheetImportOptions options;
    // "notiz" matches the heading "Notiz" regardless of case. "-" maps the Kessler column to
    // nothing, so the too-long value no longer matters.
    options.overrides = { { "notiz", "KES" }, { "Kessler", "-" } };
    const SheetImportReport mapped = overridden.import(csv, options);
    EXPECT_EQ(mapped.added, 3);
    EXPECT_EQ(overridden.rows()[0][6], "Y");
    EXPECT_EQ(mapped.mapping.unmapped(), (std::vector<std::string> { "Kessler" }));

    // An override naming a heading the file does not have (Preis), or a field code that does not
    // exist (XYZ), makes the whole import throw ImportError.
    for (const ColumnOverride& wrong : { ColumnOverride { "Preis", "KES" }, ColumnOverride { "Notiz", "XYZ" } }) {
        options.overrides = { wrong };
        EXPECT_THROW(overridden.import(csv, options), ImportError);
    }
}

// Nothing is written from a file that is no list, and the reason is said.
TEST(SheetImport, RefusesBadFilesWithoutWritingAnything)
{
    TempDir dir;
    const std::string unmapped = dir.file("NOTHING.CSV");
    std::ofstream(unmapped) << "Preis;Name\n1;x\n";
    // Each case pairs a file with a piece of text that the error's reason must contain.
    struct Case {
        std::string file;
        const char* reason;
    };
    for (const Case& c : { Case { Fixture("broken.xlsx"), "Zip" }, Case { Fixture("bomb.xlsx"), "Zip-Bombe" },
             Case { Fixture("entities.xlsx"), "DTD" }, Case { Fixture("junk.csv"), "keine Textdatei" },
             Case { unmapped, "keine Spalte zugeordnet" }, Case { Fixture("keyblanks.dbf"), "dBASE" } }) {
        SCOPED_TRACE(c.file);
        Target target(ListKind::KeyBlanks);
        try {
            target.import(c.file);
            ADD_FAILURE() << "imported";
        } catch (const ImportError& e) {
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            // A refused file commits nothing, and the fresh table stays empty.
            EXPECT_EQ(e.rowsCommitted(), 0);
        }
        EXPECT_EQ(target.table->RecordCount(), 0);
    }
    Target empty(ListKind::KeyBlanks);
    // A sheet with only empty rows is not an error; it simply reads zero rows.
    EXPECT_EQ(empty.import(Fixture("empty-rows.ods")).rowsRead, 0);
}

TEST(SheetImport, AStopRequestEndsAfterTheRowInHand)
{
    Target target(ListKind::KeyBlanks);
    SheetImportOptions options;
    const BatchCommits batches { *target.db };
    int rows = 0;
    const SheetImportReport report = ImportSheet(
        Fixture("keyblanks.xlsx"), *target.db, *target.table, options, {}, &batches, [&] { return ++rows == 2; });
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.rowsCommitted, 2);
    EXPECT_EQ(target.table->RecordCount(), 2);
}
