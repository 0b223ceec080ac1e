/*
 * Drives QtDialogService against real Qt dialogs. Each service call blocks in a modal dialog, so
 * the test first queues a zero-delay timer; its callback runs inside that dialog's event loop,
 * reads what the active modal widget shows and closes it by a button, Esc, reject or done. The
 * tests also check the hourglass cursor, the Hourglass guard against scripted dialogs, and that
 * after RequestStop every dialog gives its cancelling answer until ClearStopRequest.
 */
#include "platform/qt_dialog_service.h"
#include "platform/stop_request.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace quintar {
namespace {

// What the answered box showed, copied out before the box closes.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // NoButton when the box had no default button.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::CursorShape cursor = Qt::BlankCursor; // the override cursor while the box is up
};

// Answers the next box by pressing `press` (NoButton: Esc) and records what it showed.
void answerNextBox(SeenBox& seen, QMessageBox::StandardButton press)
{
    // The callback holds a reference to seen, so the caller's SeenBox must live until the service
    // call returns. It runs once the box's modal loop handles timers, and an ASSERT inside it only
    // leaves the lambda.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // defaultButton gives the push button, and standardButton turns it back into the enum the
        // cases compare with.
        seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen.cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
        if (press == QMessageBox::NoButton) {
            // Esc closes the box with its escape answer: No for Yes/No and Cancel for
            // Yes/No/Cancel, as the cases below expect.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        } else {
            box->button(press)->click();
        }
    });
}

TEST(QtDialogServiceTest, MessageBoxesShowTitleIconButtonsAndDefault)
{
    // Each case holds the request (text, title, icon, buttons, default answer), then what the box
    // must show and the button to press. Exclamation shows as Warning and Stop as Critical, and
    // the request's default answer becomes the default button.
    const struct {
        MessageBoxRequest request;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton press;
        MessageAnswer answer;
    } cases[] = {
        { { "Konnte Datei *NOTIZ.MDB* nicht anlegen!", "Quintar II", MessageIcon::Information, MessageButtons::Ok,
              MessageAnswer::Ok },
            QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::Ok },
        { { "L\xF6schen?", "Quintar II", MessageIcon::Question, MessageButtons::YesNo, MessageAnswer::No },
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes,
            MessageAnswer::Yes },
        { { "Weiter?", "Quintar II", MessageIcon::Exclamation, MessageButtons::YesNo, MessageAnswer::Yes },
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::NoButton,
            MessageAnswer::No },
        { { "Fehler", "Quintar II", MessageIcon::Stop, MessageButtons::OkCancel, MessageAnswer::Cancel },
            QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Ok,
            MessageAnswer::Ok },
        { { "Speichern?", "Quintar II", MessageIcon::None, MessageButtons::YesNoCancel, MessageAnswer::Yes },
            QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
            QMessageBox::NoButton, MessageAnswer::Cancel },
    };
    QtDialogService service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.text);
        SeenBox seen;
        answerNextBox(seen, c.press);
        // The answer follows the pressed button, not the default: in the second case No is the
        // default, Yes is pressed, and Yes comes back.
        EXPECT_EQ(service.messageBox(c.request), c.answer);
        EXPECT_EQ(seen.title, "Quintar II");
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
    }

    SeenBox seen;
    answerNextBox(seen, QMessageBox::Ok);
    // message takes its text as bytes, and the box must show it converted, as the next check
    // compares.
    service.message("L\xF6schen", MessageIcon::Information);
    EXPECT_EQ(seen.text, QString::fromUtf8("Löschen")); // Windows-1252 text
}

TEST(QtDialogServiceTest, HourglassIsTheOverrideCursorAndBoxesShowTheArrow)
{
    QtDialogService service;
    // The hourglass is a Qt override cursor with the wait shape.
    service.setMousePointer(MousePointer::Hourglass);
    service.setMousePointer(MousePointer::Hourglass); // set twice, undone by one arrow
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    SeenBox seen;
    answerNextBox(seen, QMessageBox::Ok);
    // While the box is up it shows the arrow, and the wait cursor comes back after it closes.
    service.message("x");
    EXPECT_EQ(seen.cursor, Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Arrow and Default both leave no override cursor, even after two hourglass calls.
    service.setMousePointer(MousePointer::Arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    service.setMousePointer(MousePointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtDialogServiceTest, TheFileFilterMatchesItsExtensionInAnyCase)
{
    // A native dialog takes the filter's patterns as they are and, on Linux,
    // matches them with regard to case; so the patterns themselves must take
    // every spelling of the extension.
    QStringList filters;
    QString shown;
    // Captures by reference, so filters and shown are read after openFile returns; reject makes
    // openFile give no file.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        if (auto* list = dialog->findChild<QComboBox*>("fileTypeCombo"))
            shown = list->currentText();
        dialog->reject();
    });
    test::TempDir dir;
    QtDialogService service;
    // The request is the title, a list of label and pattern pairs, the default extension and the
    // starting folder.
    EXPECT_EQ(service.openFile({ "Import Datei", { { "dBase (*.DBF)", "*.DBF" } }, "DBF", dir.path().string() }),
        std::nullopt);

    ASSERT_EQ(filters.size(), 1);
    const QString filter = filters[0];
    const qsizetype open = filter.lastIndexOf('(');
    // Takes the text between the last '(' and the final character: for 'x (*.a *.b)' that is '*.a
    // *.b', which is then split at blanks.
    const QStringList patterns = filter.mid(open + 1, filter.size() - open - 2).split(' ', Qt::SkipEmptyParts);
    const auto matched = [&](const QString& name) {
        for (const QString& pattern : patterns)
            if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : { "PREISE.DBF", "preise.dbf", "Preise.Dbf", "preise.dBf" })
        EXPECT_TRUE(matched(name)) << name << " with " << filter.toStdString();
    // The patterns must match the whole name, so another extension or a trailing .bak must fail.
    for (const char* name : { "Preise.txt", "Preise.DBF.bak" })
        EXPECT_FALSE(matched(name)) << name << " with " << filter.toStdString();
    // The label the user sees keeps the spelling given in the request.
    EXPECT_EQ(shown.toStdString(), "dBase (*.DBF)");
}

} // namespace
TEST(HourglassTest, OutermostSetsAndRestoresOnEveryWayOut)
{
    test::ScriptedDialogs dialogs;
    {
        // Only the outermost guard changes the pointer: it sets the hourglass on entry and, given
        // no argument, restores the arrow on exit.
        Hourglass outer;
        {
            Hourglass drawing(MousePointer::Default); // inside: leaves the pointer to the outer one
        }
        EXPECT_EQ(dialogs.pointers, std::vector { MousePointer::Hourglass });
    }
    EXPECT_EQ(dialogs.pointers, (std::vector { MousePointer::Hourglass, MousePointer::Arrow }));

    // Starts the record of pointers afresh.
    dialogs.clear();
    // Leaving by an exception restores just as a normal exit does; the argument is the pointer put
    // back, so Default follows Hourglass.
    EXPECT_THROW(
        {
            Hourglass failing(MousePointer::Default);
            throw std::runtime_error("failure");
        },
        std::runtime_error);
    EXPECT_EQ(dialogs.pointers, (std::vector { MousePointer::Hourglass, MousePointer::Default }));
}

TEST(QtDialogServiceTest, WhileTheProgramIsEndingNoDialogStartsAnything)
{
    QtDialogService service;
    // RequestStop is not tied to this service, and each stop is cleared with ClearStopRequest
    // before later calls expect real dialogs.
    RequestStop();
    // Nothing is shown: a box that came up would block this test.
    EXPECT_EQ(service.messageBox({ "?", "Meldung", MessageIcon::Question, MessageButtons::YesNo, MessageAnswer::Yes }),
        MessageAnswer::No);
    // While stopping, each box gives the cancelling answer of its button set, No for Yes/No and
    // Cancel for Ok/Cancel, whatever the default answer says.
    EXPECT_EQ(
        service.messageBox({ "?", "Meldung", MessageIcon::Question, MessageButtons::OkCancel, MessageAnswer::Ok }),
        MessageAnswer::Cancel);
    EXPECT_EQ(service.openFile({ "Import Datei", { { "dBase (*.DBF)", "*.DBF" } }, "DBF", "/" }), std::nullopt);
    ClearStopRequest();

    // A dialog open when the stop comes counts as cancelled, whatever it was closed with.
    test::TempDir dir;
    std::ofstream(dir.file("A.DBF")) << "x";
    const std::string chosen = dir.file("A.DBF");
    // The path is captured by value. The stop comes while the dialog is open, then the dialog is
    // accepted with a real selection, and openFile must still give nothing.
    QTimer::singleShot(0, [chosen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen));
        RequestStop();
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted); // no check of the selection
    });
    EXPECT_EQ(service.openFile({ "Import Datei", { { "dBase (*.DBF)", "*.DBF" } }, "DBF", dir.path().string() }),
        std::nullopt);
    ClearStopRequest();
}

} // namespace quintar
