// The shop's stock beside the catalogue, through the real windows offscreen:
// the strip below the panels, the Stock menu, the finder's stock column, and
// the stock outliving a delete-all and an import made through the window's
// own commands.

#include "chart/chart_print.h"
#include "finder/finder_window.h"
#include "finder/number_index.h"
#include "maintenance/dbf_writer.h"
#include "stock/stock.h"
#include "support/catalogue_fixture.h"
#include "support/controls.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quintar::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char* const NoneHeld = "Keiner dieser Rohlinge ist am Lager.";

class StockWindowTest : public ::testing::Test {
protected:
    StockWindowTest()
    {
        catalogue.addKeyBlanks(
            { { { "BOE", "B1" }, { "ERR", "HU66" }, { "SIL", "HU66P" } }, { { "BOE", "B2" }, { "ERR", "YM63" } } });
        catalogue.addVehicle({ "AUDI", "90", "99", "A4", { "HU66", "", "", "", "" }, "AUTO" });
        catalogue.addVehicle({ "BMW", "90", "99", "E36", { "YM63", "", "", "", "" }, "AUTO" });
        catalogue.state().Settings.SetMasterSupplier(1); // Börkey
        catalogue.state().Settings.SetTargetSupplier(9); // Silca
    }
    ~StockWindowTest() override
    {
        if (window)
            window->hide();
        window.reset();
    }

    // The stock of the examples: the Silca number as stamped another way,
    // and an Errebi entry with none left.
    void stockBlanks()
    {
        catalogue.addStockStore();
        stock::Stock held(*catalogue.state().Stock);
        held.Set(9, "hu-66 p", { 2, std::string("A3"), 1 });
        held.Set(4, "HU66", { 0, std::string("B1"), 0 });
    }

    void open(bool vehicles)
    {
        if (vehicles)
            window = std::make_unique<VehicleWindow>(catalogue.state());
        else
            window = std::make_unique<KeyBlankWindow>(catalogue.state());
        window->Load();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QTreeWidget* strip() const { return Find<QTreeWidget>(*window, "List7"); }
    // What the strip shows: its entries' rows, or its text as the only row.
    Rows shown() const
    {
        Rows rows;
        if (strip()->isHidden()) {
            rows.push_back({ FromQString(Find<QLabel>(*window, "Label11")->text()) });
            return rows;
        }
        for (int i = 0; i < strip()->topLevelItemCount(); ++i) {
            std::vector<std::string>& row = rows.emplace_back();
            for (int c = 0; c < strip()->columnCount(); ++c)
                row.push_back(FromQString(strip()->topLevelItem(i)->text(c)));
        }
        return rows;
    }
    void choose(int row)
    {
        const QRect place = strip()->visualItemRect(strip()->topLevelItem(row));
        QTest::mouseClick(strip()->viewport(), Qt::LeftButton, {}, place.center());
    }
    void trigger(const char* item) { Find<QAction>(*window, item)->trigger(); }
    void selectPageRow(int row)
    {
        QListView* list = Find<QListView>(*window, "List1");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowRect(list, row).center());
    }
    int silcaCount()
    {
        stock::Stock held(*catalogue.state().Stock);
        return held.Find(9, "HU66P")->count;
    }

    ScriptedDialogs dialogs;
    CatalogueFixture catalogue;
    std::unique_ptr<CatalogueWindow> window;
};

class BothWindowsStockTest : public StockWindowTest, public ::testing::WithParamInterface<bool> { };

// Each window: its selected blank's equivalents held, taken one by one
// from the menu and by Ctrl+T down to none left, then refused.
TEST_P(BothWindowsStockTest, TheSelectedBlanksStockShowsAndFallsWithEachTake)
{
    stockBlanks();
    open(GetParam());
    const Rows held { { "Errebi", "HU66", "0", "B1" }, { "Silca", "hu-66 p", "2", "A3" } };
    EXPECT_EQ(shown(), held);
    EXPECT_GT(window->height(), window->findChild<QWidget*>("Panel3D1")->geometry().bottom());

    choose(1);
    dialogs.clear();
    trigger("mm_lager_entnehmen"); // Yes, the default
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Einen Silca hu-66 p aus dem Lager entnehmen?\n\nBestand: 2    Platz: A3");
    EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown()[1][2], "1");

    dialogs.answerNext(MessageAnswer::No);
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(shown()[1][2], "1");
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(shown()[1][2], "0");
    EXPECT_EQ(silcaCount(), 0);

    dialogs.clear();
    trigger("mm_lager_entnehmen");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Silca hu-66 p: keiner mehr am Lager. Es wurde nichts entnommen.");
    EXPECT_EQ(shown()[1][2], "0");
    stock::Stock moves(*catalogue.state().Stock);
    EXPECT_EQ(moves.Moves().size(), 4u); // the two sets and the two takes

    selectPageRow(1);
    EXPECT_EQ(shown(), Rows { { NoneHeld } });
    selectPageRow(0);
    EXPECT_EQ(shown()[1][2], "0");
}

INSTANTIATE_TEST_SUITE_P(Windows, BothWindowsStockTest, ::testing::Values(false, true),
    [](const auto& windows) { return windows.param ? "Vehicles" : "KeyBlanks"; });

// In the vehicle window, Receive acts on the blank as List5 shows it, in
// the target stepped to; without the target's number, in Errebi's.
TEST_F(StockWindowTest, TheVehicleWindowReceivesInTheNumberingItShows)
{
    stockBlanks();
    open(true);
    selectPageRow(1); // the BMW's YM63: none held, and no Silca number
    trigger("mm_lager_zugang");
    QTest::mouseClick(Find<QPushButton>(*window, "Command4"), Qt::LeftButton); // Silca back to Orion
    QTest::mouseClick(Find<QPushButton>(*window, "Command3"), Qt::LeftButton); // the door lock: none
    trigger("mm_lager_zugang");
    catalogue.state().Settings.SetTargetSupplier(18);
    QTest::mouseClick(Find<QPushButton>(*window, "Command2"), Qt::LeftButton); // back to the ignition
    QTest::mouseClick(Find<QPushButton>(*window, "Command5"), Qt::LeftButton); // 18 to 19, 19 to Börkey
    QTest::mouseClick(Find<QPushButton>(*window, "Command5"), Qt::LeftButton);
    trigger("mm_lager_zugang");
    std::vector<std::string> titles;
    for (const InputRequest& request : dialogs.inputRequests)
        titles.push_back(request.title);
    EXPECT_EQ(titles, (std::vector<std::string> { "Zugang Errebi YM63", "Zugang B\xF6rkey B2" }));
    EXPECT_EQ(dialogs.beeps, 1); // the door lock has no blank
}

using KeyBlankStockTest = StockWindowTest;

TEST_F(KeyBlankStockTest, WithoutTheStockStoreTheStripAndMenuSaySoInTheLanguageChosen)
{
    open(false);
    EXPECT_EQ(shown(), Rows { { "Das Lager ist nicht verf\xFCgbar." } });
    trigger("mm_lager_entnehmen");
    EXPECT_EQ(dialogs.boxTexts(), std::vector<std::string> { "Das Lager ist nicht verf\xFCgbar." });
    window->chooseLanguage(3);
    EXPECT_EQ(shown(), Rows { { "Le stock n'est pas disponible." } });
    EXPECT_EQ(FromQString(Find<QMenu>(*window, "mm_lager")->title()), "&Stock");
    EXPECT_EQ(FromQString(Find<QAction>(*window, "mm_lager_entnehmen")->text()), "&Prendre une cl\xE9");
}

TEST_F(KeyBlankStockTest, ReceiveAndEditAskTheirCountsAndTheReorderListIsPreviewed)
{
    stockBlanks();
    open(false);
    selectPageRow(1); // B2: none held, so the commands act on its Börkey number
    dialogs.clear();

    dialogs.enterInput(std::vector<std::string> { "x5" });
    trigger("mm_lager_zugang");
    ASSERT_EQ(dialogs.inputRequests.size(), 1u);
    EXPECT_EQ(dialogs.inputRequests[0].title, "Zugang B\xF6rkey B2");
    EXPECT_EQ(dialogs.boxTexts(), std::vector<std::string> { "Bitte eine ganze Zahl von 1 bis 99.999 eingeben." });
    EXPECT_EQ(shown(), Rows { { NoneHeld } });

    dialogs.enterInput(std::vector<std::string> { "5" });
    trigger("mm_lager_zugang");
    EXPECT_EQ(shown(), (Rows { { "B\xF6rkey", "B2", "5", "" } }));

    dialogs.clear();
    dialogs.enterInput(std::vector<std::string> { "3", std::string(31, 'L'), "4" });
    dialogs.enterInput(std::vector<std::string> { "3", " Lade 7 ", "4" });
    trigger("mm_lager_bearbeiten");
    trigger("mm_lager_bearbeiten");
    ASSERT_EQ(dialogs.inputRequests.size(), 2u);
    EXPECT_EQ(dialogs.inputRequests[0].fields[0].value, "5");
    EXPECT_EQ(dialogs.inputRequests[0].fields[1].maxLength, 30);
    EXPECT_EQ(dialogs.boxTexts(),
        std::vector<std::string> { "Der Platz darf h\xF6"
                                   "chstens 30 Zeichen haben." });
    EXPECT_EQ(shown(), (Rows { { "B\xF6rkey", "B2", "3", "Lade 7" } }));

    int previews = 0;
    const chart::PreviewPresenter before = chart::SetPreviewPresenter([&](QPrintPreviewDialog&) { ++previews; });
    trigger("mm_lager_nachbestellen"); // B2 (3 at 4) and the Errebi entry (0 at 0)
    chart::SetPreviewPresenter(before);
    EXPECT_EQ(previews, 1);
}

TEST_F(KeyBlankStockTest, TheStockOutlivesADeleteAllAndAFreshImport)
{
    stockBlanks();
    catalogue.state().Settings.SetMasterSupplier(4); // Errebi, as the price list gives it
    open(false);
    const Rows held = shown();
    ASSERT_EQ(held.size(), 2u);

    dialogs.answerNext(MessageAnswer::Yes);
    window->deleteAll();
    EXPECT_EQ(catalogue.state().KeyBlankTable().RecordCount(), 0);
    EXPECT_EQ(shown(), Rows { { "" } });

    TempDir files;
    WriteDbf(files.file("NEU.DBF"), KeyBlankDbf({ { { "ERR", "HU66" }, { "SIL", "HU66P" } } }));
    dialogs.chooseFile(files.file("NEU.DBF"));
    dialogs.answerNext(MessageAnswer::Yes);
    window->importCatalogue();
    QTest::mouseClick(Find<QPushButton>(*window, "Command8"), Qt::LeftButton);
    EXPECT_EQ(shown(), held);
}

// The finder's stock column: the count held of each result's blank and its
// equivalents, down by one after a take from the window's menu.
TEST_F(KeyBlankStockTest, TheFindersStockColumnCountsTheEquivalentsHeld)
{
    finder::KeepNumberIndex(*catalogue.state().KeyBlanks.database);
    catalogue.addKeyBlank({ { "BOE", "B3" }, { "ERR", "XX1" } });
    stockBlanks();
    open(false);
    catalogue.state().IndexUpkeep.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalogue.state().IndexUpkeep.Ready(); }, 10000));
    // The finder the window opens: its stock column for the text typed.
    auto stockColumn = [&](const char* text) {
        std::vector<std::string> column;
        QTimer::singleShot(0, [&] {
            auto* finder = qobject_cast<finder::FinderWindow*>(QApplication::activeModalWidget());
            if (!finder)
                return;
            auto* box = finder->findChild<QLineEdit*>("Text1");
            QTest::keyClicks(box, text);
            const QAbstractItemModel* results = finder->findChild<QTreeView*>("List1")->model();
            for (int row = 0; row < finder->ResultCount(); ++row)
                column.push_back(FromQString(results->index(row, 4).data().toString()));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        trigger("mm_datei_finden");
        return column;
    };
    EXPECT_EQ(stockColumn("B"), (std::vector<std::string> { "2", "", "" })); // B1, B2, B3
    choose(1);
    trigger("mm_lager_entnehmen");
    EXPECT_EQ(stockColumn("hu 66"), (std::vector<std::string> { "1", "1" })); // Errebi's HU66, Silca's HU66P
}

} // namespace
} // namespace quintar::test
