// The finder window, offscreen on a small real catalogue: typing, the keys,
// the count line, the profile, and the index being built meanwhile.

#include "finder/finder_window.h"
#include "finder/index_upkeep.h"
#include "finder/number_index.h"
#include "picture/picture_area.h"
#include "store/store.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace quintar::test {
namespace {

// Three blanks share numbers beginning HU66 under different makers. The index is kept before they
// are added, so it exists only after IndexUpkeep builds it in the background.
class FinderWindowTest : public ::testing::Test {
protected:
    FinderWindowTest()
    {
        // A store as an older build left it: no index until the background builds it.
        finder::KeepNumberIndex(*catalogue.state().KeyBlanks.database);
        catalogue.addKeyBlank({ { "BOE", "HU66" }, { "ERR", "E-100" }, { "CEA", "C7" } });
        catalogue.addKeyBlank({ { "SIL", "HU-66P" }, { "ERR", "E200" } });
        catalogue.addKeyBlank({ { "ORG", "HU661" } });
    }

    // With the default target 4, the third column carries Errebi numbers, as E-100 and E200 in the
    // expected rows show.
    void open(int target = 4)
    {
        window = std::make_unique<finder::FinderWindow>(catalogue.state().ForFinder(), target);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        box = window->findChild<QLineEdit*>("Text1");
        list = window->findChild<QTreeView*>("List1");
        status = window->findChild<QLabel*>("Label1");
        // Each control is looked up by object name; a renamed control fails the assertion here
        // instead of crashing later on a null pointer.
        ASSERT_TRUE(box && list && status);
    }

    void waitForIndex()
    {
        catalogue.state().IndexUpkeep.Start();
        // Start builds the index in the background; each test that needs results waits, up to ten
        // seconds, for Ready.
        ASSERT_TRUE(QTest::qWaitFor([this] { return catalogue.state().IndexUpkeep.Ready(); }, 10000));
    }

    // The shown rows, columns joined by "|".
    std::vector<std::string> rows() const
    {
        // Each row becomes its columns joined by "|", with empty cells kept. "Original|HU661||1"
        // therefore means the third column is empty for that blank.
        std::vector<std::string> texts;
        QAbstractItemModel* model = list->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            std::string line;
            for (int c = 0; c < model->columnCount(); ++c)
                line += (c ? "|" : "") + FromQString(model->index(r, c).data().toString());
            texts.push_back(line);
        }
        return texts;
    }

    ScriptedDialogs dialogs;
    CatalogueFixture catalogue;
    std::unique_ptr<finder::FinderWindow> window;
    QLineEdit* box = nullptr;
    QTreeView* list = nullptr;
    QLabel* status = nullptr;
};

TEST_F(FinderWindowTest, BuildsTheIndexInTheBackgroundThenFindsAsTheUserTypes)
{
    open();
    QTest::keyClicks(box, "hu");
    // Text typed before the index is ready gets no results, only the building notice on the status
    // line.
    EXPECT_EQ(FromQString(status->text()), "Index wird aufgebaut\x85");
    EXPECT_TRUE(rows().empty());
    // The rows below appear without any further typing, so the window re-runs the pending search
    // once upkeep reports Ready.
    waitForIndex();
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_EQ(
        rows(), (std::vector<std::string> { "Original|HU661||1", "B\xF6rkey|HU66|E-100|3", "Silca|HU-66P|E200|2" }));

    // The box now reads "hu 66", and with blanks ignored HU66 matches exactly, so BOE's HU66 moves
    // ahead of the two numbers that merely begin with it.
    QTest::keyClicks(box, " 66");
    EXPECT_EQ(
        rows(), (std::vector<std::string> { "B\xF6rkey|HU66|E-100|3", "Original|HU661||1", "Silca|HU-66P|E200|2" }));
    // "hu 66p" keeps only HU-66P: the stored hyphen, like the typed blank, plays no part in
    // matching.
    QTest::keyClick(box, Qt::Key_P);
    EXPECT_EQ(rows(), (std::vector<std::string> { "Silca|HU-66P|E200|2" }));
    // Blanks only, or nothing: nothing shown.
    box->setText("  -  ");
    EXPECT_TRUE(rows().empty());
    box->clear();
    EXPECT_TRUE(rows().empty());
}

TEST_F(FinderWindowTest, RebuildStoppedBeforeItsIndexIsMadeStillShowsTheIndexBeingBuilt)
{
    store::Database& db = *catalogue.state().KeyBlanks.database;
    const auto kept = finder::KeptIndexOf(db);
    // Each zero-budget Step advances the rebuild by one slice and must not finish before this
    // point. The loop stops once the entry table exists and holds rows but has no indexes yet.
    for (;;) {
        ASSERT_FALSE(kept->Step(std::chrono::milliseconds(0)));
        const auto def = db.FindTableDef(finder::index_schema::EntryTable);
        if (def && def->Indexes.empty() && db.OpenTable(finder::index_schema::EntryTable)->RecordCount() > 0)
            break;
    }
    {
        // The pause is taken and released at once, leaving the rebuild stopped mid-way. The window
        // must then report the index as still being built rather than search the unindexed table.
        const finder::NumberIndexPause importing; // an import stops the rebuild there
    }
    open();
    QTest::keyClicks(box, "hu 66p");
    EXPECT_EQ(FromQString(status->text()), "Index wird aufgebaut\x85");
    EXPECT_TRUE(rows().empty());
    waitForIndex();
    // After upkeep restarts and finishes, the search typed earlier is answered in full.
    EXPECT_EQ(rows(), (std::vector<std::string> { "Silca|HU-66P|E200|2" }));
}

TEST_F(FinderWindowTest, ArrowsMoveTheSelectionWhileTheBoxKeepsTheFocusAndEnterChooses)
{
    waitForIndex();
    open(2); // the target: Cea
    QTest::keyClicks(box, "HU66");
    EXPECT_EQ(window->SelectedResult(), 0);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    // Down on the last of the three results stays there; the selection does not wrap to the top.
    QTest::keyClick(box, Qt::Key_Down); // stays on the last
    EXPECT_EQ(window->SelectedResult(), 2);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(window->SelectedResult(), 1);
    // Arrow keys move the list's selection while the typing box keeps the keyboard focus.
    EXPECT_TRUE(box->hasFocus());
    // With target 2, the third column of the first row (BOE HU66) shows that blank's CEA number
    // C7.
    EXPECT_EQ(FromQString(list->model()->index(0, 2).data().toString()), "C7");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    ASSERT_TRUE(window->Chosen());
    // After three Downs and one Up, result 1 is selected: Original HU661, which only begins with
    // HU66, so its choice is not exact.
    EXPECT_EQ(window->Chosen()->numbering, 0); // Original HU661, the first prefix
    EXPECT_FALSE(window->Chosen()->exact);
}

TEST_F(FinderWindowTest, EscClosesWithoutAChoice)
{
    waitForIndex();
    open();
    QTest::keyClicks(box, "HU66");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_FALSE(window->Chosen());
}

TEST_F(FinderWindowTest, ShowsTwoHundredRowsAndCountsTheRestAfterwards)
{
    std::vector<KeyBlankNumbers> many;
    for (int i = 0; i < 260; ++i)
        many.push_back({ { "KES", "K" + std::to_string(1000 + i) } });
    catalogue.addKeyBlanks(many);
    waitForIndex();
    open();
    box->setText("k");
    // The list is capped at 200 results as soon as the text is set, before the remaining count is
    // known.
    EXPECT_EQ(window->ResultCount(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Counting(); }, 5000));
    const std::vector<std::string> shown = rows();
    // 200 results plus one count line; 260 matching numbers minus 200 shown gives the 60 in the
    // line.
    ASSERT_EQ(shown.size(), 201u);
    EXPECT_EQ(shown.back(), "\x85 und 60 weitere|||");
}

// Every column is headed and the count line is worded in the interface
// language, its number grouped as that language writes thousands.
TEST_F(FinderWindowTest, HeadingsAndCountLineSpeakTheInterfaceLanguage)
{
    std::vector<KeyBlankNumbers> many;
    for (int i = 0; i < 260; ++i)
        many.push_back({ { "KES", "K" + std::to_string(1000 + i) } });
    catalogue.addKeyBlanks(many);
    waitForIndex();
    struct Case {
        int language;
        const char* headings; // target Errebi
        const char* countLine;
        const char* thousands;
        const char* capped;
    };
    for (const Case& c : {
             Case {
                 1, "Maker|Number|Errebi|No.", "\x85 and 60 more", "\x85 and 1,507 more", "\x85 and over 10,000 more" },
             Case { 2, "Anbieter|Nummer|Errebi|Anz.", "\x85 und 60 weitere", "\x85 und 1.507 weitere",
                 "\x85 und mehr als 10.000 weitere" },
             Case { 3, "Fabricant|Num\xE9ro|Errebi|Nb", "\x85 et 60 autres",
                 "\x85 et 1\xA0"
                 "507 autres",
                 "\x85 et plus de 10\xA0"
                 "000 autres" },
             Case { 4, "Produttore|Numero|Errebi|N.", "\x85 e altri 60", "\x85 e altri 1.507",
                 "\x85 e oltre 10.000 altri" },
             Case { 5, "Fabricante|N\xFAmero|Errebi|N.\xBA", "\x85 y 60 m\xE1s", "\x85 y 1.507 m\xE1s",
                 "\x85 y m\xE1s de 10.000 m\xE1s" },
         }) {
        SCOPED_TRACE(c.language);
        // The language is set before the window opens, and each case opens a fresh window, so
        // headings and count line take the current language.
        catalogue.state().Settings.SetLanguage(c.language);
        open();
        std::string headings;
        for (int column = 0; column < list->model()->columnCount(); ++column)
            headings += (column ? "|" : "") + FromQString(list->model()->headerData(column, Qt::Horizontal).toString());
        EXPECT_EQ(headings, c.headings);
        box->setText("k");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Counting(); }, 5000));
        // The count line fills only the first column; the three other cells are empty, hence the
        // trailing "|||".
        EXPECT_EQ(rows().back(), std::string(c.countLine) + "|||");
        EXPECT_EQ(finder::FurtherResultsText(1507, false, c.language), c.thousands);
        // With the flag true, 10000 is worded as a lower bound, and each language groups its
        // thousands in its own way.
        EXPECT_EQ(finder::FurtherResultsText(10000, true, c.language), c.capped);
        // Destroying the window here lets the next case open a new one in its own language.
        window.reset();
    }
}

TEST_F(FinderWindowTest, DrawsTheSelectedBlanksProfile)
{
    catalogue.addPicture("E200", CatalogueFixture::SolidPictureFile(40, 80));
    waitForIndex();
    open();
    auto* picture = window->findChild<PictureArea*>("Picture1");
    ASSERT_TRUE(picture);
    // Counts pixels darker than gray 64, so the solid picture counts and the light empty area does
    // not.
    auto blackPixels = [&] {
        int black = 0;
        const QImage& image = picture->image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                black += qGray(image.pixel(x, y)) < 64;
        return black;
    };
    // "e-1" selects E-100, which has no picture, so the area stays free of dark pixels.
    box->setText("e-1"); // E-100 has no picture
    EXPECT_EQ(blackPixels(), 0);
    box->setText("e2");
    // "e2" selects E200, whose solid 40 by 80 picture puts well over 100 dark pixels in the area.
    EXPECT_GT(blackPixels(), 100);
}

} // namespace
} // namespace quintar::test
