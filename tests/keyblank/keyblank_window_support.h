/*
 * Test fixture that builds a KeyBlankWindow on the fixture catalogue's state, loads it, shows it
 * and waits until it is active, with a QAbstractItemModelTester on List1's model that stops the
 * test on any model rule broken. Helpers find children by object name, read list rows as
 * Windows-1252 texts, and send clicks to buttons or to the centre of a list row and keys to
 * whichever widget has the focus. highlight() ties the three lists together: List1, List5 and
 * List6 must select the same row, and List6 must mark exactly that row. open() must run before any
 * helper, since each one reads through window.
 */
#pragma once

// Opens the real KeyBlankWindow offscreen on a CatalogueFixture and drives it
// as a user would: mouse clicks on list rows, keys to the focused control.

#include "support/catalogue_fixture.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quintar::test {

class KeyBlankWindowTest : public ::testing::Test {
protected:
    // The tester goes before the window that owns the model it watches, and the window is hidden
    // before it is destroyed.
    ~KeyBlankWindowTest() override
    {
        modelTester.reset();
        if (window)
            window->hide();
        window.reset();
    }

    void open()
    {
        // Calling open() again replaces and destroys any earlier window.
        window = std::make_unique<KeyBlankWindow>(catalogue.state());
        window->Load();
        // Attached after Load, the tester checks the loaded model and every later change, such as
        // paging.
        modelTester = std::make_unique<QAbstractItemModelTester>(
            list("List1")->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        window->show();
        window->activateWindow();
        // Keys go to the focus widget, so the window must be active first; the ASSERT only leaves
        // open(), so the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T = QWidget> T* control(const char* name) const
    {
        // findChild searches all descendants; a missing name records a failure and returns null.
        auto* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QListView* list(const char* name) const { return control<QListView>(name); }
    QAction* item(const char* name) const { return control<QAction>(name); }

    // The entries of a list, as Windows-1252 texts.
    std::vector<std::string> rows(const char* name) const { return ListRows(list(name)); }
    // The selected row of a list, -1 when none.
    int selected(const char* name) const { return SelectedRow(list(name)); }
    // The row marked "<<" in List6, -1 when none; fails on two marks.
    int marked() const
    {
        // Any entry other than "<<" must be two spaces, and a second "<<" fails.
        int row = -1;
        const auto markers = rows("List6");
        for (int i = 0; i < static_cast<int>(markers.size()); ++i) {
            if (markers[static_cast<std::size_t>(i)] == "<<") {
                EXPECT_EQ(row, -1) << "two markers";
                row = i;
            } else {
                EXPECT_EQ(markers[static_cast<std::size_t>(i)], "  ");
            }
        }
        return row;
    }
    // The row highlighted in all three lists and marked; fails when they disagree.
    int highlight() const
    {
        const int row = selected("List1");
        EXPECT_EQ(selected("List5"), row);
        EXPECT_EQ(selected("List6"), row);
        EXPECT_EQ(marked(), row);
        return row;
    }
    std::string text(const char* name) const
    {
        // Labels are tried first, then buttons.
        if (auto* label = window->findChild<QLabel*>(QString::fromUtf8(name)))
            return FromQString(label->text());
        return FromQString(control<QPushButton>(name)->text());
    }
    // toStdString gives UTF-8, unlike rows(), which gives Windows-1252.
    std::string noteBox() const { return control<QPlainTextEdit>("Text2")->toPlainText().toStdString(); }

    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    void clickRow(const char* name, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QListView* l = list(name);
        QTest::mouseClick(l->viewport(), button, {}, RowRect(l, row).center());
    }
    // A key to whatever control has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes where a user's keystroke would, so the window's own key handling and focus
        // rules apply.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k, modifiers);
    }
    void type(const char* text)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, QString::fromUtf8(text));
    }
    void focusNoteBox()
    {
        QTest::mouseClick(control<QPlainTextEdit>("Text2")->viewport(), Qt::LeftButton);
        ASSERT_TRUE(control<QPlainTextEdit>("Text2")->hasFocus());
    }
    void leaveNoteBox()
    {
        // Moving the focus to List1 is what makes the note box lose it.
        list("List1")->setFocus();
        ASSERT_FALSE(control<QPlainTextEdit>("Text2")->hasFocus());
    }

    // Declared before the window, so it outlives it.
    ScriptedDialogs dialogs;
    CatalogueFixture catalogue;
    std::unique_ptr<KeyBlankWindow> window;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
};

} // namespace quintar::test
