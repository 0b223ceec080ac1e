#include "catalogue/catalogue_window.h"

#include "catalogue/blank_details.h"
#include "catalogue/catalogue_widgets.h"
#include "catalogue/page_list.h"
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
#include <QPlainTextEdit>

#include <algorithm>

namespace quintar {

namespace {
constexpr int NoteLimit = 32000;
}

void ApplyDesignColours(QWidget& window)
{
    QPalette palette = window.palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Grey);
        palette.setColor(group, QPalette::Button, Grey);
        palette.setColor(group, QPalette::Base, Grey);
        palette.setColor(group, QPalette::AlternateBase, Grey);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, Qt::black);
    }
    window.setPalette(palette);
    // Text boxes are white, as on the design.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->inherits("QLineEdit") && !child->inherits("QPlainTextEdit"))
            continue;
        QPalette box = child->palette();
        box.setColor(QPalette::Base, Qt::white);
        box.setColor(QPalette::Text, Qt::black);
        child->setPalette(box);
    }
}

void KeepLanguageInRange(AppState& state)
{
    if (state.Language < 1 || state.Language > 5)
        state.Language = 2;
}

QPlainTextEdit* NoteBox(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(geometry);
    box->setFont(SansFont(8.25, false));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        const QString text = box->toPlainText();
        if (text.size() <= NoteLimit)
            return;
        QTextCursor cursor = box->textCursor();
        const int position = cursor.position();
        box->setPlainText(text.left(NoteLimit));
        cursor.setPosition(std::min(position, NoteLimit));
        box->setTextCursor(cursor);
    });
    return box;
}

namespace {
// Focus changes that are no enter or leave of the user's: a menu or pop-up,
// the menu bar's Alt, another program's window.
bool Passing(const QEvent& event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason
           || reason == Qt::MenuBarFocusReason;
}
} // namespace

bool TextBoxEdit::Entered(const QEvent& event)
{
    if (event.type() != QEvent::FocusIn || open_)
        return false;
    open_ = true;
    return true;
}

bool TextBoxEdit::Left(const QEvent& event)
{
    if (event.type() != QEvent::FocusOut || !open_ || Passing(event))
        return false;
    open_ = false;
    return true;
}

bool TextBoxEdit::End()
{
    const bool was = open_;
    open_ = false;
    return was;
}

void ShowProfile(PictureArea& area, QLabel& logo, std::string& shownName, const std::optional<std::string>& picture,
                 const std::string& name)
{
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
        logo.raise();
        shownName = LogoPictureName;
    }
}

void SelectRowInLists(const std::vector<PageList*>& lists, PageList& marker, int row)
{
    for (PageList* list : lists) {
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
    for (int i = 0; i < rows; ++i)
        if (const auto* item = list.item(i); item && item->isSelected())
            return i;
    return -1;
}

bool DispatchKey(const KeyMap& map, const QKeyEvent& event, const QWidget& window)
{
    const int key = event.key();
    if (key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    if (event.modifiers() & Qt::ControlModifier) {
        const QKeySequence pressed(event.keyCombination());
        for (const QAction* item : window.findChildren<QAction*>())
            if (item->isEnabled() && item->shortcut() == pressed)
                return false; // the menu item's shortcut acts
    }
    const bool modified = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    for (const KeyBinding& binding : map) {
        if (binding.key != key)
            continue;
        if (modified && binding.modifiedAction)
            binding.modifiedAction();
        else
            binding.action();
        break;
    }
    return true;
}

std::array<QAction*, SupplierCount> AddSupplierItems(QMenu& menu, int first, const std::function<void(int)>& chosen)
{
    std::array<QAction*, SupplierCount> items{};
    for (int s = first; s < SupplierCount; ++s) {
        const SupplierMenuItem& item = SupplierMenuItems()[static_cast<std::size_t>(s)];
        QAction* action = menu.addAction(ToQString(item.caption));
        action->setObjectName(ToQString(item.objectName)); // Windows-1252, like the caption
        QObject::connect(action, &QAction::triggered, &menu, [chosen, s] { chosen(s); });
        items[static_cast<std::size_t>(s)] = action;
    }
    return items;
}

std::array<QAction*, 5> AddLanguageItems(QMenu& menu, const std::function<void(int)>& chosen)
{
    std::array<QAction*, 5> items{};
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
    const std::string text = UpperCase1252(TrimBlanks(FromQString(box.text())));
    box.setText(ToQString(text));
    return text;
}

bool UnlocksMaintenance(const std::string& text, const std::string& maintenanceCode)
{
    return !maintenanceCode.empty() && text == maintenanceCode;
}

bool TakeMaintenanceCode(QLineEdit& box, const std::string& maintenanceCode)
{
    if (!UnlocksMaintenance(NormaliseSearchBox(box), maintenanceCode))
        return false;
    box.clear();
    return true;
}

} // namespace quintar
