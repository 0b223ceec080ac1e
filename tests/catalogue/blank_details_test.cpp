/*
 * Tests the catalogue's blank helpers: picture names and lookup, note keys and the note store, the
 * NoteEdit save against changes another connection made, note joining within the box limit, the
 * supplier search, and the key-blank menu captions. Most tests build a fresh CatalogueFixture
 * holding their own blanks, pictures and notes, and read the results back through it. OnlyBlank
 * puts the key-blank table on its first row, the one blank those tests add. Several tests check a
 * sequence of calls on one store, so their steps depend on what the earlier ones left.
 */
#include "catalogue/blank_details.h"
#include "keyblank/keyblank_captions.h"
#include "keyblank/keyblank_page.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "text/scramble.h"

#include <gtest/gtest.h>

namespace quintar {
namespace {

using test::CatalogueFixture;

// The current row of KeyBlankTable: the only blank of the catalogue.
store::Table& OnlyBlank(CatalogueFixture& catalogue)
{
    store::Table& table = catalogue.state().KeyBlankTable();
    // The key-blank functions read the table's current row, so it must be moved onto the blank
    // first.
    table.MoveFirst();
    return table;
}

TEST(PictureNameTest, VariantsOfOneBlankShareTheirPicture)
{
    // Variant suffixes are stripped: "HU66P2" and "HU66P" share the picture of "HU66". An
    // all-blank name unscrambles to an empty name.
    EXPECT_EQ(PictureNameOf(ScrambleText("HU66P2")), ScrambleText("HU66"));
    EXPECT_EQ(PictureNameOf(ScrambleText("HU66P")), PictureNameOf(ScrambleText("HU66")));
    EXPECT_EQ(UnscrambleText(PictureNameOf("  ")), "");
}

TEST(PictureLookupTest, FindsByStoredNameAndNeverInAnEmptyStore)
{
    CatalogueFixture catalogue;
    store::Table& pictures = catalogue.state().PictureTable();
    EXPECT_FALSE(FindStoredPicture(pictures, ScrambleText("HU66")));

    const std::string file = CatalogueFixture::SolidPictureFile(16, 2);
    catalogue.addPicture("HU66", file);
    catalogue.addPicture("YM63", CatalogueFixture::SolidPictureFile(8, 1));
    const auto found = FindStoredPicture(pictures, ScrambleText("HU66"));
    ASSERT_TRUE(found);
    // Apart from its first four bytes, the picture comes back as the file stored; those four bytes
    // read back as zeros.
    EXPECT_EQ(found->substr(4), file.substr(4));
    EXPECT_EQ(found->substr(0, 4), std::string(4, '\0'));
    // Lookup needs the whole name: "HU6" does not find "HU66".
    EXPECT_FALSE(FindStoredPicture(pictures, ScrambleText("HU6")));
    EXPECT_FALSE(FindStoredPicture(pictures, "  "));
}

TEST(NoteKeyTest, IsLengthCodeFieldCodeAndTrimmedNumber)
{
    // The key is the field code's length as one byte, then the code, then the trimmed number. "
    // 12AB " becomes "12AB" after \x03 and "BOE".
    EXPECT_EQ(NoteKey("BOE", " 12AB "),
        std::string("\x03"
                    "BOE12AB"));
    EXPECT_EQ(NoteKey("RR", "X1"),
        std::string("\x02"
                    "RRX1"));
    // A number that is only blanks gives no key at all.
    EXPECT_EQ(NoteKey("BOE", "   "), "");
}

TEST(NoteKeyTest, CandidatesFollowTheFieldOrderAndSkipOriginal)
{
    CatalogueFixture catalogue;
    // The ORG entry gets no key. The keys come back in CEA, RR, TAY order rather than the order
    // given, and "r13" is upper-cased to "R13".
    catalogue.addKeyBlank({ { "ORG", "O1" }, { "TAY", "T9" }, { "CEA", "C2" }, { "RR", "r13" } });
    const store::Table& blank = OnlyBlank(catalogue);
    EXPECT_EQ(CandidateNoteKeys(blank),
        (std::vector<std::string> { "\x03"
                                    "CEAC2",
            "\x02"
            "RRR13",
            "\x03"
            "TAYT9" }));
    EXPECT_EQ(FirstNoteKey(blank),
        "\x03"
        "CEAC2");
}

TEST(NoteKeyTest, OriginalOnlyBlankHasNoKey)
{
    CatalogueFixture catalogue;
    catalogue.addKeyBlank({ { "ORG", "O1" } });
    // A blank numbered only in ORG has no field to key a note by.
    EXPECT_EQ(FirstNoteKey(OnlyBlank(catalogue)), "");
}

TEST(NoteLookupTest, ShowsTheFirstFieldThatHasANonNullNote)
{
    CatalogueFixture catalogue;
    catalogue.addKeyBlank({ { "BOE", "B1" }, { "CEA", "C1" }, { "ILC", "I1" } });
    const store::Table& blank = OnlyBlank(catalogue);
    // No notes stored yet: nothing is found.
    EXPECT_FALSE(FindBlankNote(&catalogue.state().NotesTable(), blank)); // empty store

    // BOE comes first in the key order, but its null note is skipped.
    catalogue.addNote("\x03"
                      "BOEB1",
        std::nullopt); // a null note counts as none
    catalogue.addNote("\x03"
                      "ILCI1",
        "third");
    catalogue.addNote("\x03"
                      "CEAC1",
        "second");
    // ILC was added before CEA, yet CEA's note wins because it comes earlier in the key order.
    EXPECT_EQ(FindBlankNote(&catalogue.state().NotesTable(), blank), "second");
    // A null table finds nothing rather than failing.
    EXPECT_FALSE(FindBlankNote(nullptr, blank));
}

TEST(NoteSaveTest, AddsReplacesAndDeletes)
{
    CatalogueFixture catalogue;
    store::Table& notes = catalogue.state().NotesTable();
    const std::string key = "\x03"
                            "BOE12AB";
    struct Step {
        std::string text;
        NoteSaveResult result;
        std::optional<std::string> stored;
    };
    // The steps run in order against one store, each on the state the previous one left: blanks on
    // a missing note change nothing, blanks on an existing note delete it, and non-ASCII text and
    // a lone line break are stored byte for byte.
    const Step steps[] = {
        { "   ", NoteSaveResult::Unchanged, std::nullopt }, // spaces into an empty store
        { "Gr\xC3\xBC\xC3\x9F"
          "e \xE2\x82\xAC",
            NoteSaveResult::Stored,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC" },
        { "  two  ", NoteSaveResult::Replaced, "  two  " }, // kept exactly as typed
        { "  ", NoteSaveResult::Deleted, std::nullopt }, { "", NoteSaveResult::Unchanged, std::nullopt },
        { "\n", NoteSaveResult::Stored, "\n" }, // a line break is text
    };
    catalogue.addNote("\x03"
                      "CEAX",
        "other"); // the store is not empty from here on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(SaveBlankNote(notes, key, step.text).result, step.result);
        EXPECT_EQ(catalogue.note(key), step.stored);
    }
    // The other key's note is untouched by the steps.
    EXPECT_EQ(catalogue.note("\x03"
                             "CEAX"),
        "other");
    // An empty key is never saved, so the count stays 2: CEAX and the key holding "\n".
    EXPECT_EQ(SaveBlankNote(notes, "", "text").result, NoteSaveResult::Unchanged);
    EXPECT_EQ(catalogue.notes().size(), 2u);
}

TEST(NoteSaveTest, FirstNoteOfAnEmptyStoreIsAdded)
{
    CatalogueFixture catalogue;
    EXPECT_EQ(SaveBlankNote(catalogue.state().NotesTable(),
                  "\x02"
                  "DLX",
                  "n")
                  .result,
        NoteSaveResult::Stored);
    EXPECT_EQ(catalogue.note("\x02"
                             "DLX"),
        "n");
}

TEST(NoteSaveTest, StoreFailureIsReportedAsFailedNotThrown)
{
    CatalogueFixture catalogue;
    test::ScriptedDialogs dialogs;
    // The closed table makes the save fail; the result must report the failure instead of
    // throwing.
    catalogue.state().NotesTable().Close();
    const NoteSave save = SaveBlankNote(catalogue.state().NotesTable(),
        "\x03"
        "BOEX",
        "n");
    EXPECT_EQ(save.result, NoteSaveResult::Failed);
    // Not a lock error, so the message box shows the store's own error text.
    EXPECT_NE(save.errorKind, store::StoreErrorKind::Locked);
    ReportNoteSaveFailure(save);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, save.errorText) << "no lock: the store's own text";
    EXPECT_FALSE(save.errorText.empty());
    EXPECT_EQ(dialogs.boxes[0].title, "Quintar II");
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::Ok);
}

// What the note's save does when another program changed the stored note
// between the edit's beginning and its save (that program's own connection
// to NOTIZ.MDB). The questions and the windows: note_counters_test.
TEST(NoteEditTest, SavesOnlyWhatNoOtherProgramChangedMeanwhile)
{
    const std::string key = "\x03"
                            "BOEB1";
    const struct {
        const char* what;
        std::optional<std::string> before; // stored when the box took the focus
        std::optional<std::optional<std::string>> other; // what the other program stores meanwhile
        std::string typed; // the box's text at the save
        NoteEdit::State state;
        std::optional<std::string> stored; // afterwards
    } cases[] = {
        { "nobody else wrote", "alt", std::nullopt, "neu", NoteEdit::State::Stored, "neu" },
        { "the other changed it", "alt", std::optional<std::string>("anders"), "neu", NoteEdit::State::Conflict,
            "anders" },
        { "the other deleted it", "alt", std::optional<std::string>(), "neu", NoteEdit::State::Conflict, std::nullopt },
        { "the other added one", std::nullopt, std::optional<std::string>("anders"), "neu", NoteEdit::State::Conflict,
            "anders" },
        { "both wrote the same", "alt", std::optional<std::string>("neu"), "neu", NoteEdit::State::Stored, "neu" },
        { "nothing typed here", "alt", std::optional<std::string>("anders"), "alt", NoteEdit::State::Stored, "anders" },
        { "emptied, unchanged elsewhere", "alt", std::nullopt, "  ", NoteEdit::State::Stored, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueFixture catalogue;
        OpenStore& notes = catalogue.state().Notes;
        // In the "other added one" case a null note is stored first, and a null note counts as
        // none.
        catalogue.addNote(key, c.before);
        const NotesAccess access { notes.database.get(), notes.table.get() };
        NoteEdit edit;
        // Begin records the stored note; Save later compares the store against it.
        edit.Begin(access, key, c.before.value_or(""));

        // The outer optional says whether the other connection writes; an inner nullopt saves "",
        // which deletes the note.
        if (c.other) {
            auto other = store::Database::OpenDatabase(catalogue.dir().file("NOTIZ.MDB"));
            auto table = other->OpenTable("NOTIZ");
            SaveBlankNote(*table, key, c.other->value_or(""));
            table->Close();
            other->Close();
        }
        EXPECT_EQ(edit.Save(access, c.typed), c.state);
        EXPECT_EQ(catalogue.note(key), c.stored);
        // On a conflict, Other() holds the other program's note; nothing of ours is stored.
        if (c.state == NoteEdit::State::Conflict)
            EXPECT_EQ(edit.Other(), c.stored);
        else if (c.typed == c.before.value_or("")) // the box shows the other's note
            EXPECT_EQ(edit.Shown(), c.stored.value_or(""));
        else
            EXPECT_EQ(edit.Shown(), c.typed);
    }
}

TEST(NoteEditTest, KeepingBothStaysWithinTheLimit)
{
    // Four bytes in UTF-8 but two UTF-16 units, so the limit counts it as 2.
    const std::string smile = "\xF0\x9F\x98\x80"; // two UTF-16 units, as the box counts
    const struct {
        std::string mine;
        std::optional<std::string> other;
        std::string joined;
        bool cut;
    } cases[] = {
        { "mein", "sein", "mein\n\nsein", false },
        { "mein", std::nullopt, "mein", false },
        { "  ", "sein", "sein", false },
        { std::string(31996, 'x'), smile, std::string(31996, 'x') + "\n\n" + smile, false },
        { std::string(31997, 'x'), smile, std::string(31997, 'x') + "\n\n", true },
        { std::string(32000, 'x'), "sein", std::string(32000, 'x'), true },
    };
    for (const auto& c : cases) {
        bool cut = false;
        EXPECT_EQ(JoinNotes(c.mine, c.other, &cut), c.joined) << c.mine.substr(0, 8);
        EXPECT_EQ(cut, c.cut) << c.mine.substr(0, 8);
    }
}

TEST(GeneralSearchTest, FindsExactNumbersSupplierBySupplier)
{
    CatalogueFixture catalogue;
    // Three blanks, where only ILC's X5 and SIL's X5 match exactly; X50 and X55 must not.
    catalogue.addKeyBlanks({ { { "ILC", "X5" } }, { { "ILC", "X50" }, { "SIL", "X5" } }, { { "TAY", "X55" } } });
    store::Table& table = catalogue.state().KeyBlankTable();
    // The result is the field that matched, searched from the given start. The table is left on
    // that row under that field's index.
    EXPECT_EQ(FindInSuppliers(table, "X5", 0), 3);
    EXPECT_EQ(UnscrambleText(table.Text(3)), "X5");
    EXPECT_EQ(table.Index(), "ILC");
    // Starting at 4 skips the ILC match and finds the next one at 9; from 10, or from 20, nothing
    // matches.
    EXPECT_EQ(FindInSuppliers(table, "X5", 4), 9);
    EXPECT_EQ(FindInSuppliers(table, "X5", 10), std::nullopt);
    EXPECT_EQ(FindInSuppliers(table, "X5", 20), std::nullopt);
}

TEST(CaptionTest, UnknownLanguageEmptiesTheTables)
{
    MenuCaptions state;
    // Language 3 fills the tables; language 0 is unknown, returns false and empties every menu
    // text and language name.
    ASSERT_TRUE(FillKeyBlankMenuTexts(state, 3));
    EXPECT_EQ(state.MenuTexts[menuslot::Suppliers], "&Cle Brute");
    EXPECT_EQ(state.LanguageNames[2], "Alemand");
    EXPECT_FALSE(FillKeyBlankMenuTexts(state, 0));
    for (const auto& text : state.MenuTexts)
        EXPECT_EQ(text, "");
    for (const auto& text : state.LanguageNames)
        EXPECT_EQ(text, "");
}

} // namespace
} // namespace quintar
