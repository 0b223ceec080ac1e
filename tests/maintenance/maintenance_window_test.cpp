// The maintenance items driven through the real catalogue windows and the
// picture window, on real stores, with the scripted dialog service.

#include "maintenance/dbf_writer.h"
#include "maintenance/picture_import_window.h"
#include "maintenance/rebuild.h"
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
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace quintar;
using quintar::test::CatalogueFixture;
using quintar::test::DbfTable;
using quintar::test::Find;
using quintar::test::KeyBlankDbf;
using quintar::test::ListRows;
using quintar::test::ScriptedDialogs;
using quintar::test::TempDir;
using quintar::test::WriteDbf;

namespace fs = std::filesystem;

namespace {

// Follows a window through an import: every title it shows, whether its
// frames and menu bar could be used meanwhile, and a user who presses keys
// and tries to close it while the first row is shown.
class ImportWatch : public QObject {
public:
    // The filter is installed on the window itself, so every title change of that window passes
    // through eventFilter.
    explicit ImportWatch(QWidget& window)
        : window_(window)
    {
        window.installEventFilter(this);
    }
    // Removing the filter keeps a window that outlives the watch from calling into a destroyed
    // object.
    ~ImportWatch() override { window_.removeEventFilter(this); }

    std::vector<std::string> titles;
    bool usableMeanwhile = false;
    bool interfere = false;

protected:
    // Only title changes are looked at. Returning false lets the window handle every event as
    // usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::WindowTitleChange)
            return false;
        const std::string title = FromQString(window_.windowTitle());
        // Progress titles start with a blank, such as " 2/ 2". Any other title is the window's
        // normal one coming back.
        const bool progress = !title.empty() && title.front() == ' ';
        titles.push_back(title);
        if (progress) {
            // usableMeanwhile stays false only if Frame1, Frame2 and the menu bar were all
            // disabled at every progress title.
            for (const char* name : { "Frame1", "Frame2" })
                usableMeanwhile |= window_.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled();
            usableMeanwhile |= window_.findChild<QMenuBar*>()->isEnabled();
            // titles already holds the current title, so a size of 1 means the first change seen.
            // The keys and the close request are sent only then.
            if (interfere && titles.size() == 1) {
                QTest::keyClick(&window_, Qt::Key_F2);
                QTest::keyClick(&window_, Qt::Key_Escape);
                QTest::keyClick(&window_, Qt::Key_PageDown);
                window_.close();
            }
        }
        return false;
    }

private:
    QWidget& window_;
};

class MaintenanceWindowTest : public ::testing::Test {
protected:
    // Each window is hidden before it is destroyed. The order key blanks then vehicles is the
    // test's own.
    ~MaintenanceWindowTest() override
    {
        if (keyBlanks)
            keyBlanks->hide();
        keyBlanks.reset();
        if (vehicles)
            vehicles->hide();
        vehicles.reset();
    }

    void openKeyBlankWindow()
    {
        // The master and target suppliers are set before the window is built and loaded, so List1
        // shows Errebi numbers and List5 shows Silca numbers.
        catalogue.state().Settings.SetMasterSupplier(ErrebiSupplier);
        catalogue.state().Settings.SetTargetSupplier(9); // Silca
        keyBlanks = std::make_unique<KeyBlankWindow>(catalogue.state());
        keyBlanks->Load();
        keyBlanks->show();
        keyBlanks->activateWindow();
        // The window must be active for key presses and focus changes to reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(keyBlanks.get()));
    }

    void openVehicleWindow()
    {
        vehicles = std::make_unique<VehicleWindow>(catalogue.state());
        vehicles->Load();
        vehicles->show();
        vehicles->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(vehicles.get()));
    }

    QListView* list(QWidget* window, const char* name)
    {
        return window->findChild<QListView*>(QString::fromLatin1(name));
    }
    void click(QWidget* window, const char* name)
    {
        window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    // A price list with the Errebi and Silca numbers given.
    std::string priceList(const std::string& fileName, const std::vector<std::pair<std::string, std::string>>& blanks)
    {
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        for (const auto& [errebi, silca] : blanks)
            rows.push_back({ { "ERR", errebi }, { "SIL", silca } });
        WriteDbf(files.file(fileName), KeyBlankDbf(rows));
        return files.file(fileName);
    }

    // Both scripted answers are queued before importCatalogue runs: the file chooser returns path,
    // and the next message box gets answer.
    void importAnswering(const std::string& path, MessageAnswer answer)
    {
        dialogs.chooseFile(path);
        dialogs.answerNext(answer);
        keyBlanks->importCatalogue();
    }

    CatalogueFixture catalogue;
    ScriptedDialogs dialogs;
    TempDir files;
    std::unique_ptr<KeyBlankWindow> keyBlanks;
    std::unique_ptr<VehicleWindow> vehicles;
};

} // namespace

TEST_F(MaintenanceWindowTest, KeyBlankImportShowsItsProgressAndTheRowsAppearAfterMoving)
{
    catalogue.addKeyBlank({ { "ERR", "E0" }, { "SIL", "S0" } });
    openKeyBlankWindow();
    const std::string path = priceList("PREISE.DBF", { { "e2", "s2" }, { "E1", "S1" } });
    ImportWatch watch(*keyBlanks);
    // The watch sends keys and a close request at the first progress title, to show that they are
    // ignored.
    watch.interfere = true;

    importAnswering(path, MessageAnswer::Yes);

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const OpenFileRequest& request = dialogs.fileRequests[0];
    EXPECT_EQ(request.title, "Import Datei");
    ASSERT_FALSE(request.filters.empty());
    EXPECT_EQ(request.filters[0].name, "dBase (*.DBF)"); // first, as before the spreadsheets came
    EXPECT_EQ(request.filters[0].patterns, "*.DBF");
    EXPECT_EQ(request.defaultExtension, "DBF");
    EXPECT_EQ(request.initialDirectory, catalogue.state().DataDirectory);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const MessageBoxRequest& box = dialogs.boxes[0];
    EXPECT_EQ(box.text, "Datenimport aus PREISE.DBF duchf\xFChren?");
    EXPECT_EQ(box.title, "Preisliste");
    EXPECT_EQ(box.icon, MessageIcon::Question);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_EQ(box.defaultButton, MessageAnswer::No);

    // The first count is the whole table's; then the title comes back.
    EXPECT_EQ(watch.titles, (std::vector<std::string> { " 2/ 2", " 3/ 2", "Quintar" }));
    EXPECT_FALSE(watch.usableMeanwhile);
    // Keys and the close request sent meanwhile did nothing.
    EXPECT_TRUE(keyBlanks->isVisible());
    // F2 during the import did not switch on the general search.
    EXPECT_FALSE(keyBlanks->GeneralSearchOn());
    // Frames and menu bar are enabled again once the import ends.
    EXPECT_TRUE(keyBlanks->findChild<QWidget*>("Frame1")->isEnabled());
    EXPECT_TRUE(keyBlanks->findChild<QMenuBar*>()->isEnabled());

    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 3);
    // The import does not refill the list. Command8 shows the new rows, with "e2" upper-cased and
    // sorted by ERR.
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), std::vector<std::string> { "E0" }); // not refilled
    click(keyBlanks.get(), "Command8");
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), (std::vector<std::string> { "E0", "E1", "E2" }));
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List5")), (std::vector<std::string> { "S0", "S1", "S2" }));
}

TEST_F(MaintenanceWindowTest, CancelOrNoChangesNothing)
{
    openKeyBlankWindow(); // an empty table
    const std::string path = priceList("PREISE.DBF", { { "E1", "S1" } });
    ImportWatch watch(*keyBlanks);

    // nullopt stands for the file chooser being cancelled, so no question is asked.
    dialogs.chooseFile(std::nullopt);
    keyBlanks->importCatalogue();
    EXPECT_TRUE(dialogs.boxes.empty());
    // Answering No after choosing the file shows the question but stores nothing, and the title
    // never changes.
    importAnswering(path, MessageAnswer::No);
    EXPECT_EQ(dialogs.boxes.size(), 1u);

    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 0);
    EXPECT_TRUE(watch.titles.empty());
}

TEST_F(MaintenanceWindowTest, AnImportIntoAnEmptyTableCanBePagedAtOnce)
{
    openKeyBlankWindow(); // empty at load: the load chose no index
    // The import must work although the load chose no index, and Command8 must page the new row at
    // once.
    importAnswering(priceList("A.DBF", { { "E1", "S1" } }), MessageAnswer::Yes);

    click(keyBlanks.get(), "Command8");
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), std::vector<std::string> { "E1" });
}

TEST_F(MaintenanceWindowTest, AFailingImportIsReportedAndKeepsTheRowsStoredBefore)
{
    // A catalogue whose Errebi field is narrower than the price list's third
    // number, so the store refuses that row.
    OpenStore& store = catalogue.state().KeyBlanks;
    // The open table is dropped before its definition is deleted. It is then reopened on the
    // narrower definition, and state.definition is updated to match.
    store.table.reset();
    store.database->DeleteTableDef(schema::KeyBlankTableName);
    store::TableDef narrow = schema::KeyBlankTableDef();
    // Five characters: "E3TOOLONG" in the third row is too long, so two rows are stored before the
    // failure.
    narrow.Fields[ErrebiSupplier].Size = 5;
    store.database->AppendTableDef(narrow);
    store.table = store.database->OpenTable(schema::KeyBlankTableName);
    store.definition = narrow;
    openKeyBlankWindow();

    struct Case {
        std::string file;
        std::vector<std::pair<std::string, std::string>> blanks;
        std::int64_t added;
        std::string named; // the reason or row the message must name
    };
    const std::vector<Case> cases = {
        { "LONG.DBF", { { "E1", "S1" }, { "E2", "S2" }, { "E3TOOLONG", "S3" }, { "E4", "S4" } }, 2, "Zeile 3" },
        { "MISSING.DBF", {}, 0, "BOE" },
    };
    DbfTable missing;
    missing.columns = { "ORG", "ERR" };
    missing.rows = { { std::string("O1"), std::string("E9") } };
    WriteDbf(files.file("MISSING.DBF"), missing);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A case without blanks uses the file written by hand instead of a price list.
        const std::string path = c.blanks.empty() ? files.file(c.file) : priceList(c.file, c.blanks);
        const std::int64_t before = catalogue.state().KeyBlankTable().RecordCount();
        dialogs.clear();

        importAnswering(path, MessageAnswer::Yes);

        // The first box is the confirmation and the second is the failure report.
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        const MessageBoxRequest& report = dialogs.boxes[1];
        EXPECT_EQ(report.title, ProgramTitle);
        EXPECT_NE(report.text.find(c.file), std::string::npos) << report.text;
        EXPECT_NE(report.text.find(c.named), std::string::npos) << report.text;
        EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), before + c.added);
        // After a failure the title, frames and menu bar are restored as after a success.
        EXPECT_EQ(FromQString(keyBlanks->windowTitle()), "Quintar");
        EXPECT_TRUE(keyBlanks->findChild<QWidget*>("Frame1")->isEnabled());
        EXPECT_TRUE(keyBlanks->findChild<QWidget*>("Frame2")->isEnabled());
        EXPECT_TRUE(keyBlanks->findChild<QMenuBar*>()->isEnabled());
    }
}

TEST_F(MaintenanceWindowTest, KeyBlankDeleteAllEmptiesThePageAndTheNextImportFillsIt)
{
    // Forty rows take more than one page of the list.
    for (int i = 0; i < 40; ++i)
        catalogue.addKeyBlank({ { "ERR", "E" + std::to_string(100 + i) }, { "SIL", "S" } });
    // The vehicle refers to E100 and must survive the key-blank delete-all.
    catalogue.addVehicle({ "MAKE", "90", "99", "TYPE", { "E100", "", "", "", "" }, "AUTO" });
    openKeyBlankWindow();
    dialogs.clear();
    const fs::path storeFile = catalogue.dir().file(schema::KeyBlankStore);

    // On No, delete-all still beeps once but never changes the mouse pointer and deletes nothing.
    dialogs.answerNext(MessageAnswer::No);
    keyBlanks->deleteAll();
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(dialogs.pointers.empty());
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 40);

    dialogs.clear();
    dialogs.answerNext(MessageAnswer::Yes);
    keyBlanks->deleteAll();

    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Wollen Sie wirklich den gesamten Datenbestand l\xF6schen?");
    EXPECT_EQ(dialogs.boxes[0].title, "Meldung");
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_EQ(dialogs.boxes[0].defaultButton, MessageAnswer::No);
    // The pointer shows the hourglass only while the delete runs, and only after Yes.
    EXPECT_EQ(dialogs.pointers, (std::vector<MousePointer> { MousePointer::Hourglass, MousePointer::Arrow }));
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 0);
    // The emptied table keeps its ERR index, so the next import can be paged without reloading.
    EXPECT_EQ(catalogue.state().KeyBlankTable().Index(), "ERR");
    EXPECT_TRUE(ListRows(list(keyBlanks.get(), "List1")).empty());
    EXPECT_TRUE(ListRows(list(keyBlanks.get(), "List5")).empty());
    EXPECT_EQ(catalogue.state().VehicleTable().RecordCount(), 1);
    // No temporary store file is left behind after the delete.
    EXPECT_FALSE(fs::exists(maintenance::TemporaryStorePath(storeFile.string())));

    dialogs.clear();
    importAnswering(priceList("NEU.DBF", { { "N1", "T1" } }), MessageAnswer::Yes);
    click(keyBlanks.get(), "Command8");
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), std::vector<std::string> { "N1" });
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List5")), std::vector<std::string> { "T1" });
}

TEST_F(MaintenanceWindowTest, AGeneralSearchRunningAcrossDeleteAllReturnsToTheNewTable)
{
    for (int i = 0; i < 5; ++i)
        catalogue.addKeyBlank({ { "SIL", "S" + std::to_string(i) } }); // no Errebi number: off the page
    catalogue.addKeyBlank({ { "ERR", "E9" }, { "SIL", "S9" } });
    openKeyBlankWindow();
    // The search remembers where the old table's page started, and delete-all replaces that table.
    keyBlanks->toggleGeneralSearch(); // remembers the page start of the old table
    keyBlanks->findChild<QLineEdit*>("Text1")->setText("NOWHERE");

    dialogs.answerNext(MessageAnswer::Yes);
    keyBlanks->deleteAll();
    importAnswering(priceList("NEU.DBF", { { "N1", "T1" } }), MessageAnswer::Yes);
    // Finding nothing ends the search, which must return to the new table's first page and show
    // N1.
    keyBlanks->searchNext(); // no hit: the search ends

    EXPECT_FALSE(keyBlanks->GeneralSearchOn());
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), std::vector<std::string> { "N1" });
}

TEST_F(MaintenanceWindowTest, AFailingDeleteAllIsReportedAndTheWindowGoesOn)
{
    catalogue.addKeyBlank({ { "ERR", "E1" }, { "SIL", "S1" } });
    openKeyBlankWindow();
    const std::string temp = maintenance::TemporaryStorePath(catalogue.dir().file(schema::KeyBlankStore));
    // A folder holding a file sits at the temporary store path, so delete-all cannot create its
    // temporary store there.
    fs::create_directory(temp);
    std::ofstream(temp + "/in the way") << "x";

    dialogs.answerNext(MessageAnswer::Yes);
    keyBlanks->deleteAll();

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].title, ProgramTitle);
    // The report names the temporary store file that blocked the delete.
    EXPECT_NE(dialogs.boxes[1].text.find("QUINTAR.$$$"), std::string::npos) << dialogs.boxes[1].text;
    EXPECT_EQ(dialogs.pointers.back(), MousePointer::Arrow);
    // The failed delete removed no row, and paging still works.
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);
    click(keyBlanks.get(), "Command8");
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), std::vector<std::string> { "E1" });
}

TEST_F(MaintenanceWindowTest, VehicleImportAndDeleteAllThroughTheVehicleWindow)
{
    catalogue.addKeyBlank({ { "ERR", "E7" }, { "SIL", "S7" } });
    catalogue.state().Settings.SetTargetSupplier(9); // Silca
    openVehicleWindow(); // no vehicles yet
    DbfTable file;
    file.columns
        = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM", "FZ_TYP" };
    file.widths = { 30, 4, 4, 30, 20, 20, 20, 20, 20, 10 };
    file.rows = { { std::string("Zeta"), std::string("1998"), std::nullopt, std::string("Z1"), std::string("E7"),
                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("auto") },
        { std::string("Alpha"), std::string("01"), std::string("05"), std::string("A1"), std::string("E7"),
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("Motorrad") } };
    WriteDbf(files.file("AUTOS.DBF"), file);
    ImportWatch watch(*vehicles);
    const std::string title = FromQString(vehicles->windowTitle());

    dialogs.chooseFile(files.file("AUTOS.DBF"));
    dialogs.answerNext(MessageAnswer::Yes);
    vehicles->importCatalogue();

    // The vehicle table starts empty, so the counter runs 1 and 2 of 2 before the window's own
    // title returns.
    EXPECT_EQ(watch.titles, (std::vector<std::string> { " 1/ 2", " 2/ 2", title }));
    EXPECT_FALSE(watch.usableMeanwhile);
    EXPECT_EQ(catalogue.state().VehicleTable().RecordCount(), 2);
    click(vehicles.get(), "Command8");
    // Makes are upper-cased and sorted: ALPHA before ZETA.
    EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List1")), (std::vector<std::string> { "ALPHA", "ZETA" }));
    // List3 shows the first year cut to two characters: "01" and "98" from "1998".
    EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List3")), (std::vector<std::string> { "01", "98" }));
    // Both vehicles name blank E7, so List5 shows its Silca number S7 for each.
    EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List5")), (std::vector<std::string> { "S7", "S7" }));

    dialogs.clear();
    dialogs.answerNext(MessageAnswer::Yes);
    vehicles->deleteAll();

    EXPECT_EQ(catalogue.state().VehicleTable().RecordCount(), 0);
    // The emptied vehicle table keeps its MARKE index.
    EXPECT_EQ(catalogue.state().VehicleTable().Index(), "MARKE");
    EXPECT_TRUE(ListRows(Find<QListView>(*vehicles, "List1")).empty());
    EXPECT_TRUE(ListRows(Find<QListView>(*vehicles, "List5")).empty());
    // Deleting every vehicle leaves the key blanks alone.
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);
    click(vehicles.get(), "Command8"); // an empty page stays empty
    EXPECT_TRUE(ListRows(Find<QListView>(*vehicles, "List1")).empty());
}

// Cancel in the import's progress box ends the import after the row in hand:
// the rows before are committed (another connection sees them), a prefix of
// the file, and the window says how many are stored.
TEST_F(MaintenanceWindowTest, CancelInTheProgressBoxKeepsAPrefixAndSaysHowManyRowsAreStored)
{
    openKeyBlankWindow();
    std::vector<std::pair<std::string, std::string>> blanks;
    for (int i = 1; i <= 10; ++i)
        blanks.push_back({ "E" + std::to_string(i), "S" });
    const std::string path = priceList("PREISE.DBF", blanks);
    ImportWatch watch(*keyBlanks);
    bool windowModal = false;
    // The lambda checks the box's modality, then presses its only button. The ASSERTs inside only
    // leave the lambda.
    auto pressCancel = [&] {
        auto* box = keyBlanks->findChild<QProgressDialog*>("importProgress");
        ASSERT_NE(box, nullptr);
        windowModal = box->windowModality() == Qt::WindowModal;
        QPushButton* cancel = box->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Abbrechen");
        cancel->click();
    };
    // The title " 3/ 10" appears once the third row is stored (the table started empty), so Cancel
    // ends the import with three rows.
    QObject::connect(keyBlanks.get(), &QWidget::windowTitleChanged, keyBlanks.get(), [&](const QString& title) {
        if (title == " 3/ 10")
            pressCancel();
    });

    importAnswering(path, MessageAnswer::Yes);

    EXPECT_TRUE(windowModal);
    // After the cancel no further progress titles appear, only the normal title.
    EXPECT_EQ(watch.titles, (std::vector<std::string> { " 1/ 10", " 2/ 10", " 3/ 10", "Quintar" }));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Import aus PREISE.DBF abgebrochen: 3 von 10 Zeilen gespeichert.");
    EXPECT_EQ(dialogs.boxes[1].title, ProgramTitle);
    EXPECT_TRUE(keyBlanks->findChild<QWidget*>("Frame1")->isEnabled());
    EXPECT_TRUE(keyBlanks->findChild<QMenuBar*>()->isEnabled());
    // The progress box is gone after the import, not just hidden.
    EXPECT_EQ(keyBlanks->findChild<QProgressDialog*>("importProgress"), nullptr);

    // A second connection to the same store file sees the three rows, so they were committed.
    auto other = store::Database::OpenDatabase(catalogue.dir().file(schema::KeyBlankStore));
    auto rows = other->OpenTable(schema::KeyBlankTableName);
    std::vector<std::string> stored;
    for (rows->MoveFirst(); !rows->EOF(); rows->MoveNext())
        stored.push_back(UnscrambleText(rows->Text("ERR")));
    EXPECT_EQ(stored, (std::vector<std::string> { "E1", "E2", "E3" }));
    // The table is closed before its database.
    rows->Close();
    other->Close();

    click(keyBlanks.get(), "Command8");
    EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), (std::vector<std::string> { "E1", "E2", "E3" }));
}

// A price list imported in a window into the demo catalogue: one question,
// and on Yes the demo's key blanks and vehicles go before the import (its
// pictures and the shop's notes stay); on No nothing changes.
TEST_F(MaintenanceWindowTest, AnImportIntoTheDemoAsksOnceAndEmptiesTheDemoFirst)
{
    // The demo has two key blanks, one vehicle and one picture, with the demo marker written into
    // both databases.
    for (const char* errebi : { "QX1", "QX2" })
        catalogue.addKeyBlank({ { "ERR", errebi }, { "SIL", "DEMO" } });
    catalogue.addVehicle({ "DEMOCAR", "90", "99", "T", { "QX1", "", "", "", "" }, "AUTO" });
    catalogue.addPicture("QX1", CatalogueFixture::SolidPictureFile(4, 4));
    WriteDemoMarker(*catalogue.state().KeyBlanks.database);
    WriteDemoMarker(*catalogue.state().Vehicles.database);
    const std::string path = priceList("PREISE.DBF", { { "R1", "S1" } });

    for (const bool intoVehicles : { false, true }) {
        SCOPED_TRACE(intoVehicles ? "vehicle window" : "key-blank window");
        // The first pass's Yes emptied the demo vehicles, so the vehicle pass adds a demo vehicle
        // again and marks only the vehicle database. The key blanks stay the one imported in the
        // first pass.
        if (intoVehicles) {
            keyBlanks->hide();
            keyBlanks.reset();
            // The real key blanks stay; only the vehicles are the demo's now.
            catalogue.addVehicle({ "DEMOCAR", "90", "99", "T", { "QX1", "", "", "", "" }, "AUTO" });
            WriteDemoMarker(*catalogue.state().Vehicles.database);
            openVehicleWindow();
        } else {
            openKeyBlankWindow();
        }
        auto runImport = [&](MessageAnswer answer) {
            dialogs.clear();
            dialogs.chooseFile(intoVehicles ? files.file("AUTOS.DBF") : path);
            dialogs.answerNext(answer);
            if (intoVehicles)
                vehicles->importCatalogue();
            else
                keyBlanks->importCatalogue();
        };
        // AUTOS.DBF is written only for the vehicle pass, whose import reads it.
        if (intoVehicles) {
            DbfTable file;
            file.columns = { "MARKE", "BJ_VON", "BJ_BIS", "TYP", "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK",
                "HAND_HELM", "FZ_TYP" };
            file.rows = { { std::string("REALCAR"), std::string("01"), std::string("05"), std::string("A1"),
                std::string("R1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::string("AUTO") } };
            WriteDbf(files.file("AUTOS.DBF"), file);
        }

        runImport(MessageAnswer::No);
        // Against the demo, this one question replaces the usual confirmation.
        ASSERT_EQ(dialogs.boxes.size(), 1u); // the one question, in place of the confirmation
        const std::string what = intoVehicles ? "Demo-Fahrzeuge" : "Demo-Schl\xFCsselrohlinge und -Fahrzeuge";
        EXPECT_EQ(dialogs.boxes[0].text,
            "Der Katalog enth\xE4lt die Demo-Daten. Sollen die " + what + " gel\xF6scht und dann die Daten aus "
                + (intoVehicles ? "AUTOS.DBF" : "PREISE.DBF")
                + " importiert werden? Die Bilder der Demo bleiben erhalten.");
        EXPECT_EQ(dialogs.boxes[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::YesNo);
        // On No the vehicle pass still has the one key blank R1 from the first pass, and the
        // key-blank pass still has both demo blanks.
        EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), intoVehicles ? 1 : 2);
        EXPECT_TRUE(HasDemoMarker(*catalogue.state().Vehicles.database));

        runImport(MessageAnswer::Yes);
        // Yes asks nothing more, so the box count stays at one.
        EXPECT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.back().text;
        EXPECT_FALSE(HasDemoMarker(*catalogue.state().Vehicles.database));
        // The demo picture is kept in both passes.
        EXPECT_EQ(catalogue.state().PictureTable().RecordCount(), 1);
        if (!intoVehicles) {
            EXPECT_FALSE(HasDemoMarker(*catalogue.state().KeyBlanks.database));
            EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);
            EXPECT_EQ(catalogue.state().VehicleTable().RecordCount(), 0);
            // The page no longer shows the demo: the imported list, at once.
            EXPECT_EQ(ListRows(list(keyBlanks.get(), "List1")), std::vector<std::string> { "R1" });
        } else {
            EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 1);
            EXPECT_EQ(catalogue.state().VehicleTable().RecordCount(), 1);
            EXPECT_EQ(ListRows(Find<QListView>(*vehicles, "List1")), std::vector<std::string> { "REALCAR" });
        }
    }
}

// ------------------------------------------------------------ picture window

namespace {

// The same binary writer as in the engine tests, in this file's own anonymous namespace.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST_F(MaintenanceWindowTest, PictureWindowImportsAFolderAndReportsWhatItCannotTake)
{
    const std::string picture = CatalogueFixture::SolidPictureFile(6, 4);
    fs::create_directory(files.path() / "sub");
    // S1.TIF sits in a subfolder and must not be imported from the top folder.
    WriteFile(files.path() / "sub" / "S1.TIF", picture);
    WriteFile(files.path() / "b2.tif", picture);
    // A1 differs from the others only in its first four bytes, which are stored as zeros, so all
    // three stored pictures end up equal.
    WriteFile(files.path() / "A1.TIF", std::string("II*\0", 4) + picture.substr(4));
    // 40000 bytes exceeds the picture limit, so the window skips this file and reports it.
    WriteFile(files.path() / "BIG.TIF", std::string(40000, 'x'));
    WriteFile(files.path() / "NOEXT", picture);
    // The dot file is not listed.
    WriteFile(files.path() / ".hidden", picture);
    catalogue.addPicture("OLD", picture);

    maintenance::PictureImportWindow window(catalogue.state().PictureTable());
    window.Form_Load();
    ASSERT_TRUE(window.setFolder(files.dir()));
    EXPECT_EQ(FromQString(window.windowTitle()), "Picture Import");
    // The file list is ordered regardless of case and shows the names as on disk.
    EXPECT_EQ(ListRows(window.File1), (std::vector<std::string> { "A1.TIF", "b2.tif", "BIG.TIF", "NOEXT" }));
    EXPECT_EQ(TrimBlanks(ListRows(window.Dir1).back()), "sub");
    EXPECT_NE(window.Drive1->currentIndex(), -1);

    window.Command1_Click();

    store::Table& pictures = catalogue.state().PictureTable();
    EXPECT_EQ(pictures.RecordCount(), 4); // OLD, A1, B2, NOEXT
    EXPECT_EQ(pictures.Index(), "NAME");
    // This window keeps its last progress title after the import and does not restore its own
    // title.
    EXPECT_EQ(FromQString(window.windowTitle()), " 3/ 3");
    for (const char* name : { "A1", "B2", "NOEXT" }) {
        pictures.Seek("=", ScrambleText(name));
        ASSERT_FALSE(pictures.NoMatch()) << name;
        EXPECT_EQ(pictures.Text("PICTURE"), std::string(4, '\0') + picture.substr(4)) << name;
    }
    // One box lists the skipped files. It names BIG.TIF and not the stored b2.tif.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("BIG.TIF"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].text.find("b2.tif"), std::string::npos);

    // The folder list leads into a subfolder.
    window.Dir1_Change(window.Dir1->item(window.Dir1->count() - 1));
    EXPECT_EQ(window.folder(), (files.path() / "sub").string());
    EXPECT_EQ(ListRows(window.File1), std::vector<std::string> { "S1.TIF" });
    // A folder that does not exist is refused, and the current folder stays.
    EXPECT_FALSE(window.setFolder(files.file("gone")));
    EXPECT_EQ(window.folder(), (files.path() / "sub").string());
}

TEST_F(MaintenanceWindowTest, PictureWindowDeletesEveryPictureAfterYes)
{
    for (const char* name : { "A1", "B2", "C3" })
        catalogue.addPicture(name, CatalogueFixture::SolidPictureFile(4, 4));
    maintenance::PictureImportWindow window(catalogue.state().PictureTable());

    // On No the three pictures stay and the pointer never changes.
    dialogs.answerNext(MessageAnswer::No);
    window.Command3_Click();
    EXPECT_EQ(catalogue.state().PictureTable().RecordCount(), 3);
    EXPECT_TRUE(dialogs.pointers.empty());

    dialogs.answerNext(MessageAnswer::Yes);
    window.Command3_Click();
    EXPECT_EQ(catalogue.state().PictureTable().RecordCount(), 0);
    // Each Command3 click beeps once, so the No and the Yes give two beeps.
    EXPECT_EQ(dialogs.beeps, 2);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Wollen Sie wirklich den gesamten Datenbestand l\xF6schen?");
    EXPECT_EQ(dialogs.boxes[1].title, "Meldung");
    EXPECT_EQ(dialogs.pointers, (std::vector<MousePointer> { MousePointer::Hourglass, MousePointer::Arrow }));
    // The import button stays usable after the delete.
    EXPECT_TRUE(window.Command1->isEnabled());
}

TEST_F(MaintenanceWindowTest, BildImportOpensThePictureWindowModally)
{
    openKeyBlankWindow();
    std::string shown;
    // Closes the window once it shows; looks again until it does.
    std::function<void()> closeWhenShown = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == keyBlanks.get()) {
            QTimer::singleShot(10, closeWhenShown);
            return;
        }
        shown = modal->objectName().toStdString();
        modal->findChild<QPushButton*>("Command2")->click();
    };
    // The first look is queued before the blocking call, so it runs inside the modal loop.
    QTimer::singleShot(0, closeWhenShown);
    keyBlanks->importPictures();
    EXPECT_EQ(shown, "bildimport");
}

// File names as an old disk or a Windows share leaves them: Latin-1 bytes
// that are no UTF-8, beside a UTF-8 name. Both are imported through the
// unlocked "Bild Import" item and the picture window, opened on the program's
// current folder, and stored under their names in Windows-1252.
TEST_F(MaintenanceWindowTest, PictureFilesWhoseNamesAreNoTextOfTheLocaleAreImportedByTheirBytes)
{
    const std::string picture = CatalogueFixture::SolidPictureFile(6, 4);
    WriteFile(files.path() / "caf\xE9.tif", picture); // Latin-1 é
    WriteFile(files.path() / "th\xC3\xA9.tif", picture); // UTF-8 é
    const fs::path before = fs::current_path();
    // The picture window opens on the program's current folder, so the test moves it to the files'
    // folder and moves it back after the import.
    fs::current_path(files.path());

    // Typing this code into the search box and then leaving the box shows the hidden Bild Import
    // item.
    catalogue.state().MaintenanceCode = "12.34";
    openKeyBlankWindow();
    click(keyBlanks.get(), "Command1"); // opens the search box
    auto* searchBox = keyBlanks->findChild<QLineEdit*>("Text1");
    searchBox->setFocus();
    QTest::keyClicks(searchBox, "12.34");
    list(keyBlanks.get(), "List1")->setFocus(); // leaving the box unlocks
    // Processing events lets the focus change be handled before the item is checked.
    QApplication::processEvents();
    QAction* item = keyBlanks->findChild<QAction*>("mm_datei_bildimport");
    ASSERT_TRUE(item->isVisible());

    std::vector<std::string> listed;
    // Waits for the picture window to be the active modal widget, records its list, imports with
    // Command1 and closes with Command2.
    std::function<void()> importWhenShown = [&] {
        auto* window = qobject_cast<maintenance::PictureImportWindow*>(QApplication::activeModalWidget());
        if (!window) {
            QTimer::singleShot(10, importWhenShown);
            return;
        }
        listed = ListRows(window->File1);
        window->Command1->click();
        window->Command2->click();
    };
    QTimer::singleShot(0, importWhenShown);
    item->trigger();
    fs::current_path(before);

    // Both names are listed as single bytes: the Latin-1 byte stays as it is, and the UTF-8 pair
    // becomes the single byte 0xE9.
    EXPECT_EQ(listed, (std::vector<std::string> { "caf\xE9.tif", "th\xE9.tif" }));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    store::Table& pictures = catalogue.state().PictureTable();
    EXPECT_EQ(pictures.RecordCount(), 2);
    // The stored names are upper-cased bytes, 0xE9 becoming 0xC9, and the lookup key is scrambled
    // like the stored values.
    for (const char* name : { "CAF\xC9", "TH\xC9" }) {
        pictures.Seek("=", ScrambleText(name));
        ASSERT_FALSE(pictures.NoMatch()) << name;
        EXPECT_EQ(pictures.Text("PICTURE"), std::string(4, '\0') + picture.substr(4)) << name;
    }
}
