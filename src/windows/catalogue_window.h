#pragma once

// CatalogueWindow: what the key-blank and the vehicle window both do. It
// owns the page model and the commands that move it, the user-action guard,
// the note box, the File, supplier and options menus, the maintenance items,
// the finder and the print command, the stock strip and the Stock menu, the
// window's keys and its close. A
// catalogue window derived from it lays out its controls, draws its page and
// shows the details of the selected row; the hooks below are where it does.

#include "catalogue/catalogue_menus.h"
#include "catalogue/page_model.h"
#include "finder/number_search.h"
#include "maintenance/rebuild.h"
#include "stock/equivalents.h"
#include "store/store.h"
#include "windows/text_box_edit.h"
#include "windows/user_actions.h"

#include <QDialog>
#include <QKeySequence>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QItemSelectionModel;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace quintar {

class NoteKeeper;
class PageItemModel;
class PageList;
class PictureArea;
class StockStrip;
struct AppState;

class CatalogueWindow : public QDialog {
    Q_OBJECT
public:
    // What sets the windows apart besides their hooks; captions are Windows-1252.
    struct Design {
        const char* menuBarName;
        bool pictureImport; // the key-blank window imports pictures too
        const char* deleteCaption; // the hidden maintenance items
        const char* importCaption;
        int firstSupplier; // the supplier menu's first item
        maintenance::Catalogue catalogue; // what the maintenance items import and delete
        void (*printChart)(QWidget* window, AppState& state);
    };
    ~CatalogueWindow() override;

    // The window's load: runs once, at the latest when the window is first shown.
    void Load();

    // The stored name of the picture the window shows ("LOGO" for the logo),
    // and the key the note box saves under.
    const std::string& ShownPictureName() const { return shownPictureName_; }
    const std::string& CurrentNoteKey() const { return currentNoteKey_; }
    const MenuCaptions& Captions() const { return captions_; }
    // Key preview: the window's keys act, the focus being in no text box.
    bool KeyPreview() const;

    // The commands both windows offer, as the user gives them.
    void showFirstPage();
    void showPreviousPage();
    void showPreviousRow();
    void showNextRow();
    void showNextPage();
    void showLastPage();
    void importCatalogue();
    void deleteAll();
    void findBlank();
    void importPictures();
    void chooseLanguage(int language);
    // The Stock menu: one blank of the equivalent chosen in the strip taken
    // (a key cut), blanks received, an entry's count, place and reorder
    // level set, the reorder list's preview.
    void takeOneFromStock();
    void receiveStock();
    void editStockEntry();
    void showReorderList();
    // The search button: opens the search boxes, or searches what they hold.
    virtual void search() = 0;

protected:
    // The controls both windows have, made by the window at its places.
    struct Controls {
        QWidget* client = nullptr; // all but the menu bar
        std::vector<QWidget*> frames; // shut while an import runs
        // The page's lists, one per column of the page model: the page's own
        // columns first, then those the window fills (FillOtherColumns).
        std::vector<PageList*> lists;
        PageList* marker = nullptr; // the marker column
        std::array<QPushButton*, 6> pageButtons {}; // |<< << < > >> >>|
        QPushButton* searchButton = nullptr;
        std::vector<QLineEdit*> searchBoxes; // the first one takes the maintenance code
        QPlainTextEdit* noteBox = nullptr;
        QPushButton* exitButton = nullptr;
        PictureArea* picture = nullptr;
        QLabel* logo = nullptr;
    };

    CatalogueWindow(AppState& state, std::unique_ptr<PageRules> rules, const Design& design, QWidget* parent);

    // Takes the window's controls over: commands, keys, the note box and the
    // layout. Called once, at the end of the derived window's construction.
    void Assemble(const Controls& controls);
    QPlainTextEdit* MakeNoteBox(QWidget* parent, const char* name, const QRect& geometry);
    // The page buttons |<< << < > >> >>| in a row at (`left`, `top`), each
    // `width` twips wide and overlapping the next by a pixel; Shape1 fills
    // the `gap` between the third and the fourth.
    static std::array<QPushButton*, 6> MakePageButtons(QWidget* parent, int left, int top, int width, int gap);
    // A command with its keys; a button that gives it triggers it. A key
    // held with Shift, Ctrl or Alt acts as the key alone unless a command
    // has that key with a modifier.
    QAction* AddCommand(const char* name, const QList<QKeySequence>& keys, std::function<void()> run);
    void GiveCommand(QPushButton* button, QAction* command);

    // The window's own part.
    // The end of the load: the window's settings in range (a hand-edited
    // file may hold any value), its captions and its first page, from the
    // start of the table.
    virtual void LoadPage() = 0;
    // The selected row's profile, note and whatever else goes with it.
    virtual void ShowDetails() = 0;
    // The note key of the selected row, empty when nothing is saved for it.
    virtual std::string NoteKeyOfSelection() = 0;
    // Shows the selected row's stored note.
    virtual void ShowSelectedNote() = 0;
    virtual void ChooseSupplier(int supplier) = 0;
    virtual void LanguageChosen() = 0;
    // A blank the finder chose.
    virtual void ShowFoundBlank(int numbering, store::Bookmark row) = 0;
    // A new table came under the page: bookmarks into the old one mean nothing.
    virtual void TableRenewed() { }
    // Columns that are no page column of the model (looked up per row).
    virtual void FillOtherColumns() { }
    // A press on one of the page's lists, after it selected its row.
    virtual void ListPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition, int rowBefore);

    // Reads the page anew from the table and shows it.
    void FillPage();
    // Shows the model's page: the lists, the highlight, the details.
    void ShowPage();
    void RenderPage();
    // The page follows the row the lists have selected.
    void FollowSelection();
    // Selects `row` in the lists and marks it; -1 selects nothing.
    void SelectRow(int row);
    // The page model's column `column` anew, for the page's rows.
    void SetColumn(int column, const std::vector<std::string>& texts);
    void ShowProfile(const std::optional<std::string>& picture, const std::string& name);
    // The stored picture under `name` shown, or the logo when there is none.
    void ShowStoredProfile(const std::string& name, bool exists = true);
    // The blank the selection shows: its numbers in every numbering, and the
    // numbering the window shows it in (what Receive and Edit act on while
    // none of its equivalents is held).
    struct ShownBlank {
        finder::BlankNumbers numbers;
        int numbering = 0;
    };
    // The stock held of the blank's equivalents in the strip; none: no blank.
    void ShowStock(const std::optional<ShownBlank>& blank);
    // Shows a stored note (UTF-8; none: empty). A box that already shows it
    // (the note just typed and saved) is left as it is, caret included.
    void ShowNoteText(const std::optional<std::string>& note);
    // The notes table, none while the notes are unavailable.
    store::Table* NotesTable() const;
    // Starts a note edit under the selection's key, once the box shows its note.
    void BeginNoteEdit();
    bool NoteBeingTyped() const { return noteEdit_.Open(); }
    // Settles the note before the box shows another: false when the person stays with it.
    bool SettleNote(bool editing);
    // The note being typed ends, stored, before the window leaves the box to the search.
    bool EndNoteEdit();
    void ApplyMenuCaptions();
    bool Loaded() const { return loaded_; }
    QMenu* SupplierMenu() const { return supplierMenu_; }

    AppState& state_;
    std::unique_ptr<PageRules> rules_;
    PageModel page_;
    UserActions actions_;
    MenuCaptions captions_;

private:
    void BuildMenus();
    void BuildStockMenu();
    void ApplyStockCaptions();
    // The shop's stock, opened at its first use; null while unavailable
    // (the unavailability told, once for each use).
    stock::Stock* OpenedStock(bool tellUnavailable);
    // What Receive and Edit act on: the chosen entry, else the blank as shown.
    struct StockTargetBlank {
        int supplier = 0;
        std::string number;
    };
    std::optional<StockTargetBlank> StockTarget() const;
    // A stock command's store or input failure, told in a message box.
    void RunStockCommand(const std::function<void(stock::Stock&)>& command);
    // A stock command on StockTarget(); a beep when there is none.
    void RunOnStockTarget(const std::function<void(stock::Stock&, const StockTargetBlank&)>& command);
    // The stores the window shows are open.
    bool StoresOpen() const;
    // The stores an import or a delete-all works on.
    maintenance::CatalogueStores CatalogueStores() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool PreviewKey(QWidget& control, const QKeyEvent& key);
    void FollowFocus(QWidget& control, const QEvent& event);
    QAction* CommandFor(const QKeyEvent& key) const;
    bool BeforeAction(QWidget& control, const QEvent& event);
    void RefreshStalePage();
    void ShowStoredNoteAnew();
    void enterNoteBox();
    void leaveNoteBox(bool clickFollows);
    void leaveSearchBox(std::size_t box);
    void unlockMaintenance();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QMenuBar* menuBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* pictureImportAction_ = nullptr;
    QAction* deleteAllAction_ = nullptr;
    QAction* importAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* exitItem_ = nullptr;
    QMenu* supplierMenu_ = nullptr;
    QMenu* stockMenu_ = nullptr;
    QAction* takeAction_ = nullptr;
    QAction* receiveAction_ = nullptr;
    QAction* editStockAction_ = nullptr;
    QAction* reorderAction_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    std::array<QAction*, 5> languageItems_ {};
    std::vector<QAction*> commands_;

    Design design_;
    Controls controls_;
    PageItemModel* items_ = nullptr;
    QItemSelectionModel* selection_ = nullptr;
    std::vector<TextBoxEdit> searchEdits_;
    TextBoxEdit noteEdit_;
    std::unique_ptr<NoteKeeper> noteKeeper_;
    StockStrip* stockStrip_ = nullptr;
    std::unique_ptr<stock::Stock> stock_;
    bool stockFailed_ = false;
    stock::HeldEquivalents held_;
    std::optional<ShownBlank> stockBlank_;
    // The text the strip shows instead of entries; none while it shows entries.
    std::optional<std::string> stripText_;
    bool stripStale_ = true; // captions changed: the strip is drawn anew
    std::string shownPictureName_;
    std::string currentNoteKey_;
    bool loaded_ = false;
};

} // namespace quintar
