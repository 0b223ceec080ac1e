// Choosing a finder result from each catalogue window, through the windows'
// own menu shortcut (Ctrl+F) and the real finder window, offscreen.

#include "finder/finder_window.h"
#include "finder/index_upkeep.h"
#include "finder/number_index.h"
#include "support/catalogue_fixture.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace quintar::test {
namespace {

// Each test starts from four key blanks with their numbers already indexed, the master supplier at
// 1 and the target at 4, so the windows open on a known page and the finder answers at once.
class FinderJumpTest : public ::testing::Test {
protected:
    FinderJumpTest()
    {
        // The index is kept on the key-blank database before any blank is added. Start then builds
        // it, and the wait of up to ten seconds for Ready ensures no test searches a half-built
        // index.
        finder::KeepNumberIndex(*catalogue.state().KeyBlanks.database);
        catalogue.addKeyBlank({ { "BOE", "HU66" }, { "ERR", "E1" } });
        catalogue.addKeyBlank({ { "SIL", "HU-66P" }, { "ERR", "E2" }, { "BOE", "B2" } });
        // Two blanks carry SIL HU-66P and differ only in their ERR and BOE numbers, so a test can
        // tell which of the two was chosen by the page it lands on.
        catalogue.addKeyBlank({ { "SIL", "HU-66P" }, { "ERR", "E3" }, { "BOE", "B3" } }); // the same number again
        catalogue.addKeyBlank({ { "SIL", "HU-66P1" }, { "ERR", "E4" } });
        catalogue.state().Settings.SetMasterSupplier(1);
        catalogue.state().Settings.SetTargetSupplier(4);
        catalogue.state().IndexUpkeep.Start();
        EXPECT_TRUE(QTest::qWaitFor([this] { return catalogue.state().IndexUpkeep.Ready(); }, 10000));
    }

    // Presses Ctrl+F in `window`; the finder that opens gets `text`, `downs`
    // Down keys and `last` (Enter or Esc).
    bool find(QWidget& window, const char* text, int downs, Qt::Key last)
    {
        // Set only once the active modal widget turned out to be a FinderWindow and the text and
        // Down keys were typed, so a Ctrl+F that opens no finder makes find return false.
        bool answered = false;
        // The zero-delay timer fires inside the event loop of the finder that Ctrl+F opens
        // modally. Queuing the script before pressing Ctrl+F is what lets it reach the open
        // dialog.
        QTimer::singleShot(0, [&] {
            auto* finderWindow = qobject_cast<finder::FinderWindow*>(QApplication::activeModalWidget());
            if (!finderWindow)
                return;
            auto* box = finderWindow->findChild<QLineEdit*>("Text1");
            QTest::keyClicks(box, text);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(box, Qt::Key_Down);
            answered = true;
            // Enter or Esc closes the finder and ends its modal loop. Only then does the Ctrl+F
            // key click below return.
            QTest::keyClick(box, last);
        });
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        return answered;
    }

    ScriptedDialogs dialogs;
    CatalogueFixture catalogue;
};

TEST_F(FinderJumpTest, KeyBlankWindowShowsTheChosenRowAsAGeneralSearchHit)
{
    KeyBlankWindow window(catalogue.state());
    window.Load();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.toggleGeneralSearch(); // the general search is on when the finder is opened
    ASSERT_TRUE(window.GeneralSearchOn());

    // "hu66p": SIL HU-66P twice (exact), then SIL HU-66P1; the second one.
    ASSERT_TRUE(find(window, "hu66p", 1, Qt::Key_Return));
    // Choosing a finder result ends the general search that was on when the finder opened.
    EXPECT_FALSE(window.GeneralSearchOn());
    // The second hit of "hu66p" is a SIL number, so the window switches its master supplier to 9
    // and its label to that maker.
    EXPECT_EQ(State().Settings.MasterSupplier(), 9);
    EXPECT_EQ(FromQString(window.findChild<QLabel*>("Label1")->text()), "Silca :");
    const auto* list1 = window.findChild<QListView*>("List1");
    const auto* list5 = window.findChild<QListView*>("List5");
    // The page starts at that very blank (E3), not at the first with its number.
    EXPECT_EQ(ListRows(list1), (std::vector<std::string> { "HU-66P", "HU-66P1" }));
    EXPECT_EQ(ListRows(list5), (std::vector<std::string> { "E3", "E4" }));
    EXPECT_EQ(CurrentRow(list1), 0);

    // Esc changes nothing.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Esc on a second search rejects the finder. The master supplier, the page and the window's
    // visibility stay as the first choice left them.
    ASSERT_TRUE(find(window, "hu66", 0, Qt::Key_Escape));
    EXPECT_EQ(State().Settings.MasterSupplier(), 9);
    EXPECT_EQ(ListRows(list5), (std::vector<std::string> { "E3", "E4" }));
    EXPECT_TRUE(window.isVisible());
    window.hide();
}

TEST_F(FinderJumpTest, VehicleWindowClosesAndTheKeyBlankWindowOpensOnTheChoice)
{
    auto vehicles = std::make_unique<VehicleWindow>(catalogue.state());
    vehicles->Load();
    vehicles->show();
    vehicles->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vehicles.get()));
    std::optional<std::pair<int, store::Bookmark>> chosen;
    // The signal is the only channel for the choice: numbering and bookmark are stored here and
    // handed to a key-blank window once the vehicle window is gone.
    QObject::connect(vehicles.get(), &VehicleWindow::blankChosen, [&chosen](int numbering, store::Bookmark row) {
        chosen = { numbering, row };
    });
    // The blank in "hu 66" is ignored, so BOE HU66 is an exact hit and comes first with no Down
    // key.
    ASSERT_TRUE(find(*vehicles, "hu 66", 0, Qt::Key_Return)); // BOE HU66, exact
    EXPECT_FALSE(vehicles->isVisible());
    // The vehicle window hides with a Rejected result although a blank was chosen; the choice
    // travels only through blankChosen.
    EXPECT_EQ(vehicles->result(), QDialog::Rejected);
    vehicles.reset();
    ASSERT_TRUE(chosen);

    KeyBlankWindow window(catalogue.state()); // as the start window opens it next
    // ShowChosenBlank is called before Load, so Load opens the page on the chosen blank rather
    // than on the master supplier's first row.
    window.ShowChosenBlank(chosen->first, chosen->second);
    window.Load();
    // The chosen number is BOE's, so the master supplier stays at 1, the fixture's value, and the
    // page starts at that blank's E1.
    EXPECT_EQ(State().Settings.MasterSupplier(), 1);
    EXPECT_EQ(ListRows(window.findChild<QListView*>("List5")).front(), "E1");
    EXPECT_EQ(FromQString(window.findChild<QLabel*>("Label1")->text()), "B\xF6rkey :");
}

TEST_F(FinderJumpTest, MenuItemIsCaptionedInTheFiveLanguages)
{
    KeyBlankWindow window(catalogue.state());
    window.Load();
    auto* item = window.findChild<QAction*>("mm_datei_finden");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    // Indexed by language minus one: language 1 expects the first caption, 5 the last.
    const char* captions[] = { "&Find\x85", "&Finden\x85", "&Rechercher\x85", "&Trova\x85", "&Buscar\x85" };
    for (int language = 1; language <= 5; ++language) {
        window.chooseLanguage(language);
        EXPECT_EQ(FromQString(item->text()), captions[language - 1]);
    }
}

} // namespace
} // namespace quintar::test
