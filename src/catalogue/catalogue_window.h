#pragma once

// The scaffold both catalogue windows are built from: their colours, the
// note box, the leave of a text box, the picture/logo switch, the lists kept
// in step and the key map.

#include "catalogue/catalogue_menus.h"

#include <QFocusEvent>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRect;
class QWidget;

namespace quintar {

class PageList;
class PictureArea;
struct AppState;

// A Language outside 1-5 (a hand-edited settings file) becomes German, and is
// written back so; the menus would otherwise have no captions.
void KeepLanguageInRange(AppState& state);

// The note box: multi-line, Tab moves on, at most 32000 characters: typing,
// a paste or a drop that would go beyond is refused whole, with a message in
// the window's language saying how many characters would not fit.
QPlainTextEdit* NoteBox(QWidget* parent, const char* name, const QRect& geometry, const AppState& state);
// That message, Windows-1252, for `excess` characters too many.
std::string NoteTooLongText(int language, int excess);

// One text box's edit: entered when the user moves into it, left when the
// user moves out by mouse, Tab or Backtab, or the window itself moves the
// focus. A menu or pop-up opening, or another program taking the focus, is
// neither: the edit goes on when the focus comes back.
class TextBoxEdit {
public:
    // True when `event` begins an edit.
    bool Entered(const QEvent& event);
    // True when `event` ends the edit.
    bool Left(const QEvent& event);
    // Ends the edit without a focus change (the window closes); true when one was open.
    bool End();
    bool Open() const { return open_; }

private:
    bool open_ = false;
};

// Shows the profile `picture` (stored bytes) under `name` in `area`, or the
// logo when there is none; draws only when `shownName` names another picture.
void ShowProfile(PictureArea& area, QLabel& logo, std::string& shownName, const std::optional<std::string>& picture,
                 const std::string& name);

// Selects `row` in every list of a page (those that have it) and puts the
// marker on it; -1 selects nothing.
void SelectRowInLists(const std::vector<PageList*>& lists, PageList& marker, int row);
// The row selected in `list` among the page's `rows`, -1 when none.
int SelectedRowIn(const PageList& list, int rows);

// Shows a stored note (UTF-8; none: empty) in a note box. A box that already
// shows it (the note just typed and saved) is left as it is, caret included.
void ShowNoteInBox(QPlainTextEdit* box, const std::optional<std::string>& note);

// Key preview: the window sees the key-downs of its controls first. Open
// menus keep their own keys.
void InstallKeyPreview(QWidget& window);
// A catalogue window that becomes active hides the start window behind it.
void CatalogueWindowActivated(QWidget& window);

// A window's keyboard map: one entry per key, its action, and optionally
// another action while Shift, Ctrl or Alt is held.
struct KeyBinding {
    int key;
    std::function<void()> action;
    std::function<void()> modifiedAction = {};
};
using KeyMap = std::vector<KeyBinding>;

// Runs the map's action for a key-down; true when the key is consumed.
// Alt, Tab and Backtab pass (menus and focus moves), and so does a key
// with Ctrl that is a menu item's shortcut of `window`.
bool DispatchKey(const KeyMap& map, const QKeyEvent& event, const QWidget& window);

// The supplier items `first` ... 19 appended to `menu` under their object
// names; a click runs `chosen` with the supplier. Items before `first` are null.
std::array<QAction*, SupplierCount> AddSupplierItems(QMenu& menu, int first, const std::function<void(int)>& chosen);
// The five language items appended to `menu`; a click runs `chosen` with the
// language 1-5.
std::array<QAction*, 5> AddLanguageItems(QMenu& menu, const std::function<void(int)>& chosen);
// The language items' captions: the language names of `captions`.
void SetLanguageCaptions(const std::array<QAction*, 5>& items, const MenuCaptions& captions);

// A search box left: its text trimmed and upper-cased, written back and
// returned (Windows-1252).
std::string NormaliseSearchBox(QLineEdit& box);
// Whether a search box's normalised text unlocks the maintenance items: a
// code is configured and the text is it.
bool UnlocksMaintenance(const std::string& text, const std::string& maintenanceCode);
// A search box left: normalised as above; when its text is the maintenance
// code, the box is emptied, so the code does not stay readable on the
// screen. Whether it was the code.
bool TakeMaintenanceCode(QLineEdit& box, const std::string& maintenanceCode);

} // namespace quintar
