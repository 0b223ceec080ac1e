/*
 * Supplies the behaviour both catalogue windows share. It covers the length-limited note box and
 * its over-length message, tracking a text box's edit through focus events, switching between a
 * profile picture and the logo, keeping a page's lists on one row, and the key-map dispatcher. It
 * also adds the supplier and language menu items and normalises search boxes, including the
 * maintenance-code check. The free functions keep no state of their own: the window holds the
 * TextBoxEdit, the shown picture name and the action arrays, and passes them back in on each call.
 */
#include "catalogue/catalogue_window.h"

#include "catalogue/blank_details.h"
#include "catalogue/page_list.h"
#include "look/look.h"
#include "picture/picture_area.h"
#include "picture/profile_picture.h"
#include "platform/dialog_service.h"
#include "shell/app_state.h"
#include "text/win1252.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace quintar {

namespace {
// Used both by the note box's length check and by the message, which shows it grouped.
constexpr int NoteLimit = 32000;
}

void KeepLanguageInRange(AppState& state)
{
    // Any value outside 1 to 5 becomes 2, the same fallback NoteTextsFor uses.
    if (state.Language < 1 || state.Language > 5)
        state.Language = 2;
}

std::string NoteTooLongText(int language, int excess)
{
    // Thousands grouped as each language writes them.
    const char separator = language == 1 ? ',' : language == 3 ? '\xA0' : '.';
    auto grouped = [separator](int n) {
        std::string digits = std::to_string(n), out;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // A separator goes before each digit that starts a group of three counted from the
            // right. For 32000 the digit string has size 5, and i = 2 gives (5 - 2) % 3 == 0, so
            // language 1 yields 32,000.
            if (i > 0 && (digits.size() - i) % 3 == 0)
                out += separator;
            out += digits[i];
        }
        return out;
    };
    const std::string limit = grouped(NoteLimit), over = grouped(excess);
    // Each branch picks the singular wording only for an excess of exactly 1. Any language other
    // than 1, 3, 4 and 5 gets the default branch's text.
    switch (language) {
    case 1:
        return "A note holds at most " + limit + " characters: " + over
               + (excess == 1 ? " character does" : " characters do") + " not fit. Nothing was inserted.";
    case 3:
        return "Une note contient au plus " + limit + " caract\xE8res : " + over + " caract\xE8re"
               + (excess == 1 ? " ne tient" : "s ne tiennent") + " pas. Rien n'a \xE9t\xE9 ins\xE9r\xE9.";
    case 4:
        return "Una nota contiene al massimo " + limit + " caratteri: " + over
               + (excess == 1 ? " carattere non ci sta" : " caratteri non ci stanno") + ". Non \xE8 stato inserito nulla.";
    case 5:
        return "Una nota admite como m\xE1ximo " + limit + " caracteres: " + over
               + (excess == 1 ? " car\xE1" "cter no cabe" : " caracteres no caben") + ". No se ha insertado nada.";
    default:
        return "Eine Notiz fasst h\xF6" "chstens " + limit + " Zeichen: " + over
               + (excess == 1 ? " Zeichen passt" : " Zeichen passen") + " nicht mehr hinein. Es wurde nichts eingef\xFCgt.";
    }
}

namespace {

// Refuses, whole and with a message, any typing, paste or drop that would
// make the note longer than NoteLimit; what is already in the box stays.
class LimitedNoteEdit final : public QPlainTextEdit {
public:
    // Keeps a reference rather than a copy, so each refusal uses the language current at that
    // moment. The state must outlive the box.
    LimitedNoteEdit(QWidget* parent, const AppState& state) : QPlainTextEdit(parent), state_(state) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QString typed = event->text();
        // Return and Enter are counted as the single newline character they insert.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        // Only printable text or a newline is measured. Navigation, Backspace, Delete and anything
        // with Ctrl or Alt held pass unchecked. Ctrl+V still ends in insertFromMimeData, which
        // checks the paste.
        const bool printable = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QStringLiteral("\n"));
        if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !Fits(typed.size()))
            return;
        QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // A paste or drop without text is not measured and goes straight to the base class.
        if (source && source->hasText() && !Fits(source->text().size()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Only the committed string is measured; preedit text shown while composing is not
        // counted.
        if (!event->commitString().isEmpty() && !Fits(event->commitString().size())) {
            event->ignore();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

private:
    // True when `inserted` characters fit in place of the selection; says
    // how many would not when they do not.
    bool Fits(qsizetype inserted)
    {
        const QTextCursor cursor = textCursor();
        // characterCount includes the final paragraph separator, so an empty box gives a length of
        // 0.
        const qsizetype length = document()->characterCount() - 1; // without the final paragraph mark
        // A replaced selection frees its characters first. With 31995 characters, 10 selected and
        // 20 inserted, after is 32005.
        const qsizetype after = length - (cursor.selectionEnd() - cursor.selectionStart()) + inserted;
        // The second test lets through an edit that does not lengthen the note, even when the box
        // already holds more than NoteLimit.
        if (after <= NoteLimit || after <= length)
            return true;
        // The excess is counted from the larger of the current length and the limit. In the
        // example above, 32005 - 32000 gives 5. With 32010 characters and an edit reaching 32015,
        // it also gives 5.
        const auto excess = static_cast<int>(after - std::max<qsizetype>(length, NoteLimit));
        // The message is shown here, before false is returned, so every caller only has to drop
        // the input.
        Dialogs().message(NoteTooLongText(state_.Language, excess), MessageIcon::Exclamation);
        return false;
    }

    const AppState& state_;
};

} // namespace

QPlainTextEdit* NoteBox(QWidget* parent, const char* name, const QRect& geometry, const AppState& state)
{
    auto* box = new LimitedNoteEdit(parent, state);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(geometry);
    box->setFont(SansFont(8.25, false));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

namespace {
// Focus changes that are no enter or leave of the user's: a menu or pop-up,
// the menu bar's Alt, another program's window.
bool Passing(const QEvent& event)
{
    // Called only after the type has been checked as FocusIn or FocusOut, whose class is
    // QFocusEvent; the static_cast relies on that.
    const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason
           || reason == Qt::MenuBarFocusReason;
}
} // namespace

bool TextBoxEdit::Entered(const QEvent& event)
{
    // A FocusIn while an edit is already open returns false, so focus coming back from a menu or
    // another program does not begin a second edit.
    if (event.type() != QEvent::FocusIn || open_)
        return false;
    open_ = true;
    return true;
}

bool TextBoxEdit::Left(const QEvent& event)
{
    // A passing focus loss leaves open_ set, so the same edit continues when the focus returns.
    if (event.type() != QEvent::FocusOut || !open_ || Passing(event))
        return false;
    open_ = false;
    return true;
}

bool TextBoxEdit::End()
{
    // Returns the old state so the caller finishes only an edit that was open; a second call
    // returns false.
    const bool was = open_;
    open_ = false;
    return was;
}

void ShowProfile(PictureArea& area, QLabel& logo, std::string& shownName, const std::optional<std::string>& picture,
                 const std::string& name)
{
    // A picture is drawn only when another name is shown. Without one, the logo replaces the
    // picture once, and recording LogoPictureName makes later calls without a picture do nothing.
    if (picture) {
        if (shownName != name) {
            logo.hide();
            Hourglass hourglass(MousePointer::Default);
            DrawProfilePicture(area, *picture);
            shownName = name;
        }
    } else if (shownName != LogoPictureName) {
        area.clear();
        logo.show();
        // raise puts the logo above its siblings, the picture area included.
        logo.raise();
        shownName = LogoPictureName;
    }
}

void SelectRowInLists(const std::vector<PageList*>& lists, PageList& marker, int row)
{
    for (PageList* list : lists) {
        // A list with fewer rows than `row`, or any list when row is -1, loses its selection and
        // current item rather than keeping an old row. NoUpdate keeps the just-cleared selection
        // empty.
        if (row >= 0 && row < list->count()) {
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        } else {
            list->clearSelection();
            list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        }
    }
    marker.MarkRow(row);
}

int SelectedRowIn(const PageList& list, int rows)
{
    // Only the first `rows` items are searched, and the first selected one wins.
    for (int i = 0; i < rows; ++i)
        if (const auto* item = list.item(i); item && item->isSelected())
            return i;
    return -1;
}

bool DispatchKey(const KeyMap& map, const QKeyEvent& event, const QWidget& window)
{
    const int key = event.key();
    // Returning false lets these keys through to the menus and to focus moves.
    if (key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    if (event.modifiers() & Qt::ControlModifier) {
        // A Ctrl key matching an enabled action's shortcut anywhere under the window is left to
        // that action. A disabled action does not hold the key back.
        const QKeySequence pressed(event.keyCombination());
        for (const QAction* item : window.findChildren<QAction*>())
            if (item->isEnabled() && item->shortcut() == pressed)
                return false; // the menu item's shortcut acts
    }
    // With Shift, Ctrl or Alt held, modifiedAction runs when the binding has one; otherwise the
    // plain action runs.
    const bool modified = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    for (const KeyBinding& binding : map) {
        if (binding.key != key)
            continue;
        if (modified && binding.modifiedAction)
            binding.modifiedAction();
        else
            binding.action();
        // Only the first binding for a key runs.
        break;
    }
    // True even when no binding matched, so every key that gets this far is consumed and never
    // reaches the control.
    return true;
}

void InstallKeyPreview(QWidget& window)
{
    window.installEventFilter(&window);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QMenu*>(child) || qobject_cast<QMenuBar*>(child))
            continue;
        // Only a control that can hold the focus receives keys.
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(&window);
    }
}

void CatalogueWindowActivated(QWidget& window)
{
    if (QWidget* start = window.parentWidget())
        start->window()->hide();
}

void ShowNoteInBox(QPlainTextEdit* box, const std::optional<std::string>& note)
{
    const QString text = note ? QString::fromStdString(*note) : QString();
    if (box->toPlainText() != text)
        box->setPlainText(text);
}

std::array<QAction*, SupplierCount> AddSupplierItems(QMenu& menu, int first, const std::function<void(int)>& chosen)
{
    // Value-initialised, so the entries before `first` stay null and callers must check them.
    std::array<QAction*, SupplierCount> items{};
    for (int s = first; s < SupplierCount; ++s) {
        const SupplierMenuItem& item = SupplierMenuItems()[static_cast<std::size_t>(s)];
        QAction* action = menu.addAction(ToQString(item.caption));
        action->setObjectName(ToQString(item.objectName)); // Windows-1252, like the caption
        // The lambda copies chosen and s, so each action reports its own supplier. Using the menu
        // as context drops the connection when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, &menu, [chosen, s] { chosen(s); });
        items[static_cast<std::size_t>(s)] = action;
    }
    return items;
}

std::array<QAction*, 5> AddLanguageItems(QMenu& menu, const std::function<void(int)>& chosen)
{
    std::array<QAction*, 5> items{};
    // Language numbers run from 1, while the table and the returned array start at 0.
    for (int language = 1; language <= 5; ++language) {
        const LanguageMenuItem& item = LanguageMenuItems()[static_cast<std::size_t>(language - 1)];
        QAction* action = menu.addAction(ToQString(item.caption));
        action->setObjectName(QString::fromUtf8(item.objectName));
        QObject::connect(action, &QAction::triggered, &menu, [chosen, language] { chosen(language); });
        items[static_cast<std::size_t>(language - 1)] = action;
    }
    return items;
}

void SetLanguageCaptions(const std::array<QAction*, 5>& items, const MenuCaptions& captions)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setText(ToQString(captions.LanguageNames[i + 1]));
}

std::string NormaliseSearchBox(QLineEdit& box)
{
    // Trims first, then upper-cases by Windows-1252 rules, so the result is in the same encoding
    // as the other stored texts.
    std::string text = UpperCase1252(TrimBlanks(FromQString(box.text())));
    // Writes the text back even when it is unchanged, so the box shows exactly what is returned.
    box.setText(ToQString(text));
    return text;
}

bool UnlocksMaintenance(const std::string& text, const std::string& maintenanceCode)
{
    // An empty code never unlocks, even though an empty box normalises to empty text.
    return !maintenanceCode.empty() && text == maintenanceCode;
}

bool TakeMaintenanceCode(QLineEdit& box, const std::string& maintenanceCode)
{
    if (!UnlocksMaintenance(NormaliseSearchBox(box), maintenanceCode))
        return false;
    // The box is cleared only on a match; any other text stays in the box, normalised.
    box.clear();
    return true;
}

} // namespace quintar
