// Another program holds NOTIZ.MDB while the user leaves the note box: the
// save gives up after the store's bounded wait with "Datenbank gesperrt !",
// the typed text stays in the box, the stored note is untouched, and once
// the other program lets go the next leave stores the text.

#include "catalogue/blank_details.h"
#include "keyblank/keyblank_window_support.h"
#include "support/store_lock.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quintar::test {
namespace {

// The key-blank window fixture, with the note box itself at hand.
class NotesLockTest : public KeyBlankWindowTest {
protected:
    QPlainTextEdit* noteEdit() const { return control<QPlainTextEdit>("Text2"); }
};

TEST_F(NotesLockTest, ALockHeldByAnotherProgramKeepsTheTextAndTheStoredNote)
{
    const std::string key = NoteKey("BOE", "B1");
    const struct {
        const char* what;
        std::optional<std::string> stored; // before the edit
        const char* typed; // replaces the box's text; "" empties it
    } cases[] = {
        { "new note", std::nullopt, "Vorsicht" },
        { "changed note", "alt", "neu" },
        { "emptied box", "alt", "" },
    };
    catalogue.addKeyBlank({ { "BOE", "B1" } });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store::Table& notes = catalogue.state().NotesTable();
        for (notes.MoveFirst(); !notes.EOF(); notes.MoveNext())
            notes.Delete();
        if (c.stored)
            catalogue.addNote(key, c.stored);
        open();
        ASSERT_EQ(noteEdit()->toPlainText().toStdString(), c.stored.value_or(""));

        StoreLockHolder other(catalogue.dir().file("NOTIZ.MDB"));
        ASSERT_TRUE(other.locked());
        dialogs.clear();
        focusNoteBox();
        noteEdit()->selectAll();
        if (*c.typed)
            QTest::keyClicks(noteEdit(), QString::fromUtf8(c.typed));
        else
            QTest::keyClick(noteEdit(), Qt::Key_Delete);
        leaveNoteBox();

        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Datenbank gesperrt !");
        EXPECT_EQ(dialogs.boxes[0].title, "Quintar II");
        EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
        EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(noteEdit()->toPlainText().toStdString(), c.typed);

        other.release();
        EXPECT_EQ(catalogue.note(key), c.stored);

        // Free again: the same edit goes through on the next leave.
        dialogs.clear();
        focusNoteBox();
        leaveNoteBox();
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(catalogue.note(key), *c.typed ? std::optional<std::string>(c.typed) : std::nullopt);
        window->hide();
        window.reset();
    }
}

} // namespace
} // namespace quintar::test
