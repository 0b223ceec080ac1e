// The page of the key-blank window: load, paging, suppliers, the three lists
// under the mouse and the keyboard map.

#include "keyblank_window_support.h"
#include "store/catalogue_schema.h"
#include "windows/page_item_model.h"

#include <cstdio>

namespace quintar::test {
namespace {

// Pads n to two digits after the prefix, so ("B", 7) gives "B07" and page rows compare as plain
// strings in number order; snprintf cuts anything past 15 characters.
std::string Numbered(const char* prefix, int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", prefix, n);
    return text;
}

// Blanks numbered B01..Bn for Börkey (the default master) with Errebi E01..En
// (the default target), stored in reverse so that index order is not row
// order; `unnumbered` blanks without a Börkey number come first in the index.
void AddNumbered(CatalogueFixture& catalogue, int count, int unnumbered)
{
    // The first loop counts down, so B20 is pushed first and B01 last; each numbered blank also
    // carries an Errebi and a Silca number with the same digits, which is why later tests can
    // expect E and S ranges that line up with the B range.
    std::vector<KeyBlankNumbers> blanks;
    for (int n = count; n >= 1; --n)
        blanks.push_back({ { "BOE", Numbered("B", n) }, { "ERR", Numbered("E", n) }, { "SIL", Numbered("S", n) } });
    // These carry only an ORG number, so they have no number under the default master.
    for (int n = 1; n <= unnumbered; ++n)
        blanks.push_back({ { "ORG", Numbered("U", n) } });
    catalogue.addKeyBlanks(blanks);
}

// Both ends are included: ("B", 1, 17) gives B01..B17, and from greater than to gives an empty
// list.
std::vector<std::string> Range(const char* prefix, int from, int to)
{
    std::vector<std::string> texts;
    for (int n = from; n <= to; ++n)
        texts.push_back(Numbered(prefix, n));
    return texts;
}

TEST_F(KeyBlankWindowTest, OpensOnTheMastersFirstNumberedBlank)
{
    // A page holds 17 rows, so the first page is B01..B17 in number order, although the blanks
    // were stored in reverse.
    AddNumbered(catalogue, 20, 3);
    open();
    EXPECT_EQ(rows("List1"), Range("B", 1, 17));
    EXPECT_EQ(rows("List5"), Range("E", 1, 17));
    // The marker column keeps 17 entries, one per row of a full page, even when fewer blanks are
    // shown.
    EXPECT_EQ(rows("List6").size(), 17u);
    EXPECT_EQ(highlight(), 0);
    // The expected texts are Windows-1252 bytes, so \xF6 is the ö of Börkey.
    EXPECT_EQ(text("Label1"), "B\xF6rkey :");
    EXPECT_EQ(text("Label9"), "Errebi :");
    EXPECT_EQ(window->windowTitle(), "Quintar");
}

TEST_F(KeyBlankWindowTest, PagingKeepsTheHighlightRowWhereThePageHasIt)
{
    // With 40 blanks the pages from B01 run B01..B17, B18..B34, then only B35..B40.
    AddNumbered(catalogue, 40, 3);
    open();
    clickRow("List1", 12);
    EXPECT_EQ(highlight(), 12);

    click("Command12"); // ">>" onto a full page
    EXPECT_EQ(rows("List1").front(), "B18");
    // Row 12 exists on the new full page, so the highlight stays on it.
    EXPECT_EQ(highlight(), 12);
    click("Command12"); // onto the last page: B35..B40
    EXPECT_EQ(rows("List1"), Range("B", 35, 40));
    EXPECT_EQ(rows("List6").size(), 17u);
    // The last page has six rows, so row 12 no longer exists and the highlight falls back to row
    // 0.
    EXPECT_EQ(highlight(), 0);

    click("Command13"); // ">>|": the last blank alone
    EXPECT_EQ(rows("List1"), std::vector<std::string> { "B40" });
    EXPECT_EQ(rows("List5"), std::vector<std::string> { "E40" });
    EXPECT_EQ(highlight(), 0);
    click("Command11"); // ">" on the last blank stays there
    EXPECT_EQ(rows("List1"), std::vector<std::string> { "B40" });

    click("Command9"); // "<<"
    // "<<" goes 17 blanks back from B40, so the page starts at B23 and ends at B39.
    EXPECT_EQ(rows("List1"), Range("B", 23, 39));
    click("Command9");
    // A second "<<" gives 23 - 17 = 6, so the page starts at B06.
    EXPECT_EQ(rows("List1").front(), "B06");
    clickRow("List1", 4);
    click("Command9"); // would reach the blanks without a number: first page, row 0
    EXPECT_EQ(rows("List1"), Range("B", 1, 17));
    EXPECT_EQ(highlight(), 0);

    click("Command8"); // "|<<"
    EXPECT_EQ(rows("List1").front(), "B01");
}

TEST_F(KeyBlankWindowTest, BackOnTheFirstPageMovesTheHighlightWhenUnnumberedBlanksPrecede)
{
    AddNumbered(catalogue, 20, 3);
    open();
    // With unnumbered blanks present, "<" on the first page cannot scroll, so it moves the
    // highlight up one row instead: row 3 becomes row 2.
    clickRow("List1", 3);
    click("Command10"); // "<"
    EXPECT_EQ(rows("List1").front(), "B01");
    EXPECT_EQ(highlight(), 2);
    click("Command10");
    click("Command10");
    click("Command10");
    // Three more presses take the highlight from 2 through 1 to 0, where it stays.
    EXPECT_EQ(rows("List1").front(), "B01");
    EXPECT_EQ(highlight(), 0);
    clickRow("List1", 5);
    click("Command9"); // "<<" stays with row 0
    EXPECT_EQ(rows("List1").front(), "B01");
    EXPECT_EQ(highlight(), 0);

    clickRow("List1", 2);
    click("Command11"); // ">" scrolls by one, the highlight keeps its row
    // ">" scrolls by one blank and keeps the row index, not the blank: row 2 showed B03 before and
    // shows B04 after.
    EXPECT_EQ(rows("List1").front(), "B02");
    EXPECT_EQ(highlight(), 2);
    EXPECT_EQ(rows("List1")[2], "B04");
}

TEST_F(KeyBlankWindowTest, BackOnTheFirstPageChangesNothingWhenEveryBlankIsNumbered)
{
    // No unnumbered blanks: unlike the test above, "<" and "<<" on the first page leave both the
    // page and row 3 untouched.
    AddNumbered(catalogue, 20, 0);
    open();
    for (const char* button : { "Command10", "Command9" }) {
        SCOPED_TRACE(button);
        clickRow("List1", 3);
        click(button);
        EXPECT_EQ(rows("List1"), Range("B", 1, 17));
        EXPECT_EQ(highlight(), 3);
    }
}

TEST_F(KeyBlankWindowTest, TheKeyboardMapMovesThePageNotTheList)
{
    AddNumbered(catalogue, 40, 3);
    open();
    clickRow("List1", 5);
    // The click gives List1 the focus, so the keys below reach the list first and the window's
    // keyboard map has to take them over.
    ASSERT_TRUE(list("List1")->hasFocus());

    key(Qt::Key_Down); // ">" whatever the list would have done
    // Down acts as ">": the page moves one blank and the highlight keeps row 5.
    EXPECT_EQ(rows("List1").front(), "B02");
    EXPECT_EQ(highlight(), 5);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(rows("List1").front(), "B03");
    key(Qt::Key_Up);
    EXPECT_EQ(rows("List1").front(), "B02");
    // PageDown acts as ">>": 17 on from B02 gives B19; the Shift modifier changes nothing.
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(rows("List1").front(), "B19");
    key(Qt::Key_PageUp);
    EXPECT_EQ(rows("List1").front(), "B02");
    // End acts as ">>|" and Ctrl+Home as "|<<".
    key(Qt::Key_End);
    EXPECT_EQ(rows("List1"), std::vector<std::string> { "B40" });
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(rows("List1").front(), "B01");
    key(Qt::Key_Right);
    // Right and Left step the target supplier from its default 4 to 5 and back.
    EXPECT_EQ(catalogue.state().Settings.TargetSupplier(), 5);
    key(Qt::Key_Left);
    EXPECT_EQ(catalogue.state().Settings.TargetSupplier(), 4);
    key(Qt::Key_A); // consumed: no keyboard search in the list
    key(Qt::Key_Space);
    EXPECT_EQ(highlight(), 0);
    // No key so far has hidden the window; Escape closes it.
    EXPECT_TRUE(window->isVisible());

    key(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(KeyBlankWindowTest, TheTargetNeverEqualsTheMaster)
{
    // Each case sets master and target, loads, and expects the target the load leaves: an equal
    // target moves to the next supplier, 19 wrapping to 0, and an unequal one stays.
    struct Case {
        int master;
        int target;
        int expected; // after load
    };
    // Loading with master = target moves the target on.
    for (const Case& c : { Case { 4, 4, 5 }, Case { 19, 19, 0 }, Case { 1, 4, 4 } }) {
        SCOPED_TRACE(c.master);
        // A fresh fixture per case keeps one case's settings and blanks out of the next; the
        // window is loaded but never shown.
        CatalogueFixture local;
        // The single blank has a number only under the master and the expected target, so "T1" in
        // List5 proves the list was read under the moved target.
        local.addKeyBlank({ { Suppliers()[static_cast<std::size_t>(c.master)].fieldCode, "N1" },
            { Suppliers()[static_cast<std::size_t>(c.expected)].fieldCode, "T1" } });
        local.state().Settings.SetMasterSupplier(c.master);
        local.state().Settings.SetTargetSupplier(c.target);
        KeyBlankWindow w(local.state());
        w.Load();
        EXPECT_EQ(local.state().Settings.TargetSupplier(), c.expected);
        EXPECT_EQ(FromQString(w.findChild<QLabel*>("Label9")->text()),
            local.state().SupplierNames[static_cast<std::size_t>(c.expected)] + " :");
        EXPECT_EQ(FromQString(ListTexts(w.findChild<QListView*>("List5"))[0]), "T1");
    }
}

TEST_F(KeyBlankWindowTest, TargetButtonsWrapAroundAndSkipTheMaster)
{
    AddNumbered(catalogue, 20, 0);
    struct Case {
        int master;
        int target;
        const char* button;
        int expected;
    };
    // Command5 steps the target forward and Command4 back, wrapping between 0 and 19 and skipping
    // the master: from 19 forward with master 0 gives 1, from 0 back with master 19 gives 18.
    for (const Case& c : { Case { 1, 19, "Command5", 0 }, Case { 0, 19, "Command5", 1 }, Case { 1, 0, "Command4", 19 },
             Case { 19, 0, "Command4", 18 }, Case { 1, 0, "Command5", 2 } }) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.target));
        catalogue.state().Settings.SetMasterSupplier(c.master);
        catalogue.state().Settings.SetTargetSupplier(c.target);
        open();
        // The page is taken before the click, because changing the target must not move List1.
        const auto page = rows("List1");
        click(c.button);
        EXPECT_EQ(catalogue.state().Settings.TargetSupplier(), c.expected);
        EXPECT_EQ(text("Label9"), catalogue.state().SupplierNames[static_cast<std::size_t>(c.expected)] + " :");
        EXPECT_EQ(rows("List1"), page);
        // Closing lets the next case's open() replace the window with one loaded under the new
        // settings.
        window->close();
    }
}

TEST_F(KeyBlankWindowTest, SupplierMenuMakesTheMaster)
{
    AddNumbered(catalogue, 20, 3);
    open();
    clickRow("List1", 3);
    // mm_silca makes supplier 9 the master; List1 switches to the S numbers while List5 keeps the
    // E numbers and row 3 stays highlighted.
    item("mm_silca")->trigger();
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 9);
    EXPECT_EQ(text("Label1"), "Silca :");
    EXPECT_EQ(rows("List1"), Range("S", 1, 17));
    EXPECT_EQ(rows("List5"), Range("E", 1, 17));
    EXPECT_EQ(highlight(), 3);

    // The target is set equal to the master behind the window's back; triggering the menu again
    // moves it on to 10.
    catalogue.state().Settings.SetTargetSupplier(9);
    item("mm_silca")->trigger();
    EXPECT_EQ(catalogue.state().Settings.TargetSupplier(), 10);
    EXPECT_EQ(text("Label9"), "Lotus :");
}

// List6 is 17 pixels wide: "<<" must still be drawn there, and the 17 rows
// of each list must fit it without scrolling, side by side.
TEST_F(KeyBlankWindowTest, TheMarkerIsDrawnInItsNarrowColumnAndEveryRowFits)
{
    AddNumbered(catalogue, 20, 0);
    open();
    clickRow("List6", 5);
    ASSERT_EQ(highlight(), 5);

    QListView* markers = list("List6");
    // Row 5 is grabbed with its mark and again after MarkRow(-1) clears it; equal images would
    // mean the mark is clipped away in the narrow column. The cast relies on List6's model being a
    // PageItemModel.
    const QRect row = RowRect(markers, 5);
    const QImage marked = markers->viewport()->grab(row).toImage();
    static_cast<PageItemModel*>(markers->model())->MarkRow(-1);
    const QImage unmarked = markers->viewport()->grab(row).toImage();
    EXPECT_NE(marked, unmarked) << "the marker leaves no trace on the row";

    // Row 16 is the 17th and last row; in each list it must end inside the viewport and start at
    // the same height as in List1, so the three lists line up row for row.
    const int lastTop = RowRect(list("List1"), 16).top();
    for (const char* name : { "List1", "List5", "List6" }) {
        QListView* l = list(name);
        const QRect last = RowRect(l, 16);
        EXPECT_LT(last.bottom(), l->viewport()->height()) << name;
        EXPECT_EQ(last.top(), lastTop) << name;
    }
}

TEST_F(KeyBlankWindowTest, ClicksOnAnyListSelectTheRowInAllThree)
{
    AddNumbered(catalogue, 20, 0);
    open();
    // A click on List6 or List5 moves the highlight in all three lists, yet neither of them keeps
    // the focus.
    clickRow("List6", 2);
    EXPECT_EQ(highlight(), 2);
    clickRow("List5", 4);
    EXPECT_EQ(highlight(), 4);
    EXPECT_FALSE(list("List5")->hasFocus());
    EXPECT_FALSE(list("List6")->hasFocus());

    // A right click pops up the supplier menu and leaves the highlight.
    clickRow("List1", 7, Qt::RightButton);
    auto* menu = control<QMenu>("mm_anbieter");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(highlight(), 4);
    // Hiding the popup keeps it from taking the mouse events that follow.
    menu->hide();

    // Dragging through List1 carries the highlight along.
    QListView* l1 = list("List1");
    QTest::mousePress(l1->viewport(), Qt::LeftButton, {}, RowRect(l1, 1).center());
    // The move is built by hand so that it carries the held left button in its buttons, with no
    // button changing, as during a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(RowRect(l1, 6).center()),
        l1->viewport()->mapToGlobal(QPointF(RowRect(l1, 6).center())), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l1->viewport(), &move);
    // The highlight follows the drag before the button is released.
    EXPECT_EQ(highlight(), 6);
    QTest::mouseRelease(l1->viewport(), Qt::LeftButton, {}, RowRect(l1, 6).center());
    EXPECT_EQ(highlight(), 6);
}

TEST_F(KeyBlankWindowTest, AnEmptyCatalogueShowsAnEmptyPageAndNothingFails)
{
    open();
    EXPECT_TRUE(rows("List1").empty());
    EXPECT_TRUE(rows("List5").empty());
    // Still 17 marker entries with no blank shown.
    EXPECT_EQ(rows("List6").size(), 17u);
    // Every paging and target button is pressed once; none of them may fail or fill the lists.
    for (const char* button :
        { "Command8", "Command9", "Command10", "Command11", "Command12", "Command13", "Command4", "Command5" })
        click(button);
    item("mm_silca")->trigger();
    EXPECT_TRUE(rows("List1").empty());
    key(Qt::Key_Return); // opens the box
    type("X1");
    key(Qt::Key_Return); // nothing to search: the box stays open
    EXPECT_TRUE(window->SearchBoxOpen());
    // Typing into the note box and leaving it, with no blank to attach a note to, must store no
    // note.
    focusNoteBox();
    type("typed");
    leaveNoteBox();
    EXPECT_TRUE(catalogue.notes().empty());
    // No dialog was recorded through the fixture's dialogs during any of this.
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(KeyBlankWindowTest, AMasterWithoutNumbersShowsAnEmptyPage)
{
    // Two blanks with ORG numbers, only one with an Errebi number, and none with a Börkey number.
    catalogue.addKeyBlanks({ { { "ORG", "O1" }, { "ERR", "E1" } }, { { "ORG", "O2" } } });
    open(); // master Börkey: no blank has a number
    EXPECT_TRUE(rows("List1").empty());
    EXPECT_TRUE(rows("List5").empty());
    for (const char* button : { "Command8", "Command9", "Command10", "Command11", "Command12", "Command13" })
        click(button);
    EXPECT_TRUE(rows("List1").empty());
    // With ORG as master both blanks have numbers, O1 before O2.
    item("mm_original")->trigger();
    EXPECT_EQ(rows("List1"), (std::vector<std::string> { "O1", "O2" }));
    EXPECT_EQ(highlight(), 0);
}

TEST_F(KeyBlankWindowTest, SuppliersOutsideTheRangeFallBackToTheDefaults)
{
    AddNumbered(catalogue, 3, 0);
    // 25 and -3 both lie outside the supplier list, so the load replaces them with master 1 and
    // target 4.
    catalogue.state().Settings.SetMasterSupplier(25);
    catalogue.state().Settings.SetTargetSupplier(-3);
    open();
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 1);
    EXPECT_EQ(catalogue.state().Settings.TargetSupplier(), 4);
    EXPECT_EQ(rows("List1"), Range("B", 1, 3));
    EXPECT_EQ(rows("List5"), Range("E", 1, 3));
}

TEST_F(KeyBlankWindowTest, LanguageMenuChangesTheTextsOfTheLanguage)
{
    AddNumbered(catalogue, 3, 0);
    open();
    click("Command1"); // open the search box; a language change closes it
    ASSERT_TRUE(window->SearchBoxOpen());
    // Language 3 is French; the change is expected to close the search box and hide its line edit
    // Text1.
    item("mm_opt_sprache_französisch")->trigger();
    EXPECT_EQ(catalogue.state().Settings.Language(), 3);
    EXPECT_FALSE(window->SearchBoxOpen());
    EXPECT_FALSE(control<QLineEdit>("Text1")->isVisible());

    // Object names are UTF-8, while titles and captions are compared as Windows-1252 through
    // FromQString.
    auto title = [this](const char* menu) { return FromQString(control<QMenu>(menu)->title()); };
    auto caption = [this](const char* action) { return FromQString(item(action)->text()); };
    EXPECT_EQ(title("mm_datei"), "&Fichier");
    EXPECT_EQ(caption("mm_datei_import"), "&Import");
    EXPECT_EQ(caption("mm_datei_ende"), "&Fin");
    EXPECT_EQ(title("mm_anbieter"), "&Cle Brute");
    EXPECT_EQ(caption("mm_Suche"), "&Rechercher gen.");
    EXPECT_EQ(caption("mm_Weitersuchen"), "&Cont. a recher.");
    EXPECT_EQ(title("mm_optionen"), "&Option");
    EXPECT_EQ(title("mm_opt_sprache"), "&Langue");
    EXPECT_EQ(caption("mm_opt_sprache_englisch"), "Anglais");
    EXPECT_EQ(caption("mm_opt_sprache_deutsch"), "Alemand");
    EXPECT_EQ(caption("mm_opt_sprache_französisch"), "Francais");
    EXPECT_EQ(caption("mm_opt_sprache_italienisch"), "Italien");
    EXPECT_EQ(caption("mm_opt_sprache_spanisch"), "Espagnol");
    EXPECT_EQ(text("Label6"), "Ent. de la serr");
    EXPECT_EQ(text("Command1"), "&recherche");
    EXPECT_EQ(text("Command7"), "&fin");
    // Fixed in every language.
    EXPECT_EQ(caption("mm_datei_bildimport"), "Bild Import");
    EXPECT_EQ(caption("mm_datei_löschen"), "Daten L\xF6schen");
    EXPECT_EQ(caption("mm_b\xC3\xB6rkey"), "&B\xF6rkey");
    EXPECT_EQ(caption("mm_mister_minit"), "&Mister Minit");
    // The chosen language's item is expected to be left unchecked after the trigger.
    EXPECT_FALSE(item("mm_opt_sprache_französisch")->isChecked());

    // Switching to German (2) rewrites the same captions; "&Import" reads the same in both
    // languages.
    item("mm_opt_sprache_deutsch")->trigger();
    EXPECT_EQ(caption("mm_datei_import"), "&Import");
    EXPECT_EQ(caption("mm_opt_sprache_französisch"), "Franz\xF6sisch");
    EXPECT_EQ(text("Command1"), "&Suchen");
}

TEST_F(KeyBlankWindowTest, AnUnknownLanguageBecomesGerman)
{
    // 9 is no known language; the load resets it to 2, German.
    catalogue.state().Settings.SetLanguage(9);
    open();
    EXPECT_EQ(catalogue.state().Settings.Language(), 2);
    EXPECT_EQ(text("Command1"), "&Suchen");
    EXPECT_EQ(text("Label6"), "Profil :");
    // These plain ASCII texts compare as QString directly; the last goes through FromQString
    // because of its ö.
    EXPECT_EQ(control<QMenu>("mm_datei")->title(), "&Datei");
    EXPECT_EQ(item("mm_Suche")->text(), "&General Suche");
    EXPECT_EQ(item("mm_opt_sprache_englisch")->text(), "Englisch");
    EXPECT_EQ(FromQString(item("mm_datei_löschen")->text()), "Daten L\xF6schen");
}

} // namespace
} // namespace quintar::test
