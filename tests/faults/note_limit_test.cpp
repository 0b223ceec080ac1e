// A note box holds at most 32,000 characters. Typing, a paste or a drop that
// would go beyond is refused whole with a message, in the window's language,
// saying how many characters would not fit; the box and the stored note stay
// as they were.

#include "keyblank/keyblank_window_support.h"
#include "windows/note_box.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quintar::test {
namespace {

class NoteLimitTest : public KeyBlankWindowTest {
protected:
    void SetUp() override
    {
        catalogue.addKeyBlank({ { "BOE", "B1" } });
        catalogue.addNote("\x03"
                          "BOEB1",
            std::string(31990, 'n'));
        open();
        focusNoteBox();
        box()->moveCursor(QTextCursor::End);
    }
    QPlainTextEdit* box() const { return control<QPlainTextEdit>("Text2"); }
    void paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        key(Qt::Key_V, Qt::ControlModifier);
    }
};

TEST_F(NoteLimitTest, APasteBeyondTheLimitIsRefusedWholeWithHowMuchWouldNotFit)
{
    paste(QString(20, QLatin1Char('p'))); // 10 too many
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, NoteTooLongText(2, 10));
    EXPECT_EQ(dialogs.boxes[0].text,
        "Eine Notiz fasst h\xF6"
        "chstens 32.000 Zeichen: 10 Zeichen passen nicht mehr "
        "hinein. Es wurde nichts eingef\xFCgt.");
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(noteBox(), std::string(31990, 'n'));
    leaveNoteBox();
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        std::string(31990, 'n'));

    // What fits goes in, up to the last character; one more is refused.
    focusNoteBox();
    box()->moveCursor(QTextCursor::End);
    paste(QString(10, QLatin1Char('p')));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    type("x");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, NoteTooLongText(2, 1));
    catalogue.state().Settings.SetLanguage(1); // the window's language of the moment
    key(Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[2].text,
        "A note holds at most 32,000 characters: 1 character does not fit. Nothing was inserted.");
    leaveNoteBox();
    EXPECT_EQ(catalogue.note("\x03"
                             "BOEB1"),
        std::string(31990, 'n') + std::string(10, 'p'));
}

TEST_F(NoteLimitTest, APasteOverASelectionCountsWhatItReplaces)
{
    box()->selectAll();
    paste(QString(32000, QLatin1Char('r')));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(noteBox(), std::string(32000, 'r'));
    key(Qt::Key_Backspace); // deleting is always allowed
    EXPECT_EQ(noteBox().size(), 31999u);
}

} // namespace
} // namespace quintar::test
