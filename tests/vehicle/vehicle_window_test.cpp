/*
 * Drives the vehicle window with Qt Test clicks and key presses over a catalogue of generated
 * vehicles, and checks what its six side-by-side lists, labels, picture and note box show
 * afterwards. Catalogue builds the store for each test with vehicles, key blanks, two pictures and
 * Börkey as the target. VehicleWindowTest::open must run before any helper that looks up a widget,
 * because list, key and expectSelected all go through window. A page holds seventeen rows, so
 * twenty vehicles give one full page and a short second one. Tests compare list texts with Makes
 * ranges and count the beeps, hourglass pointers and message boxes that ScriptedDialogs records.
 */
#include "windows/vehicle_window.h"

#include "catalogue/blank_details.h"
#include "picture/picture_area.h"
#include "shell/app_state.h"
#include "support/catalogue_fixture.h"
#include "support/controls.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Prints a QString as a quoted std::string in gtest failure messages; it sits in Qt's namespace so
// that argument-dependent lookup finds it next to QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace quintar {
using test::Find;
namespace {

using test::CurrentRow;
using test::ListTexts;
using test::RowRect;

// One vehicle as the fixture stores it; the pointers are not owned, so their texts must live until
// the Catalogue has copied them into the store.
struct Vehicle {
    const char* make;
    const char* type;
    const char* kind;
    const char* ignition; // Errebi number
    const char* door;
};

// Twenty vehicles. Makes and types run in opposite orders, so the make and
// the type index page differently. Blanks E16 ... E20 are not in the
// key-blank table.
std::vector<Vehicle> TwentyVehicles()
{
    // The kind cycles with the row: MAKE01 AUTO, MAKE02 LKW, MAKE03 MOTORRAD, MAKE04 none, then
    // MAKE05 AUTO again; the lock-label test relies on rows 1 to 3 of the first page.
    static const char* const Kinds[] = { "AUTO", "LKW", "MOTORRAD", "" };
    // Owns the texts the returned pointers point into; clear() runs on every call, so pointers
    // from an earlier call stop being valid when this runs again.
    static std::vector<std::string> texts;
    texts.clear();
    // Eighty strings are stored, so reserving a hundred keeps the vector from reallocating, which
    // would move short strings and leave earlier c_str pointers dangling.
    texts.reserve(100);
    std::vector<Vehicle> vehicles;
    for (int i = 1; i <= 20; ++i) {
        char make[16], type[16], ignition[16], door[16];
        std::snprintf(make, sizeof make, "MAKE%02d", i);
        // The type number runs backwards: MAKE01 gets TYPE20 and MAKE20 gets TYPE01, so MAKE18
        // holds TYPE03.
        std::snprintf(type, sizeof type, "TYPE%02d", 21 - i);
        // Vehicle i's ignition lock is Errebi number Ei, which the fifteen key blanks below cover
        // only up to E15.
        std::snprintf(ignition, sizeof ignition, "E%d", i);
        std::snprintf(door, sizeof door, "D%d", i);
        texts.emplace_back(make);
        const char* m = texts.back().c_str();
        texts.emplace_back(type);
        const char* t = texts.back().c_str();
        texts.emplace_back(ignition);
        const char* e = texts.back().c_str();
        texts.emplace_back(door);
        const char* d = texts.back().c_str();
        vehicles.push_back({ m, t, Kinds[(i - 1) % 4], e, d });
    }
    return vehicles;
}

// The shared test catalogue with the twenty vehicles (or others), fifteen
// of their blanks and pictures for two of them; target Börkey.
class Catalogue {
public:
    explicit Catalogue(const std::vector<Vehicle>& vehicles = TwentyVehicles())
    {
        // Target supplier 1 is Börkey, so List5 first shows the B numbers.
        state.Settings.SetTargetSupplier(1);
        for (const Vehicle& v : vehicles)
            addVehicle(v);
        // Blanks E1 ... E15 with a Börkey and a Cea number; E3 has no Cea number.
        std::vector<test::KeyBlankNumbers> blanks;
        for (int i = 1; i <= 15; ++i)
            blanks.push_back({ { "BOE", "B" + std::to_string(i) }, { "CEA", i == 3 ? "" : "C" + std::to_string(i) },
                { "ERR", "E" + std::to_string(i) } });
        blanks.push_back({ { "ERR", "E1P2" }, { "BOE", "B1V" } }); // a variant of E1: same picture
        fixture.addKeyBlanks(blanks);
        // Only E1 and E2 have pictures; any other blank shows the logo, as the click test checks
        // with MAKE17.
        fixture.addPicture("E1", test::CatalogueFixture::SolidPictureFile(40, 6));
        fixture.addPicture("E2", test::CatalogueFixture::SolidPictureFile(24, 6));
    }

    void addVehicle(const Vehicle& v)
    {
        // Five lock positions, ignition first and door second, the other three empty; every
        // vehicle gets the same years.
        fixture.addVehicle({ v.make, "90", "99", v.type, { v.ignition, v.door, "", "", "" }, v.kind });
    }

    // The note shown for the blank with this Errebi number, as any window finds it.
    std::optional<std::string> noteOf(const std::string& errebi)
    {
        // An exact seek on the ERR index; a missing blank fails the test through EXPECT_FALSE, but
        // the note lookup still runs.
        store::Table& kb = state.KeyBlankTable();
        kb.SetIndex("ERR");
        kb.Seek("=", ScrambleText(errebi));
        EXPECT_FALSE(kb.NoMatch());
        return FindBlankNote(&state.NotesTable(), kb);
    }

    // Must be declared before state, since members are built in declaration order and state is
    // bound to fixture.state().
    test::CatalogueFixture fixture;
    AppState& state = fixture.state();
    // Tests read its recorded beeps, message boxes and mouse pointers.
    test::ScriptedDialogs dialogs;
};

// Two-digit make names from first to last, e.g. Makes(18, 20) gives MAKE18, MAKE19 and MAKE20,
// what List1 shows for rows 18 to 20.
QStringList Makes(int first, int last)
{
    QStringList makes;
    for (int i = first; i <= last; ++i)
        makes << QString("MAKE%1").arg(i, 2, 10, QChar('0'));
    return makes;
}

class VehicleWindowTest : public ::testing::Test {
protected:
    void open()
    {
        // A fresh window on the shared state, so settings changed before open, such as language,
        // target and lock position, are what Load sees.
        window = std::make_unique<VehicleWindow>(catalogue.state);
        window->Load();
        // Fatal mode stops the test at the first inconsistency in List1's model, checking every
        // change the paging causes.
        modelTester = std::make_unique<QAbstractItemModelTester>(
            list("List1")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        window->show();
        window->activateWindow();
        // Key clicks go to the focus widget, so the window must be active before key() sends keys
        // to List1.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The row selected in each of the six lists (-1: none), and the marker row.
    void expectSelected(int row)
    {
        VehicleWindow& w = *window;
        // All six lists share one selection, so each must report the same current row.
        for (const char* name : { "List1", "List2", "List3", "List4", "List5", "List6" })
            EXPECT_EQ(CurrentRow(list(name)), row) << name;
        // List6 is the marker column: seventeen rows even on a short page, with "<<" only at the
        // selected line.
        ASSERT_EQ(ListTexts(list("List6")).size(), 17);
        const QStringList markers = ListTexts(list("List6"));
        EXPECT_EQ(markers.count("<<"), 1);
        EXPECT_EQ(markers.indexOf("<<"), row);
    }

    QListView* list(const char* name) const { return Find<QListView>(*window, name); }

    // Clicks the viewport at the centre of the row's rectangle, so the list's own mouse handling
    // selects the row.
    void clickRow(QListView* list, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect rect = RowRect(list, row);
        QTest::mouseClick(list->viewport(), button, {}, rect.center());
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void key(int k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(list("List1"), Qt::Key(k), modifiers); }

    void typeNote(const QString& text)
    {
        // selectAll makes the typed text replace the note; moving focus back to List1 ends the
        // edit, and callers expect the note stored by then.
        Find<QPlainTextEdit>(*window, "Text3")->setFocus();
        Find<QPlainTextEdit>(*window, "Text3")->selectAll();
        QTest::keyClicks(Find<QPlainTextEdit>(*window, "Text3"), text);
        list("List1")->setFocus();
    }

    Catalogue catalogue;
    std::unique_ptr<VehicleWindow> window;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
};

TEST_F(VehicleWindowTest, PagesTwentyRowsKeepingTheSelectedLine)
{
    open();
    VehicleWindow& w = *window;
    EXPECT_EQ(ListTexts(list("List1")), Makes(1, 17));
    EXPECT_EQ(ListTexts(list("List5")).size(), 17);
    expectSelected(0);

    clickRow(list("List3"), 2);
    expectSelected(2);
    click(Find<QPushButton>(w, "Command12")); // ">>": rows 18-20, line 2 kept
    EXPECT_EQ(ListTexts(list("List1")), Makes(18, 20));
    expectSelected(2);
    click(Find<QPushButton>(w, "Command12")); // at the end: the last row alone, line 0
    EXPECT_EQ(ListTexts(list("List1")), Makes(20, 20));
    expectSelected(0);
    click(Find<QPushButton>(w, "Command9")); // "<<": rows 3-19
    // Seventeen back from page start 20 is row 3, and a full page from there ends at row 19.
    EXPECT_EQ(ListTexts(list("List1")), Makes(3, 19));

    click(Find<QPushButton>(w, "Command8")); // "|<<"
    EXPECT_EQ(ListTexts(list("List1")), Makes(1, 17));
    clickRow(list("List1"), 10);
    click(Find<QPushButton>(w, "Command12")); // line 10 does not exist on a page of three rows
    EXPECT_EQ(ListTexts(list("List1")), Makes(18, 20));
    expectSelected(0);

    click(Find<QPushButton>(w, "Command13")); // ">>|"
    EXPECT_EQ(ListTexts(list("List1")), Makes(20, 20));
    expectSelected(0);
}

TEST_F(VehicleWindowTest, RowStepsMoveThePageOrAtTheTopTheSelection)
{
    open();
    VehicleWindow& w = *window;
    clickRow(list("List6"), 5);
    expectSelected(5);
    click(Find<QPushButton>(w, "Command10")); // "<" on the first page: line 4, rows stay
    EXPECT_EQ(ListTexts(list("List1")), Makes(1, 17));
    expectSelected(4);

    clickRow(list("List2"), 0);
    click(Find<QPushButton>(w, "Command10"));
    EXPECT_EQ(ListTexts(list("List1")), Makes(1, 17));
    expectSelected(0);

    clickRow(list("List4"), 10);
    for (int i = 0; i < 17; ++i)
        key(Qt::Key_Down); // ">" seventeen times: page starts at row 18
    EXPECT_EQ(ListTexts(list("List1")), Makes(18, 20));
    expectSelected(0);

    // Up moves the page start back one row, to 17, showing rows 17 to 20.
    key(Qt::Key_Up);
    EXPECT_EQ(ListTexts(list("List1")), Makes(17, 20));
    // Home, PageDown and End act like |<<, >> and >>|.
    key(Qt::Key_Home);
    EXPECT_EQ(ListTexts(list("List1")), Makes(1, 17));
    key(Qt::Key_PageDown);
    EXPECT_EQ(ListTexts(list("List1")), Makes(18, 20));
    key(Qt::Key_End);
    EXPECT_EQ(ListTexts(list("List1")), Makes(20, 20));
}

TEST_F(VehicleWindowTest, AClickInAnyListSelectsTheRowEverywhereAndShowsItsDetails)
{
    open();
    VehicleWindow& w = *window;
    clickRow(list("List4"), 1); // MAKE02: blank E2 has a picture
    expectSelected(1);
    EXPECT_EQ(window->ShownPictureName(), ScrambleText("E2"));
    // Picture2 stays hidden while a blank picture is shown and appears with the logo below.
    EXPECT_FALSE(Find<QLabel>(w, "Picture2")->isVisible());

    clickRow(list("List6"), 16); // MAKE17: E17 is not in the key-blank table, no picture
    expectSelected(16);
    for (const char* name : { "List1", "List2", "List3", "List4", "List5", "List6" })
        EXPECT_EQ(RowRect(list(name), 16).top(), RowRect(list("List1"), 16).top()) << "rows side by side in " << name;
    // Row 16, the last of a full page, must fit in the viewport without scrolling.
    EXPECT_LE(RowRect(list("List6"), 16).bottom(), list("List6")->viewport()->height());
    EXPECT_EQ(window->ShownPictureName(), LogoPictureName);
    EXPECT_TRUE(Find<QLabel>(w, "Picture2")->isVisible());

    clickRow(list("List5"), 3, Qt::RightButton); // selects the row and offers the suppliers
    expectSelected(3);
    EXPECT_TRUE(Find<QMenu>(w, "mm_anbieter")->isVisible());
    Find<QMenu>(w, "mm_anbieter")->hide();

    // A click below the last row of a short page changes nothing.
    click(Find<QPushButton>(w, "Command13"));
    // The page after >>| holds one row, so row 9 is empty space.
    clickRow(list("List6"), 9);
    expectSelected(0);
    EXPECT_EQ(CurrentRow(list("List1")), 0);
}

TEST_F(VehicleWindowTest, VariantsOfABlankShareTheirPictureWithoutRedrawing)
{
    // Both vehicles use blanks sharing one picture: E1 and its variant E1P2.
    std::vector<Vehicle> vehicles { { "AUDI", "A4", "AUTO", "E1", "" }, { "AUDI", "A6", "AUTO", "E1P2", "" } };
    Catalogue variants(vehicles);
    // Built without open(), so no model tester watches List1 and activation is not awaited; clicks
    // still reach the viewport.
    window = std::make_unique<VehicleWindow>(variants.state);
    window->Load();
    window->show();
    // Each recorded hourglass counts as one drawing, so an unchanged count after the click means
    // the picture was not drawn again.
    const auto drawn = [&] {
        return std::count(variants.dialogs.pointers.begin(), variants.dialogs.pointers.end(), MousePointer::Hourglass);
    };
    EXPECT_EQ(window->ShownPictureName(), ScrambleText("E1"));
    const auto drawings = drawn();
    EXPECT_GE(drawings, 1);
    clickRow(list("List1"), 1);
    EXPECT_EQ(CurrentRow(list("List1")), 1);
    EXPECT_EQ(drawn(), drawings);
    EXPECT_EQ(window->ShownPictureName(), ScrambleText("E1"));
    const QImage image = Find<PictureArea>(*window, "Picture1")->image();
    // Any byte differing from the first shows the image is not a single solid fill.
    EXPECT_TRUE(std::any_of(image.constBits(), image.constBits() + image.sizeInBytes(), [&](uchar b) {
        return b != image.constBits()[0];
    })) << "the profile is drawn";
}

TEST_F(VehicleWindowTest, LockLabelNamesTheLockOfTheSelectedVehicleKind)
{
    catalogue.state.Settings.SetLanguage(2);
    open();
    VehicleWindow& w = *window;
    EXPECT_EQ(Find<QLabel>(w, "Label8")->text(), QString::fromUtf8("Zündung"));

    click(Find<QPushButton>(w, "Command3")); // lock position 2: door or steering lock
    EXPECT_EQ(catalogue.state.Settings.LockPosition(), 2);
    clickRow(list("List1"), 2); // MAKE03, a motorcycle
    EXPECT_EQ(Find<QLabel>(w, "Label8")->text(), "Lenkerschloss");
    EXPECT_EQ(ListTexts(list("List5"))[2], "") << "door locks D1... are not key blanks";
    clickRow(list("List1"), 1); // MAKE02, a lorry
    EXPECT_EQ(Find<QLabel>(w, "Label8")->text(), QString::fromUtf8("Tür"));
    clickRow(list("List1"), 3); // MAKE04, no kind: the label stays
    EXPECT_EQ(Find<QLabel>(w, "Label8")->text(), QString::fromUtf8("Tür"));

    // After the language switch, the motorcycle row's lock label and the captions come in French.
    w.findChild<QAction*>(QString::fromUtf8("mm_opt_sprache_französisch"))->trigger();
    clickRow(list("List1"), 2);
    EXPECT_EQ(Find<QLabel>(w, "Label8")->text(), "Anti-vol");
    EXPECT_EQ(w.windowTitle(), "Motolog");
    EXPECT_EQ(Find<QLabel>(w, "Label2")->text(), "Models :");
    EXPECT_EQ(Find<QMenu>(w, "mm_datei")->title(), "&Fichier");
    EXPECT_EQ(Find<QAction>(w, "mm_opt_sprache_deutsch")->text(), "Alemand");
}

TEST_F(VehicleWindowTest, ArrowsWrapLockPositionAndTargetSupplier)
{
    catalogue.state.Settings.SetTargetSupplier(0); // never a target here
    catalogue.state.Settings.SetLockPosition(3); // every opening starts at the ignition
    open();
    VehicleWindow& w = *window;
    AppState& s = catalogue.state;
    // Opening turns target 0 into 1 and lock position 3 into 1.
    EXPECT_EQ(s.Settings.TargetSupplier(), 1);
    EXPECT_EQ(s.Settings.LockPosition(), 1);

    // Shift+Left and Ctrl+Right step the lock position, wrapping between 1 and 5.
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(s.Settings.LockPosition(), 5);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(s.Settings.LockPosition(), 1);
    // Plain Left and Right step the target supplier, wrapping between 1 and 19 without 0; from 1,
    // Left gives 19.
    key(Qt::Key_Left);
    EXPECT_EQ(s.Settings.TargetSupplier(), 19);
    EXPECT_EQ(Find<QLabel>(w, "Label9")->text(), "Taylor :");
    EXPECT_EQ(Find<QLabel>(w, "Label5")->text(), "Taylor");
    key(Qt::Key_Right);
    EXPECT_EQ(s.Settings.TargetSupplier(), 1);

    // Changing the target keeps the page, the selection, picture and note.
    clickRow(list("List1"), 1);
    // Kept to show that the Cea switch does not change the picture.
    const std::string picture = w.ShownPictureName();
    click(Find<QPushButton>(w, "Command5")); // Cea
    EXPECT_EQ(Find<QLabel>(w, "Label9")->text(), "Cea :");
    // Row 1 is MAKE02 with blank E2, whose Cea number is C2.
    EXPECT_EQ(ListTexts(list("List5"))[1], "C2");
    EXPECT_EQ(ListTexts(list("List5"))[2], "  ") << "E3 has no Cea number";
    expectSelected(1);
    EXPECT_EQ(w.ShownPictureName(), picture);
}

TEST_F(VehicleWindowTest, TargetErrebiShowsTheLocksThemselves)
{
    open();
    VehicleWindow& w = *window;
    EXPECT_EQ(ListTexts(list("List5"))[15], "") << "E16 is not in the key-blank table";
    clickRow(list("List1"), 5);
    // With Errebi as target the lock numbers show as they are, so E16 appears although it has no
    // key blank, and the target becomes supplier 4.
    w.findChild<QAction*>("mm_Errebi")->trigger();
    EXPECT_EQ(Find<QLabel>(w, "Label9")->text(), "Errebi :");
    EXPECT_EQ(Find<QLabel>(w, "Label5")->text(), "Errebi");
    EXPECT_EQ(ListTexts(list("List5"))[0], "E1");
    EXPECT_EQ(ListTexts(list("List5"))[15], "E16");
    expectSelected(5);
    EXPECT_EQ(catalogue.state.Settings.TargetSupplier(), 4);
}

TEST_F(VehicleWindowTest, SearchFindsMakeAndTypeAndTypeAloneSwitchesThePagingOrder)
{
    // A second MAKE05 whose type AXX sorts before every TYPEnn, so it comes first in type order.
    catalogue.addVehicle({ "MAKE05", "AXX", "AUTO", "E5", "" });
    open();
    VehicleWindow& w = *window;
    // Callers click Command1 first to arm the search; the lambda only fills both boxes and clicks
    // once more.
    auto search = [&](const QString& make, const QString& type) {
        Find<QLineEdit>(w, "Text1")->setText(make);
        Find<QLineEdit>(w, "Text2")->setText(type);
        click(Find<QPushButton>(w, "Command1"));
    };

    click(Find<QPushButton>(w, "Command1")); // the first click only arms the search
    EXPECT_TRUE(Find<QLineEdit>(w, "Text1")->isVisible());
    EXPECT_TRUE(Find<QLineEdit>(w, "Text1")->hasFocus());
    EXPECT_EQ(ListTexts(list("List1"))[0], "MAKE01");

    search(" make05 ", "typ"); // both: the first MAKE05 whose type begins with TYP
    // Both boxes are trimmed and upper-cased before the search.
    EXPECT_EQ(Find<QLineEdit>(w, "Text1")->text(), "MAKE05");
    EXPECT_EQ(Find<QLineEdit>(w, "Text2")->text(), "TYP");
    // MAKE05's first vehicle has TYPE16 (21 minus 5); the AXX row does not begin with TYP.
    EXPECT_EQ(ListTexts(list("List2"))[0], "TYPE16");
    expectSelected(0);
    EXPECT_FALSE(Find<QLineEdit>(w, "Text1")->isVisible());

    click(Find<QPushButton>(w, "Command1"));
    // "MAKE1" first matches MAKE10; only MAKE10 to MAKE20 follow, eleven rows, so the page is
    // short.
    search("MAKE1", ""); // make alone: the first row of the make
    EXPECT_EQ(ListTexts(list("List1")), Makes(10, 20));

    click(Find<QPushButton>(w, "Command1"));
    search("", "TYPE03"); // type alone: the page follows the type index
    // TYPE03 belongs to MAKE18, so the make list follows the type order from there.
    EXPECT_EQ(ListTexts(list("List2"))[0], "TYPE03");
    EXPECT_EQ(ListTexts(list("List1"))[0], "MAKE18");
    // |<< now starts the type order: AXX, then TYPE01 of MAKE20.
    click(Find<QPushButton>(w, "Command8"));
    EXPECT_EQ(ListTexts(list("List2"))[0], "AXX");
    EXPECT_EQ(ListTexts(list("List2"))[1], "TYPE01");
    EXPECT_EQ(ListTexts(list("List1"))[1], "MAKE20");

    // Beeps are counted from this point.
    const int beeps = catalogue.dialogs.beeps;
    click(Find<QPushButton>(w, "Command1"));
    search("", ""); // nothing to search: beep, page stays
    EXPECT_EQ(catalogue.dialogs.beeps, beeps + 1);
    EXPECT_EQ(ListTexts(list("List2"))[0], "AXX");
    click(Find<QPushButton>(w, "Command1"));
    // The MAKE07 run and the AXX run share no row, so the search beeps and the page stays.
    search("MAKE07", "AXX"); // both runs have rows, none in common
    EXPECT_EQ(catalogue.dialogs.beeps, beeps + 2);
    EXPECT_EQ(ListTexts(list("List2"))[0], "AXX");
}

TEST_F(VehicleWindowTest, EnterMovesFromMakeToTypeAndThenSearchesEscCloses)
{
    open();
    VehicleWindow& w = *window;
    // Return on the list arms the search like Command1 and focuses the make box.
    key(Qt::Key_Return);
    ASSERT_TRUE(Find<QLineEdit>(w, "Text1")->hasFocus());
    QTest::keyClicks(Find<QLineEdit>(w, "Text1"), "make12");
    QTest::keyClick(Find<QLineEdit>(w, "Text1"), Qt::Key_Return);
    ASSERT_TRUE(Find<QLineEdit>(w, "Text2")->hasFocus());
    // Return in the type box runs the search with make12, upper-cased to MAKE12.
    QTest::keyClick(Find<QLineEdit>(w, "Text2"), Qt::Key_Return);
    EXPECT_EQ(ListTexts(list("List1"))[0], "MAKE12");
    EXPECT_FALSE(Find<QLineEdit>(w, "Text2")->isVisible());
    // Key preview is back on after the search, so Escape on the list reaches the window and closes
    // it.
    EXPECT_TRUE(w.KeyPreview());
    key(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(VehicleWindowTest, MaintenanceCodeUnlocksOnlyFromTheMakeBox)
{
    catalogue.state.MaintenanceCode = "12.34";
    open();
    VehicleWindow& w = *window;
    click(Find<QPushButton>(w, "Command1"));
    // Typed in the type box, the code unlocks nothing, and leaving the box clears it.
    Find<QLineEdit>(w, "Text2")->setFocus();
    QTest::keyClicks(Find<QLineEdit>(w, "Text2"), "12.34");
    Find<QLineEdit>(w, "Text1")->setFocus();
    EXPECT_FALSE(Find<QAction>(w, "mm_datei_import")->isVisible());
    EXPECT_FALSE(Find<QAction>(w, "mm_datei_löschen")->isVisible());
    EXPECT_EQ(Find<QLineEdit>(w, "Text2")->text(), ""); // unlocks nothing, and is not left readable

    // Leading blanks are trimmed, so "  12.34" matches; leaving the make box shows the import and
    // delete actions and clears the box.
    QTest::keyClicks(Find<QLineEdit>(w, "Text1"), "  12.34");
    Find<QLineEdit>(w, "Text2")->setFocus();
    EXPECT_TRUE(Find<QAction>(w, "mm_datei_import")->isVisible());
    EXPECT_TRUE(Find<QAction>(w, "mm_datei_löschen")->isVisible());
    EXPECT_EQ(Find<QAction>(w, "mm_datei_import")->text(), "&Import");
    EXPECT_EQ(Find<QLineEdit>(w, "Text1")->text(), "");

    // Any other text keeps its normalised form.
    QTest::keyClicks(Find<QLineEdit>(w, "Text2"), " 12.35");
    Find<QLineEdit>(w, "Text1")->setFocus();
    // Only the blanks go; the text itself stays.
    EXPECT_EQ(Find<QLineEdit>(w, "Text2")->text(), "12.35");
}

TEST_F(VehicleWindowTest, EmptyMaintenanceCodeNeverUnlocks)
{
    // No maintenance code is set here; moving focus off the make box must not show the import
    // action.
    open();
    click(Find<QPushButton>(*window, "Command1"));
    Find<QLineEdit>(*window, "Text1")->setFocus();
    Find<QLineEdit>(*window, "Text2")->setFocus();
    EXPECT_FALSE(Find<QAction>(*window, "mm_datei_import")->isVisible());
}

TEST_F(VehicleWindowTest, NotesAreSharedWithTheKeyBlankWindowByTheBlanksFirstNumber)
{
    open();
    VehicleWindow& w = *window;
    clickRow(list("List1"), 3); // MAKE04: blank E4, Börkey B4
    typeNote("fits with shims");
    EXPECT_EQ(catalogue.noteOf("E4"), "fits with shims");
    // The key is built from the target's field BOE and the blank's number B4.
    EXPECT_EQ(window->CurrentNoteKey(),
        std::string("\x03"
                    "BOEB4"));

    // A note the key-blank window stored under the blank's Cea key shows here.
    catalogue.fixture.addNote(NoteKey("CEA", "C6"), "from the other window");
    clickRow(list("List1"), 5);
    EXPECT_EQ(Find<QPlainTextEdit>(w, "Text3")->toPlainText(), "from the other window");
    clickRow(list("List1"), 3);
    EXPECT_EQ(Find<QPlainTextEdit>(w, "Text3")->toPlainText(), "fits with shims");

    typeNote("   "); // spaces only delete the note
    EXPECT_EQ(catalogue.noteOf("E4"), std::nullopt);
    // Deleting a note shows no message box.
    EXPECT_TRUE(catalogue.dialogs.boxes.empty());
}

TEST_F(VehicleWindowTest, NoteWithoutCrossReferenceIsNotStored)
{
    open();
    VehicleWindow& w = *window;
    clickRow(list("List1"), 16); // E17: not in the key-blank table
    typeNote("lost");
    // E17 has no key blank, so there is no number to store the note under.
    EXPECT_TRUE(catalogue.fixture.notes().empty());

    click(Find<QPushButton>(w, "Command5")); // Cea: E3 has no Cea number
    clickRow(list("List1"), 2);
    typeNote("also lost");
    EXPECT_TRUE(catalogue.fixture.notes().empty());

    catalogue.fixture.disableNotes(); // notes store unavailable: typed, not stored, no message
    clickRow(list("List1"), 4);
    typeNote("nowhere");
    EXPECT_TRUE(catalogue.dialogs.boxes.empty());
}

TEST_F(VehicleWindowTest, ANoteBeingTypedIsSavedWhenTheWindowCloses)
{
    open();
    Find<QPlainTextEdit>(*window, "Text3")->setFocus();
    QTest::keyClicks(Find<QPlainTextEdit>(*window, "Text3"), "closing");
    // Escape comes while the note is still being typed; close() must then store it for row 0,
    // MAKE01 with blank E1.
    QTest::keyClick(Find<QPlainTextEdit>(*window, "Text3"), Qt::Key_Escape);
    window->close();
    EXPECT_EQ(catalogue.noteOf("E1"), "closing");
}

TEST(VehicleWindowEmpty, EmptyVehicleTableOpensAndIgnoresEveryCommand)
{
    // No vehicles, yet blanks, pictures and the Börkey target are still set up.
    Catalogue empty(std::vector<Vehicle> {});
    VehicleWindow w(empty.state);
    w.Load();
    w.show();
    // The captions stand also on an empty table, so that rows imported later come under them.
    EXPECT_EQ(w.windowTitle(), "Motolog");
    // Paging, target and other buttons must change nothing on an empty table.
    for (QPushButton* button : { Find<QPushButton>(w, "Command8"), Find<QPushButton>(w, "Command9"),
             Find<QPushButton>(w, "Command10"), Find<QPushButton>(w, "Command11"), Find<QPushButton>(w, "Command12"),
             Find<QPushButton>(w, "Command13"), Find<QPushButton>(w, "Command2"), Find<QPushButton>(w, "Command5") })
        button->click();
    w.findChild<QAction*>("mm_silca")->trigger();
    EXPECT_EQ(ListTexts(Find<QListView>(w, "List1")).size(), 0);
    EXPECT_EQ(ListTexts(Find<QListView>(w, "List5")).size(), 0);
    // The marker column keeps its seventeen rows with no data.
    EXPECT_EQ(ListTexts(Find<QListView>(w, "List6")).size(), 17);
    EXPECT_EQ(Find<QLabel>(w, "Label5")->text(), "Silca");
    EXPECT_EQ(w.windowTitle(), "Motolog");
    // The first click arms the search, the second searches with empty boxes and beeps once.
    Find<QPushButton>(w, "Command1")->click();
    Find<QPushButton>(w, "Command1")->click();
    EXPECT_EQ(empty.dialogs.beeps, 1);

    // Vehicles imported while the window is open show from the next move on,
    // in make order, cross-referenced by Errebi number.
    empty.addVehicle({ "ZETA", "Z1", "AUTO", "E2", "" });
    empty.addVehicle({ "ALFA", "A1", "AUTO", "E1", "" });
    // The window must set the key-blank index itself before cross-referencing by Errebi number.
    empty.state.KeyBlankTable().SetIndex("BOE"); // as the key-blank window leaves it
    // |<< rereads the table, listing the new rows in make order.
    Find<QPushButton>(w, "Command8")->click();
    EXPECT_EQ(ListTexts(Find<QListView>(w, "List1")), QStringList({ "ALFA", "ZETA" }));
    Find<QPushButton>(w, "Command3")->click(); // back from lock position 5 to the ignition
    // With Börkey as target, E1 and E2 map to B1 and B2.
    w.findChild<QAction*>(QString::fromUtf8("mm_börkey"))->trigger();
    EXPECT_EQ(ListTexts(Find<QListView>(w, "List5")), QStringList({ "B1", "B2" }));
}

} // namespace
} // namespace quintar
