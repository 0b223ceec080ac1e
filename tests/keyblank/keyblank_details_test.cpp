// The details of the selected blank (profile and note) and the searches.

#include "catalogue/blank_details.h"
#include "keyblank_window_support.h"
#include "picture/picture_area.h"
#include "text/scramble.h"

#include <sqlite3.h>

namespace quintar::test {
namespace {

// Pixels of the picture area that are not its background.
int DrawnPixels(const PictureArea* area)
{
    // Pixel (0, 0) is taken as the background, and every pixel differing from it counts. A solid
    // 20 by 10 picture thus gives 200, provided it does not cover that corner.
    const QImage& image = area->image();
    const QRgb background = image.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != background;
    return drawn;
}

class KeyBlankDetailsTest : public KeyBlankWindowTest {
protected:
    PictureArea* picture() const { return control<PictureArea>("Picture1"); }
    bool logoShown() const { return control<QLabel>("Picture2")->isVisible(); }
    int drawings() const
    {
        // Counts hourglass pointers recorded by the scripted dialogs; the tests take each one as
        // one drawing of a profile.
        return static_cast<int>(std::count(dialogs.pointers.begin(), dialogs.pointers.end(), MousePointer::Hourglass));
    }
};

TEST_F(KeyBlankDetailsTest, ProfileIsDrawnOncePerPictureAndTheLogoStandsInForAMissingOne)
{
    // Six BOE blanks, B1 to B6. Pictures exist only for HU66 and YM63, XY1 and XY2 have none, and
    // B6 has no Errebi number at all.
    catalogue.addKeyBlanks({ { { "BOE", "B1" }, { "ERR", "HU66" } }, { { "BOE", "B2" }, { "ERR", "HU66P2" } },
        { { "BOE", "B3" }, { "ERR", "XY1" } }, { { "BOE", "B4" }, { "ERR", "XY2" } },
        { { "BOE", "B5" }, { "ERR", "YM63" } }, { { "BOE", "B6" } } });
    catalogue.addPicture("HU66", CatalogueFixture::SolidPictureFile(20, 10));
    catalogue.addPicture("YM63", CatalogueFixture::SolidPictureFile(10, 30));
    open();
    // The first row, HU66, is drawn on opening: its 20 by 10 picture covers 200 pixels.
    EXPECT_EQ(DrawnPixels(picture()), 200);
    EXPECT_FALSE(logoShown());
    // The shown picture's name is compared with ScrambleText applied to the Errebi number.
    EXPECT_EQ(window->ShownPictureName(), ScrambleText("HU66"));
    const int first = drawings();
    EXPECT_GE(first, 1);

    // HU66P2 has no picture of its own, yet selecting it adds no drawing, and going back to HU66
    // adds none either.
    clickRow("List1", 1); // a variant of the same blank: no new drawing
    EXPECT_EQ(drawings(), first);
    clickRow("List1", 0);
    EXPECT_EQ(drawings(), first);

    // XY1 has no picture: the logo shows, the area is empty and the name becomes "LOGO".
    clickRow("List1", 2); // no picture: the logo
    EXPECT_TRUE(logoShown());
    EXPECT_EQ(DrawnPixels(picture()), 0);
    EXPECT_EQ(window->ShownPictureName(), "LOGO");
    clickRow("List1", 3);
    EXPECT_TRUE(logoShown());
    clickRow("List1", 5); // no Errebi number at all
    EXPECT_TRUE(logoShown());

    // YM63's 10 by 30 picture covers 300 pixels, and only this selection adds a drawing since the
    // first one.
    clickRow("List1", 4);
    EXPECT_FALSE(logoShown());
    EXPECT_EQ(DrawnPixels(picture()), 300);
    EXPECT_EQ(drawings(), first + 1);
}

TEST_F(KeyBlankDetailsTest, ANewWindowDrawsItsFirstPictureWhateverTheLastWindowShowed)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" }, { "ERR", "HU66" } }, { { "BOE", "B2" }, { "ERR", "AB1" } } });
    catalogue.addPicture("HU66", CatalogueFixture::SolidPictureFile(20, 10));

    // Each window starts with an empty picture area and names no picture,
    // whatever the last window showed.
    open();
    // The first window draws HU66's 200 pixels and is then closed, so the second window starts
    // after a window that showed a picture.
    EXPECT_EQ(DrawnPixels(picture()), 200);
    window->close();

    catalogue.state().Settings.SetMasterSupplier(4); // the page starts at AB1, which has no picture
    open();
    // Opening on AB1 must show the logo rather than the picture the previous window drew.
    EXPECT_TRUE(logoShown());
}

TEST_F(KeyBlankDetailsTest, AnEmptyPictureStoreShowsTheLogo)
{
    // No picture was added at all, so even HU66 falls back to the logo.
    catalogue.addKeyBlank({ { "BOE", "B1" }, { "ERR", "HU66" } });
    open();
    EXPECT_TRUE(logoShown());
}

TEST_F(KeyBlankDetailsTest, TheNoteOfTheFirstNotedFieldShowsAndIsSavedUnderTheFirstNumberedField)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" }, { "CEA", "C1" } }, { { "BOE", "B2" } } });
    // The note is stored under the CEA number only, yet the first blank shows it, because CEA is
    // the first of its numbers that has a note.
    catalogue.addNote("\x03"
                      "CEAC1",
        "cea note");
    open();
    EXPECT_EQ(noteBox(), "cea note");

    focusNoteBox();
    // While the note box has focus, key preview is off, so the window's own key handling leaves
    // typing to the box. Leaving the box turns it back on.
    EXPECT_FALSE(window->KeyPreview());
    // Saving uses the first numbered field, BOE B1, not CEA C1 where the note was found.
    EXPECT_EQ(window->CurrentNoteKey(),
        "\x03"
        "BOEB1");
    leaveNoteBox();
    EXPECT_TRUE(window->KeyPreview());
    // Leaving the box writes the note under BOE even though it was not edited, and the CEA copy
    // stays as it was.
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        "cea note");
    EXPECT_EQ(catalogue.note("\x03"
                             "CEAC1"),
        "cea note");

    clickRow("List1", 1); // no note: the box empties
    EXPECT_EQ(noteBox(), "");
    clickRow("List1", 0);
    // Both copies hold the same text; BOE's is the one read now because BOE comes before CEA.
    EXPECT_EQ(noteBox(), "cea note"); // BOE's copy, found first now
}

TEST_F(KeyBlankDetailsTest, TypingKeepsToTheNoteBoxAndSavesUnderTheBlank)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" } }, { { "BOE", "B2" } } });
    open();
    clickRow("List1", 1);
    focusNoteBox();
    type("ab");
    key(Qt::Key_Return); // a new line, not a search
    // Left moves the caret inside the box instead of changing the target supplier, which stays 4
    // as the next checks show.
    key(Qt::Key_Left); // the caret, not the target supplier
    type("c");
    // Esc in the note box neither closes the window nor opens the search box.
    key(Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(catalogue.state().Settings.TargetSupplier(), 4);
    // "ab", then Return gives "ab\n", Left puts the caret before the newline, and "c" lands there,
    // giving "abc\n".
    EXPECT_EQ(noteBox(), "abc\n");
    EXPECT_FALSE(window->SearchBoxOpen());
    // The note is saved before the selection moves, so it goes to B2, where it was typed, and B1
    // gets nothing.
    clickRow("List1", 0); // leaving the box by a click saves first
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB2"),
        "abc\n");
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        std::nullopt);
}

TEST_F(KeyBlankDetailsTest, NotesAreKeyedByTheFirstNumberAfterOriginal)
{
    catalogue.addKeyBlanks({ { { "ORG", "A1" } }, { { "ORG", "A2" }, { "RR", "R2" }, { "TAY", "T2" } } });
    // Master 0 lists the ORG numbers; the first blank has only ORG A1, so it has no key to save
    // under.
    catalogue.state().Settings.SetMasterSupplier(0);
    open();
    focusNoteBox(); // an Original number only: nothing is stored
    type("lost");
    leaveNoteBox();
    EXPECT_TRUE(catalogue.notes().empty());

    clickRow("List1", 1);
    focusNoteBox();
    type("rr note");
    leaveNoteBox();
    // The second blank's key is built from RR R2, the first number after the Original one; TAY T2
    // is not used.
    EXPECT_EQ(catalogue.notes(),
        (std::map<std::string, std::string> { { "\x02"
                                                "RRR2",
            "rr note" } }));
}

TEST_F(KeyBlankDetailsTest, ANoteOfSpacesDeletesAndAnEmptyBoxStoresNothing)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" } }, { { "BOE", "B2" } } });
    catalogue.addNote("\x03"
                      "BOEB1",
        "old");
    open();
    focusNoteBox();
    // Selecting all and typing three spaces replaces "old" with blanks only.
    control<QPlainTextEdit>("Text2")->selectAll();
    type("   ");
    leaveNoteBox();
    // A note of spaces removes the stored entry instead of saving blanks.
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        std::nullopt);

    clickRow("List1", 1);
    focusNoteBox();
    // Entering and leaving an empty note box creates no entry.
    leaveNoteBox();
    EXPECT_TRUE(catalogue.notes().empty());
}

TEST_F(KeyBlankDetailsTest, AnEditInProgressStaysWithItsBlankWhenThePageChanges)
{
    catalogue.addKeyBlanks({ { { "BOE", "B1" }, { "SIL", "S2" } }, { { "BOE", "B2" }, { "SIL", "S1" } } });
    catalogue.addNote("\x03"
                      "BOEB2",
        "second");
    open();
    focusNoteBox();
    type("mine");
    // Switching to Silca from the menu reorders the page so S1 (BOE B2) leads. The edit is saved
    // under B1 before the page moves, and the box then shows B2's note.
    item("mm_silca")->trigger(); // from the menu, the focus staying in the box
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        "mine");
    EXPECT_EQ(noteBox(), "second");
    // Leaving the box afterwards does not write "mine" onto B2, whose note stays "second".
    leaveNoteBox();
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        "mine");
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB2"),
        "second");
}

TEST_F(KeyBlankDetailsTest, WithoutANotesStoreNothingIsShownOrStored)
{
    catalogue.addKeyBlank({ { "BOE", "B1" } });
    catalogue.disableNotes();
    open();
    focusNoteBox();
    type("text");
    leaveNoteBox();
    EXPECT_TRUE(dialogs.boxes.empty());
    // With notes disabled, leaving the box raises no message and the typed text simply stays in
    // the box.
    EXPECT_EQ(noteBox(), "text");
}

TEST_F(KeyBlankDetailsTest, ALockedNotesStoreIsReportedOnceAndTheTextStays)
{
    catalogue.addKeyBlank({ { "BOE", "B1" } });
    open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.dir().file("NOTIZ.MDB").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on NOTIZ.MDB through a second connection, so the
    // window's save of the note fails while it is held.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    focusNoteBox();
    type("blocked");
    leaveNoteBox();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failure is reported in exactly one box with the Stop icon; the text stays in the note
    // box and nothing is stored.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Datenbank gesperrt !");
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_EQ(noteBox(), "blocked");
    EXPECT_TRUE(catalogue.notes().empty());
}

// ---------------------------------------------------------------- search

class KeyBlankSearchTest : public KeyBlankWindowTest {
protected:
    void SetUp() override
    {
        std::vector<KeyBlankNumbers> blanks;
        // B20 down to B01 are added in reverse order, with numbers under 10 zero-padded so they
        // sort as text. A last blank has only ORG U1.
        for (int n = 20; n >= 1; --n) {
            const std::string number = (n < 10 ? "B0" : "B") + std::to_string(n);
            blanks.push_back({ { "BOE", number }, { "ORG", "O" + number } });
        }
        blanks.push_back({ { "ORG", "U1" } });
        catalogue.addKeyBlanks(blanks);
    }
    void search(const char* text)
    {
        // The search box is opened with Command1 only when closed, and typing must start with the
        // box focused.
        if (!window->SearchBoxOpen())
            click("Command1");
        ASSERT_TRUE(control<QLineEdit>("Text1")->hasFocus());
        type(text);
        key(Qt::Key_Return);
    }
};

TEST_F(KeyBlankSearchTest, EnterOpensTheBoxAndEnterInTheBoxSearches)
{
    open();
    key(Qt::Key_Return);
    EXPECT_TRUE(window->SearchBoxOpen());
    EXPECT_TRUE(control<QLineEdit>("Text1")->hasFocus());
    // Key preview is off while the search box is open, and Enter there searches.
    EXPECT_FALSE(window->KeyPreview());
    type("b05");
    key(Qt::Key_Return);
    EXPECT_FALSE(window->SearchBoxOpen());
    EXPECT_FALSE(control<QLineEdit>("Text1")->isVisible());
    EXPECT_TRUE(window->KeyPreview());
    EXPECT_EQ(rows("List1").front(), "B05");
    EXPECT_EQ(highlight(), 0);
    // The box keeps the number as found, upper-cased, after closing.
    EXPECT_EQ(control<QLineEdit>("Text1")->text(), "B05");
    EXPECT_EQ(dialogs.pointers.back(), MousePointer::Arrow);
    EXPECT_EQ(dialogs.beeps, 0);
}

TEST_F(KeyBlankSearchTest, PlainSearchPositionsWhereTheNumberWouldStand)
{
    open();
    clickRow("List1", 6);
    search("B055");
    // B055 does not exist; it would stand between B05 and B06, so the page starts at B06 with the
    // first row highlighted.
    EXPECT_EQ(rows("List1").front(), "B06");
    EXPECT_EQ(highlight(), 0);

    const auto page = rows("List1");
    search("ZZZ"); // after every number
    // A number after every existing one only beeps: the page stays, and the box closes.
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(rows("List1"), page);
    EXPECT_FALSE(window->SearchBoxOpen());
    click("Command11"); // the cursor is still on the page start
    EXPECT_EQ(rows("List1").front(), "B07");

    control<QLineEdit>("Text1")->clear();
    search("   "); // an empty search only closes the box
    EXPECT_FALSE(window->SearchBoxOpen());
    EXPECT_EQ(rows("List1").front(), "B07");
    // The empty search adds no beep; the count is still the one from ZZZ.
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(KeyBlankSearchTest, GeneralSearchVisitsTheSuppliersThatHaveTheNumberAndReturns)
{
    // Q77 is under ILC and SIL in one blank. ILC Q770 and KES Q7 do not match Q77 exactly.
    catalogue.addKeyBlanks(
        { { { "ILC", "Q77" }, { "SIL", "Q77" }, { "BOE", "B50" } }, { { "ILC", "Q770" }, { "KES", "Q7" } } });
    open();
    click("Command12");
    clickRow("List1", 1);
    // The page and selected row at the moment F2 is pressed are what the general search returns to
    // when it ends.
    const auto before = rows("List1");

    key(Qt::Key_F2);
    EXPECT_TRUE(window->GeneralSearchOn());
    EXPECT_TRUE(item("mm_Suche")->isChecked());
    EXPECT_TRUE(item("mm_Weitersuchen")->isEnabled());
    // While the general search is on, the master supplier is 0 and the search box takes the focus.
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 0);
    EXPECT_TRUE(control<QLineEdit>("Text1")->hasFocus());
    type("q77");
    key(Qt::Key_Return);
    // The first supplier with Q77 is ILC, number 3; F3 then moves on to SIL, number 9.
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 3);
    EXPECT_EQ(text("Label1"), "Ilco :");
    EXPECT_EQ(rows("List1").front(), "Q77");
    EXPECT_EQ(highlight(), 0);
    EXPECT_FALSE(window->SearchBoxOpen());

    key(Qt::Key_F3);
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 9);
    EXPECT_EQ(text("Label1"), "Silca :");
    EXPECT_EQ(rows("List1").front(), "Q77");
    EXPECT_EQ(dialogs.beeps, 0);

    key(Qt::Key_F3); // no further supplier: back where F2 was pressed
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_FALSE(window->GeneralSearchOn());
    EXPECT_FALSE(item("mm_Weitersuchen")->isEnabled());
    // When no supplier is left, F3 beeps once, ends the general search and disables its menu item.
    // It restores master 1, its label and the exact page from before F2.
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 1);
    EXPECT_EQ(text("Label1"), "B\xF6rkey :");
    EXPECT_EQ(rows("List1"), before);
    EXPECT_FALSE(window->SearchBoxOpen());
}

TEST_F(KeyBlankSearchTest, GeneralSearchForAMissingNumberEndsAtOnce)
{
    open();
    click("Command12");
    const auto before = rows("List1");
    key(Qt::Key_F2);
    type("nope");
    key(Qt::Key_Return);
    // A number no supplier has ends the general search at the first Enter with one beep, restoring
    // master 1 and the page.
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_FALSE(window->GeneralSearchOn());
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 1);
    EXPECT_EQ(rows("List1"), before);

    key(Qt::Key_F2); // on and off again: the master comes back without a seek
    key(Qt::Key_F2);
    EXPECT_FALSE(window->GeneralSearchOn());
    EXPECT_EQ(catalogue.state().Settings.MasterSupplier(), 1);
    EXPECT_EQ(text("Label1"), "B\xF6rkey :");
    EXPECT_FALSE(window->SearchBoxOpen());
}

TEST_F(KeyBlankSearchTest, TheMaintenanceCodeRevealsTheHiddenFileItems)
{
    struct Case {
        std::string code;
        const char* typed;
        bool unlocks;
    };
    // Blanks around the typed code are ignored, so "  12.34 " unlocks; a code differing by one
    // digit does not.
    for (const Case& c : { Case { "12.34", "12.34", true }, Case { "12.34", "  12.34 ", true },
             Case { "12.34", "12.35", false }, Case { "", "", false } }) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        catalogue.state().MaintenanceCode = c.code;
        open();
        click("Command1");
        type(c.typed);
        // Moving the focus out of the search box is what checks the typed code.
        leaveNoteBox(); // the focus leaves the search box
        // All three hidden file items become visible together, or none of them do.
        for (const char* name : { "mm_datei_löschen", "mm_datei_import", "mm_datei_bildimport" })
            EXPECT_EQ(item(name)->isVisible(), c.unlocks) << name;
        // The code recognised leaves the box empty, so it is not left readable.
        EXPECT_EQ(FromQString(control<QLineEdit>("Text1")->text()), c.unlocks ? "" : TrimBlanks(c.typed));
        window->close();
    }
    open(); // every window starts locked
    EXPECT_FALSE(item("mm_datei_import")->isVisible());
}

} // namespace
} // namespace quintar::test
