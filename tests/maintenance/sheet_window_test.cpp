// Price lists as spreadsheets imported through the catalogue windows: the
// unlocked Import item, its file dialog and the preview, answered through the
// scripted dialog service, on real stores and with lists other writers made
// (tests/fixtures/sheets/make_sheets.py).

#include "maintenance/sheet_import.h"
#include "maintenance/sheet_preview_dialog.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "support/catalogue_fixture.h"
#include "support/controls.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "text/scramble.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace quintar;
using namespace quintar::maintenance;
using quintar::test::CatalogueFixture;
using quintar::test::Find;
using quintar::test::ListRows;
using quintar::test::ScriptedDialogs;

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(QUINTAR_TEST_FIXTURES) + "sheets/" + name;
}

// What the preview showed when it was answered.
struct Seen {
    std::map<std::string, std::string> counts; // by the count's object name
    std::string issues;
    std::string sheetNotes;
    std::vector<std::string> sampleHeadings;
    std::vector<std::string> firstSampleRow;
};

Seen Look(const SheetPreviewDialog& preview)
{
    Seen seen;
    for (const char* name : { "rowsReadCount", "addCount", "updateCount", "unchangedCount", "skippedCount" })
        seen.counts[name] = FromQString(Find<QLabel>(preview, name)->text());
    seen.issues = FromQString(Find<QLabel>(preview, "issuesText")->text());
    seen.sheetNotes = FromQString(Find<QLabel>(preview, "sheetNotesText")->text());
    const auto* sample = Find<QTableWidget>(preview, "sampleTable");
    for (int column = 0; column < sample->columnCount(); ++column) {
        seen.sampleHeadings.push_back(FromQString(sample->horizontalHeaderItem(column)->text()));
        if (sample->rowCount() > 0)
            seen.firstSampleRow.push_back(FromQString(sample->item(0, column)->text()));
    }
    return seen;
}

// The counts as `quintar-admin --dry-run` reports them.
std::map<std::string, std::string> Counts(const SheetImportReport& report)
{
    return { { "rowsReadCount", std::to_string(report.rowsRead) }, { "addCount", std::to_string(report.added) },
        { "updateCount", std::to_string(report.updated) }, { "unchangedCount", std::to_string(report.unchanged) },
        { "skippedCount", std::to_string(report.skipped) } };
}

// The row index of the mapping table whose heading is `heading`.
int MappingRow(const SheetPreviewDialog& preview, const char* heading)
{
    const auto* table = Find<QTableWidget>(preview, "mappingTable");
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == QString::fromUtf8(heading))
            return row;
    ADD_FAILURE() << "no column " << heading;
    return 0;
}

void Choose(QComboBox* box, const char* startsWith)
{
    for (int i = 0; i < box->count(); ++i)
        if (FromQString(box->itemText(i)).rfind(startsWith, 0) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    ADD_FAILURE() << "no item " << startsWith;
}

class SheetWindowTest : public ::testing::Test {
protected:
    ~SheetWindowTest() override
    {
        if (window)
            window->hide();
    }

    // The key-blank window on Errebi and Silca, its maintenance items unlocked
    // as the user unlocks them.
    void openKeyBlankWindow()
    {
        catalogue.state().Settings.SetMasterSupplier(ErrebiSupplier);
        catalogue.state().Settings.SetTargetSupplier(9); // Silca
        catalogue.state().MaintenanceCode = "12.34";
        window = std::make_unique<KeyBlankWindow>(catalogue.state());
        window->Load();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Find<QPushButton>(*window, "Command1")->click(); // opens the search box
        QTest::keyClicks(Find<QLineEdit>(*window, "Text1"), "12.34");
        Find<QListView>(*window, "List1")->setFocus(); // leaving the box unlocks
        QApplication::processEvents();
        ASSERT_TRUE(Find<QAction>(*window, "mm_datei_import")->isVisible());
    }

    // Import, the file chosen, the preview answered by `answer`.
    void importThroughThePreview(const std::string& file, std::function<void(SheetPreviewDialog&)> answer)
    {
        dialogs.chooseFile(file);
        dialogs.answerDialog([answer = std::move(answer)](QDialog& dialog) {
            auto* preview = dynamic_cast<SheetPreviewDialog*>(&dialog);
            if (!preview) {
                ADD_FAILURE() << "not the preview";
                return int(QDialog::Rejected);
            }
            answer(*preview);
            return dialog.result();
        });
        Find<QAction>(*window, "mm_datei_import")->trigger();
    }

    // A dry run of the list on the window's store, as the command line does it.
    SheetImportReport dryRun(const std::string& file, SheetImportOptions options = {})
    {
        options.dryRun = true;
        OpenStore& store = catalogue.state().KeyBlanks;
        return ImportSheet(file, *store.database, *store.table, options);
    }

    // The plain numbers of `field`, in the order the rows were stored.
    std::vector<std::string> stored(const char* field)
    {
        const std::unique_ptr<store::Table> table
            = catalogue.state().KeyBlanks.database->OpenTable(schema::KeyBlankTableName);
        std::vector<std::string> values;
        for (table->MoveFirst(); !table->EOF(); table->MoveNext())
            values.push_back(UnscrambleText(table->Text(field)));
        table->Close();
        return values;
    }

    void search(const char* number)
    {
        if (!window->SearchBoxOpen())
            Find<QPushButton>(*window, "Command1")->click();
        auto* box = Find<QLineEdit>(*window, "Text1");
        box->setFocus();
        QTest::keyClicks(box, number);
        QTest::keyClick(box, Qt::Key_Return);
    }

    CatalogueFixture catalogue;
    ScriptedDialogs dialogs;
    std::unique_ptr<KeyBlankWindow> window;
};

} // namespace

// An XLSX list: the file dialog offers dBASE first and the spreadsheets after
// it, the preview shows the dry run's mapping, first rows and counts, and its
// Import stores the rows with the progress in the title; paging and the
// search find them.
TEST_F(SheetWindowTest, ThePreviewShowsTheDryRunAndImportStoresTheRows)
{
    catalogue.addKeyBlank({ { "ERR", "0001" }, { "SIL", "S0" } });
    openKeyBlankWindow();
    const std::string file = Fixture("keyblanks.xlsx");
    const SheetImportReport expected = dryRun(file);
    std::vector<std::string> titles;
    QObject::connect(window.get(), &QWidget::windowTitleChanged, window.get(),
        [&](const QString& title) { titles.push_back(FromQString(title)); });
    Seen seen;
    std::string priceTarget;

    importThroughThePreview(file, [&](SheetPreviewDialog& preview) {
        seen = Look(preview);
        priceTarget = FromQString(preview.fieldBox(MappingRow(preview, "Preis"))->currentText());
        preview.importButton()->click();
    });

    ASSERT_EQ(dialogs.fileRequests.size(), 1U);
    const std::vector<FileFilter>& filters = dialogs.fileRequests[0].filters;
    ASSERT_GE(filters.size(), 2U);
    EXPECT_EQ(filters[0].name, "dBase (*.DBF)");
    EXPECT_EQ(filters[1].patterns, "*.XLSX *.ODS *.CSV");
    EXPECT_EQ(dialogs.dialogsShown, 1);

    EXPECT_EQ(seen.counts, Counts(expected));
    EXPECT_EQ(seen.counts["addCount"], "6");
    EXPECT_EQ(priceTarget, "(nicht importiert)");
    EXPECT_EQ(seen.sampleHeadings, (std::vector<std::string> { "ORG", "BOE", "ERR", "KES", "SIL", "MIS", "RR" }));
    EXPECT_EQ(seen.firstSampleRow, (std::vector<std::string> { "0071", "B\xD6-12", "1234", "K9", "AB12", "MM 7", "" }));

    // No confirmation besides the preview; one box says what was done.
    ASSERT_EQ(dialogs.boxes.size(), 1U);
    EXPECT_EQ(dialogs.boxes[0].text,
        "Datenimport aus keyblanks.xlsx: 6 Zeilen hinzugef\xFCgt, 0 aktualisiert, "
        "0 unver\xE4ndert, 0 \xFC"
        "bersprungen.");
    EXPECT_EQ(titles, (std::vector<std::string> { " 1/ 6", " 2/ 6", " 3/ 6", " 4/ 6", " 5/ 6", " 6/ 6", "Quintar" }));
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 7);

    Find<QPushButton>(*window, "Command8")->click(); // the first page
    EXPECT_EQ(ListRows(Find<QListView>(*window, "List1")),
        (std::vector<std::string> { "0001", "1234", "1234", "55A", "77B", "9", "E 5" }));
    search("77B");
    EXPECT_EQ(ListRows(Find<QListView>(*window, "List1")).front(), "77B");
    EXPECT_EQ(dialogs.beeps, 0);
}

// The mapping changed in the preview counts the list again; Cancel then
// writes nothing, and on the demo, No to the question after Import does not
// either.
TEST_F(SheetWindowTest, CancelInThePreviewOrNoOnTheDemoWritesNothing)
{
    catalogue.addKeyBlank({ { "ERR", "QX1" }, { "SIL", "DEMO" } });
    openKeyBlankWindow();
    const std::string file = Fixture("keyblanks-utf8-comma.csv");
    Seen before, after;

    importThroughThePreview(file, [&](SheetPreviewDialog& preview) {
        before = Look(preview);
        // Bemerkung into Taylor's numbers: too long in the first row, so it is left out.
        Choose(preview.fieldBox(MappingRow(preview, "Bemerkung")), "TAY");
        after = Look(preview);
        preview.cancelButton()->click();
    });

    EXPECT_EQ(before.counts["skippedCount"], "0");
    EXPECT_EQ(after.counts["skippedCount"], "1");
    EXPECT_EQ(after.counts["addCount"], "5");
    EXPECT_NE(after.issues.find("1 \xFC"
                                "bersprungen: eine Zelle l\xE4nger als ihr Feld (Zeile 2)"),
        std::string::npos)
        << after.issues;
    EXPECT_EQ(after.sampleHeadings.back(), "TAY");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);

    // The demo: its question comes after Import, and No leaves it as it was.
    WriteDemoMarker(*catalogue.state().KeyBlanks.database);
    std::string heading;
    importThroughThePreview(file, [&](SheetPreviewDialog& preview) {
        before = Look(preview);
        preview.importButton()->click();
    });
    ASSERT_EQ(dialogs.boxes.size(), 1U);
    EXPECT_EQ(dialogs.boxes[0].title, "Preisliste");
    EXPECT_NE(dialogs.boxes[0].text.find("Demo-Schl\xFC"
                                         "sselrohlinge"),
        std::string::npos)
        << dialogs.boxes[0].text;
    EXPECT_EQ(before.counts["addCount"], "6");
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);
    EXPECT_TRUE(HasDemoMarker(*catalogue.state().KeyBlanks.database));

    // Yes: the demo goes, the list comes.
    dialogs.clear();
    dialogs.answerNext(MessageAnswer::Yes);
    importThroughThePreview(file, [](SheetPreviewDialog& preview) { preview.importButton()->click(); });
    EXPECT_FALSE(HasDemoMarker(*catalogue.state().KeyBlanks.database));
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 6);
    EXPECT_EQ(ListRows(Find<QListView>(*window, "List1")).front(), "1234");
}

// An update chosen in the preview, keyed by Errebi: blank numbers are filled,
// a number that differs is a conflict and kept, a key stored twice is left
// out, new rows are added; the preview and the box after say so.
TEST_F(SheetWindowTest, AnUpdateThroughThePreviewFillsAndReportsConflicts)
{
    {
        SheetImportOptions options;
        OpenStore& store = catalogue.state().KeyBlanks;
        ImportSheet(Fixture("keyblanks.xlsx"), *store.database, *store.table, options);
    }
    openKeyBlankWindow();
    const std::string file = Fixture("keyblanks-update.xlsx");
    SheetImportOptions update;
    update.update = true;
    update.keyCode = "ERR";
    const SheetImportReport expected = dryRun(file, update);
    Seen seen;
    bool keyChoosable = true;

    importThroughThePreview(file, [&](SheetPreviewDialog& preview) {
        keyChoosable = preview.keyBox()->isEnabled(); // only with updates
        preview.updateBox()->setChecked(true);
        Choose(preview.keyBox(), "ERR");
        seen = Look(preview);
        preview.importButton()->click();
    });

    EXPECT_FALSE(keyChoosable);
    EXPECT_EQ(seen.counts, Counts(expected));
    EXPECT_EQ(seen.counts,
        (std::map<std::string, std::string> { { "rowsReadCount", "6" }, { "addCount", "2" }, { "updateCount", "2" },
            { "unchangedCount", "1" }, { "skippedCount", "1" } }));
    EXPECT_NE(seen.issues.find("1 \xFC"
                               "bersprungen: Schl\xFC"
                               "ssel mehrfach im Katalog (Zeile 2)"),
        std::string::npos)
        << seen.issues;
    EXPECT_NE(seen.issues.find("Konflikte: 1 Zeilen mit abweichenden Nummern, die behalten werden (Zeile 4)"),
        std::string::npos)
        << seen.issues;
    ASSERT_EQ(dialogs.boxes.size(), 1U);
    EXPECT_EQ(dialogs.boxes[0].text,
        "Datenimport aus keyblanks-update.xlsx: 2 Zeilen hinzugef\xFCgt, 2 aktualisiert, 1 unver\xE4ndert, "
        "1 \xFC"
        "bersprungen. Konflikte: 1 Zeilen mit abweichenden Nummern behalten (Zeile 4).");

    EXPECT_EQ(stored("ERR"), (std::vector<std::string> { "1234", "55A", "9", "77B", "1234", "E 5", "NEW1", "  " }));
    EXPECT_EQ(
        stored("ORG"), (std::vector<std::string> { "0071", "  ", "HU66", "\xC4-1", "  ", "12.5", "N-1", "LOOSE" }));
    EXPECT_EQ(stored("SIL"), (std::vector<std::string> { "AB12", "SX1", "S9", "  ", "SX9", "  ", "  ", "  " }));
    EXPECT_EQ(stored("MIS"), (std::vector<std::string> { "MM 7", "MM55", "M1", "  ", "  ", "  ", "  ", "  " }));
}
