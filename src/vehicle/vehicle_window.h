#pragma once

// The vehicle catalogue: a page of vehicles with, for each, the blank of the
// current lock position in the target supplier's numbering, and the profile
// and note of the selected vehicle's blank.

#include "catalogue/blank_details.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/note_box.h"
#include "catalogue/page_list.h"
#include "catalogue/user_actions.h"
#include "vehicle/vehicle_catalogue.h"

#include <QDialog>

#include <array>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace quintar {

class PictureArea;

class VehicleWindow : public QDialog {
    Q_OBJECT
public:
    explicit VehicleWindow(AppState& state, QWidget* parent = nullptr);
    ~VehicleWindow() override;

    // The window's load: lock position 1, the first page of the make index.
    // Runs once, at the latest when the window is first shown.
    void Load();

    void ApplyVehicleCaptions();
    void ShowLockLabel();
    void FillVehiclePage();
    void FillBlankColumn();
    void ShowVehicleDetails();
    void ShowVehicleNote();

    // The stored name of the picture the window shows ("LOGO" for the logo),
    // the key the note box saves under, and the kind of the vehicle whose
    // locks are shown.
    const std::string& ShownPictureName() const { return shownPictureName_; }
    const std::string& CurrentNoteKey() const { return currentNoteKey_; }
    const std::string& VehicleKind() const { return vehicleKind_; }
    const MenuCaptions& Captions() const { return captions_; }

    // Key preview: the window sees key-downs before the focused control.
    bool keyPreview() const { return keyPreview_; }

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void mm_datei_loeschen_Click();
    void mm_datei_finden_Click();
    void mm_datei_import_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void buildMenus();

    // Shows the model's page: the lists, the blank column, the highlight, the details.
    void renderPage();
    // Before a user's action: a note not yet stored is stored first (or the
    // person stays with it: false, the action is dropped); a page other
    // counters changed is shown anew (rows gone from under it as the page
    // model has it), unless the action is typing into a text box or the note
    // is being typed.
    bool beforeAction(QWidget& control, const QEvent& event);
    void refreshStalePage();
    void copySelection(PageList* from, bool moveMarker);
    void listPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition);
    void buildKeyMap();
    void chooseTarget(int supplier);
    void chooseLanguage(int language);
    void stepTarget(int step);
    void stepLockPosition(int step);

    bool searchArmed() const { return searchArmed_; }
    void setSearchArmed(bool armed);

    void Text1_GotFocus();
    void Text1_LostFocus();
    void Text2_GotFocus();
    void Text2_LostFocus();
    void Text3_GotFocus();
    void Text3_LostFocus(bool clickFollows = false);
    // The key the note box saves under: the selected vehicle's blank's, when
    // the target's numbering has it.
    void ComputeNoteKey();
    // The selected vehicle's blank's note read anew (another program may have changed it).
    void showStoredNoteAnew();

public:
    // Controls under their own names (object names alike).
    QMenuBar* menuBar = nullptr;
    QMenu* mm_datei = nullptr;
    QAction* mm_datei_loeschen = nullptr; // object name "mm_datei_löschen"
    QAction* mm_datei_import = nullptr;
    QAction* mm_datei_drucken = nullptr; // the chart's print preview
    QAction* mm_datei_finden = nullptr;  // the finder
    QAction* mm_datei_ende = nullptr;
    QMenu* mm_anbieter = nullptr;
    std::array<QAction*, 20> supplierItems{}; // 1-19; there is no item for 0
    QMenu* mm_optionen = nullptr;
    QMenu* mm_opt_sprache = nullptr;
    std::array<QAction*, 5> languageItems{}; // Englisch ... Spanisch

    QFrame* Panel3D1 = nullptr;
    QFrame* Panel3D2 = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    PageList* List1 = nullptr;
    PageList* List2 = nullptr;
    PageList* List3 = nullptr;
    PageList* List4 = nullptr;
    PageList* List5 = nullptr;
    PageList* List6 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
    QPushButton* Command13 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPlainTextEdit* Text3 = nullptr;
    PictureArea* Picture1 = nullptr;
    QLabel* Picture2 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Shape3 = nullptr;
    QFrame* Shape4 = nullptr;
    QFrame* Shape5 = nullptr;
    QFrame* Shape6 = nullptr;

private:
    AppState& state_;
    std::string shownPictureName_ = NoPictureShown;
    std::string currentNoteKey_;
    std::string vehicleKind_;
    MenuCaptions captions_;
    std::array<PageList*, 6> lists_{};
    bool loaded_ = false;
    bool keyPreview_ = true;
    bool searchArmed_ = false;
    KeyMap keyMap_;
    TextBoxEdit makeEdit_; // Text1
    TextBoxEdit typeEdit_; // Text2
    TextBoxEdit noteEdit_; // Text3
    std::unique_ptr<NoteKeeper> noteKeeper_;
    vehicle::VehiclePageRules rules_;
    PageModel page_;
    UserActions actions_;
};

} // namespace quintar
