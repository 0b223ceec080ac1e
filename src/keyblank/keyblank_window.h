#pragma once

// KeyBlankWindow: the key-blank cross-reference catalogue. A page of 17
// blanks in the master supplier's numbering beside the same blanks in the
// target supplier's numbering, the profile and note of the selected blank,
// the plain and the general search, and the hidden maintenance items.

#include "catalogue/blank_details.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/note_box.h"
#include "catalogue/page_model.h"
#include "catalogue/user_actions.h"
#include "keyblank/keyblank_page.h"
#include "store/store.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace quintar {

class PageList;
class PictureArea;

class KeyBlankWindow : public QDialog {
    Q_OBJECT
public:
    explicit KeyBlankWindow(AppState& state, QWidget* parent = nullptr);
    ~KeyBlankWindow() override;

    // The window's load: runs once, before the window is first shown.
    void Form_Load();

    void ApplyCaptions();
    void FillKeyBlankPage();
    void ShowKeyBlankDetails();

    // The page starts at `row` of the key-blank table in `masterSupplier`'s
    // numbering, row 0 selected, as a general-search hit shows it. False
    // (the page as it was) when the row is gone.
    bool ShowBlank(store::Bookmark row, int masterSupplier);

    // The stored name of the picture the window shows ("LOGO" for the logo),
    // and the key the note box saves under.
    const std::string& ShownPictureName() const { return shownPictureName_; }
    const std::string& CurrentNoteKey() const { return currentNoteKey_; }
    const MenuCaptions& Captions() const { return captions_; }

    bool KeyPreview() const { return keyPreview_; }
    bool SearchBoxOpen() const { return searchOpen_; }
    bool GeneralSearchOn() const;

    // Handlers, named after their controls.
    void Command1_Click();  // search
    void Command4_Click();  // previous target supplier
    void Command5_Click();  // next target supplier
    void Command7_Click();  // close
    void Command8_Click();  // first page
    void Command9_Click();  // one page back
    void Command10_Click(); // one row back
    void Command11_Click(); // one row forward
    void Command12_Click(); // one page forward
    void Command13_Click(); // last page
    void SupplierMenu_Click(int supplier);
    void LanguageMenu_Click(int language);
    void mm_Suche_Click();
    void mm_Weitersuchen_Click();
    void mm_datei_import_Click();
    void mm_datei_löschen_Click();
    void mm_datei_bildimport_Click();
    void mm_datei_ende_Click();
    void mm_datei_finden_Click();

    // Shows a blank the finder chose as a general search hit shows one: the
    // general search ends, `numbering` becomes the master, and the page starts
    // at `row` with row 0 highlighted.
    void ShowChosenBlank(int numbering, store::Bookmark row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void BuildMenus();
    void BuildKeyMap();

    void OpenSearchBox();
    void CloseSearchBox();
    void EndGeneralSearch();

    void List_MouseDown(PageList* leading, Qt::MouseButton button, QPoint globalPosition);
    void SyncSelection(PageList* leading);
    void Text1_GotFocus();
    void Text1_LostFocus();
    void Text2_GotFocus();
    void Text2_LostFocus(bool clickFollows = false);

    // Before a user's action: a note not yet stored is stored first (or the
    // person stays with it: false, the action is dropped); a page other
    // counters changed is shown anew (rows gone from under it as the page
    // model has it), unless the action is typing into a text box or the note
    // is being typed.
    bool BeforeAction(QWidget& control, const QEvent& event);
    void RefreshStalePage();

    // Shows the model's page: the lists, the highlight, the details.
    void ShowPage();
    void RenderPage();
    void KeepTargetOffMaster();
    void ShowPicture(const store::Table& keyBlanks);
    void ShowNote(const store::Table& keyBlanks);
    // The selected blank's note read anew (another program may have changed it).
    void ShowStoredNoteAnew();
    void ComputeNoteKey();

    store::Table& KeyBlankTable();

    // Controls, as the window's design names them.
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    QFrame* Panel3D1 = nullptr;
    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    PageList* List1 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
    QPushButton* Command13 = nullptr;
    QFrame* Shape1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QFrame* Panel3D2 = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Label9 = nullptr;
    PageList* List5 = nullptr;
    PageList* List6 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* Label6 = nullptr;
    PictureArea* Picture1 = nullptr;
    QLabel* Picture2 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QPushButton* Command7 = nullptr;

    QMenu* mm_datei = nullptr;
    QAction* mm_datei_bildimport = nullptr;
    QAction* mm_datei_löschen = nullptr;
    QAction* mm_datei_import = nullptr;
    QAction* mm_datei_drucken = nullptr; // the chart's print preview
    QAction* mm_datei_finden = nullptr;  // the finder
    QAction* mm_datei_ende = nullptr;
    QMenu* mm_anbieter = nullptr;
    std::array<QAction*, 20> supplierItems_{};
    QAction* mm_füll = nullptr;
    QAction* mm_Suche = nullptr;
    QAction* mm_Weitersuchen = nullptr;
    QMenu* mm_optionen = nullptr;
    QMenu* mm_opt_sprache = nullptr;
    std::array<QAction*, 5> languageItems_{}; // Englisch, Deutsch, Französisch, Italienisch, Spanisch

    AppState& state_;
    std::string shownPictureName_ = NoPictureShown;
    std::string currentNoteKey_;
    MenuCaptions captions_;

    bool loaded_ = false;
    bool keyPreview_ = true;
    bool searchOpen_ = false;
    KeyMap keyMap_;
    TextBoxEdit searchEdit_; // Text1
    TextBoxEdit noteEdit_;   // Text2
    std::unique_ptr<NoteKeeper> noteKeeper_;

    KeyBlankPageRules rules_;
    PageModel page_;
    UserActions actions_;

    // General search, kept while the window is open.
    int SearchSavedSupplier = 0;
    std::optional<store::Bookmark> SearchSavedPosition;
    bool SearchFromStart = false;
};

} // namespace quintar
