/*
 * Builds the vehicle catalogue window on top of CatalogueWindow and keeps its page, blank column
 * and details in step with two settings in state_.Settings: the lock position (1-5) and the target
 * supplier. LoadPage resets both settings and refills the page. FillBlankColumn turns each vehicle
 * row's lock into a cross-reference entry in the target's numbering. ShowVehicleDetails then
 * refreshes the note, stock strip, lock label and profile for the selected row. Several steps seek
 * the key-blank table to a lock first, and the reads that follow (note, CurrentBlank,
 * FirstNoteKey) take whatever row that seek left current.
 */
#include "windows/vehicle_window.h"

#include "catalogue/blank_details.h"
#include "chart/chart_print.h"
#include "look/look.h"
#include "picture/picture_area.h"
#include "platform/dialog_service.h"
#include "platform/label_fit.h"
#include "shell/app_state.h"
#include "text/scramble.h"
#include "text/win1252.h"
#include "vehicle/vehicle_catalogue.h"
#include "vehicle/vehicle_texts.h"
#include "windows/page_list.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quintar {

namespace {

// One page column: a boxed list that never elides its text. `keepsFocus` decides whether the list
// keeps the focus or passes it on. The list is created with `parent`, so the parent widget owns
// it.
PageList* PageColumn(QWidget* parent, const char* name, const QRect& rect, bool keepsFocus)
{
    auto* list = new PageList(parent);
    list->setObjectName(name);
    list->setGeometry(rect);
    list->setFrameShape(QFrame::Box);
    list->setLineWidth(1);
    list->setTextElideMode(Qt::ElideNone);
    list->setKeepsFocus(keepsFocus);
    return list;
}

// Out-of-range supplier numbers (negative or SupplierCount and above) give a static empty string,
// so the returned reference stays valid either way.
const std::string& SupplierName(const AppState& state, int supplier)
{
    static const std::string none;
    if (supplier < 0 || supplier >= SupplierCount)
        return none;
    return state.SupplierNames[static_cast<std::size_t>(supplier)];
}

// The fixed design CatalogueWindow takes for this window, naming the Vehicles catalogue and
// chart::PrintVehicleChart for the chart.
const CatalogueWindow::Design VehicleDesign { "menuBar", false, "&L\xF6schen", "&Import", 1,
    maintenance::Catalogue::Vehicles, chart::PrintVehicleChart };

} // namespace

// The page rules get the same AppState, so they read the tables this window shows; BuildControls
// runs only after the base is constructed.
VehicleWindow::VehicleWindow(AppState& state, QWidget* parent)
    : CatalogueWindow(state, std::make_unique<vehicle::VehiclePageRules>(state), VehicleDesign, parent)
{
    setObjectName("VehicleWindow");
    // ApplyVehicleCaptions sets its own title over this one.
    setWindowTitle("Mobilaro");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetBackground(this, Grey);
    BuildControls();
}

VehicleWindow::~VehicleWindow() = default;

// All geometry is in twips and is converted by the helpers. The controls the base class needs are
// gathered in `controls` and handed over once, through Assemble at the end.
void VehicleWindow::BuildControls()
{
    Controls controls;
    controls.client = new QWidget(this);
    controls.client->setObjectName("client");
    // Fixed size: the panels below are laid out for exactly 9480 by 6375 twips.
    controls.client->setFixedSize(Pixels(9480), Pixels(6375));

    // Two raised panels side by side: the vehicle panel spans x 120 to 4815, and the blank panel
    // starts 105 twips to its right at 4920.
    QFrame* vehiclePanel = RaisedPanel(controls.client, "Panel3D1", TwipRect(120, 120, 4695, 6135));
    QFrame* vehicleFrame = GreyFrame(vehiclePanel, "Frame1", TwipRect(120, 120, 4455, 5895));
    QFrame* blankPanel = RaisedPanel(controls.client, "Panel3D2", TwipRect(4920, 120, 4455, 6135));
    QFrame* blankFrame = GreyFrame(blankPanel, "Frame2", TwipRect(120, 120, 4215, 5895));

    // The vehicle list.
    vehicleHeadings_ = { Heading(vehicleFrame, "Label1", TwipRect(120, 120, 1575, 495), "Marke :"),
        Heading(vehicleFrame, "Label2", TwipRect(1680, 120, 1935, 495), "Typ :"),
        Heading(vehicleFrame, "Label7", TwipRect(3600, 120, 735, 255), "Baujahr", 8.25),
        Heading(vehicleFrame, "Label3", TwipRect(3600, 360, 375, 255), "von:", 8.25),
        Heading(vehicleFrame, "Label4", TwipRect(3960, 360, 375, 255), "bis:", 8.25) };

    // Only the make list keeps the focus; the others pass it on.
    PageList* makeList = PageColumn(vehicleFrame, "List1", TwipRect(120, 720, 1575, 3345), true);
    PageList* typeList = PageColumn(vehicleFrame, "List2", TwipRect(1680, 720, 1935, 3345), false);
    PageList* fromList = PageColumn(vehicleFrame, "List3", TwipRect(3600, 720, 375, 3345), false);
    PageList* toList = PageColumn(vehicleFrame, "List4", TwipRect(3960, 720, 375, 3345), false);

    // The page buttons are indexed 0-5 in the tab order below.
    controls.pageButtons = MakePageButtons(vehicleFrame, 120, 4200, 495, 1320);

    // While search is closed the button is 1095 twips high and covers the boxes at y 5400.
    // SetSearchOpen shrinks it to 615 (4680 + 615 = 5295), which uncovers them.
    searchButton_ = Button(vehicleFrame, "Command1", TwipRect(120, 4680, 4215, 1095), "&Suchen");
    makeBox_ = SearchBox(vehicleFrame, "Text1", TwipRect(120, 5400, 1575, 375));
    typeBox_ = SearchBox(vehicleFrame, "Text2", TwipRect(1680, 5400, 1935, 375));
    Shape(vehicleFrame, "Shape3", TwipRect(3600, 5400, 375, 375));
    Shape(vehicleFrame, "Shape4", TwipRect(3960, 5400, 375, 375));

    // The blanks of the page.
    targetHeading_ = Heading(blankFrame, "Label9", TwipRect(120, 120, 1815, 495), "Rohling :");
    blankList_ = PageColumn(blankFrame, "List5", TwipRect(120, 720, 1455, 3345), false);
    // A 255-twip column right of the blank list, handed to the base as the marker.
    PageList* marker = PageColumn(blankFrame, "List6", TwipRect(1560, 720, 255, 3345), false);
    profileHeading_ = Heading(blankFrame, "Label6", TwipRect(1920, 120, 2175, 495), "Profil :");
    controls.picture = MakeControl<PictureArea>(blankFrame, "Picture1", TwipRect(1920, 720, 2175, 4095));
    controls.logo = LogoPicture(blankFrame, "Picture2");
    controls.logo->move(Pixels(2400), Pixels(2160));

    Shape(blankFrame, "Shape2", TwipRect(120, 4200, 1695, 1575));
    // ShowLockLabel replaces this caption once LockLabelText has a text for the language and
    // position.
    lockLabel_ = RedLabel(blankFrame, "Label8", TwipRect(120, 4320, 1695, 255), "T\xFCr  Lenkrad");
    QPushButton* previousLock = Button(blankFrame, "Command2", TwipRect(240, 4680, 615, 255), "<");
    Shape(blankFrame, "Shape5", TwipRect(840, 4680, 255, 255));
    QPushButton* nextLock = Button(blankFrame, "Command3", TwipRect(1080, 4680, 615, 255), ">");
    // ShowTargetHeadings writes the target supplier's name here.
    targetLabel_ = RedLabel(blankFrame, "Label5", TwipRect(120, 5040, 1695, 255), "Label5");
    QPushButton* previousTarget = Button(blankFrame, "Command4", TwipRect(240, 5400, 615, 255), "<");
    Shape(blankFrame, "Shape6", TwipRect(840, 5400, 255, 255));
    QPushButton* nextTarget = Button(blankFrame, "Command5", TwipRect(1080, 5400, 615, 255), ">");

    controls.noteBox = MakeNoteBox(blankFrame, "Text3", TwipRect(1920, 4920, 1215, 855));
    exitButton_ = Button(blankFrame, "Command7", TwipRect(3240, 4920, 855, 855), "&Ende");

    // The lists come first in the tab order, so a list that passes the focus
    // on never hands it to a text box.
    const auto& page = controls.pageButtons;
    // 21 controls; the loop chains each one to the next, so 20 setTabOrder calls.
    QWidget* order[] = { makeList, typeList, fromList, toList, blankList_, marker, page[0], page[1], page[2], page[3],
        page[4], page[5], searchButton_, makeBox_, typeBox_, previousLock, nextLock, previousTarget, nextTarget,
        controls.noteBox, exitButton_ };
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    controls.frames = { vehicleFrame, blankFrame };
    // blankList_ is the fifth list, index 4, which matches BlankColumn, the column FillBlankColumn
    // passes to SetColumn.
    controls.lists = { makeList, typeList, fromList, toList, blankList_ };
    controls.marker = marker;
    controls.searchButton = searchButton_;
    controls.searchBoxes = { makeBox_, typeBox_ };
    controls.exitButton = exitButton_;
    Assemble(controls);

    // Left and Right step the target supplier; with Shift, Ctrl or Alt the lock position.
    GiveCommand(
        previousLock, AddCommand("previousLockAction", { Qt::SHIFT | Qt::Key_Left }, [this] { showPreviousLock(); }));
    // Each button gets the same action as its shortcut, so a click and a key run one handler.
    GiveCommand(nextLock, AddCommand("nextLockAction", { Qt::SHIFT | Qt::Key_Right }, [this] { showNextLock(); }));
    GiveCommand(previousTarget, AddCommand("previousTargetAction", { Qt::Key_Left }, [this] { showPreviousTarget(); }));
    GiveCommand(nextTarget, AddCommand("nextTargetAction", { Qt::Key_Right }, [this] { showNextTarget(); }));
}

// Each load starts at lock position 1. A target outside 1 to SupplierCount - 1 falls back to 1,
// because BlankOfLock indexes the blank's numbers by the target.
void VehicleWindow::LoadPage()
{
    state_.Settings.SetLockPosition(1);
    // Supplier 0 is never a target here.
    if (state_.Settings.TargetSupplier() < 1 || state_.Settings.TargetSupplier() >= SupplierCount)
        state_.Settings.SetTargetSupplier(1);
    // The captions stand also on an empty table: rows may come by an import.
    ApplyVehicleCaptions();
    // The page is reset before filling, so the fill starts from a fresh page rather than the
    // previous one.
    page_.Reset();
    FillVehiclePage();
}

// The signal goes out before reject(), so the receiver learns the chosen blank while this window
// still exists.
void VehicleWindow::ShowFoundBlank(int numbering, store::Bookmark row)
{
    // The two catalogue windows never run at once: this one closes, and the
    // key-blank window opens on the chosen blank.
    emit blankChosen(numbering, row);
    reject();
}

// --------------------------------------------------------------- Captions

void VehicleWindow::ApplyVehicleCaptions()
{
    // The menu texts are cleared first. When VehicleCaptionsFor has nothing for the language, the
    // menus stay empty, while the headings and buttons keep their current text.
    captions_.Clear();
    setWindowTitle("Motolog");
    // The target headings come from the supplier names rather than the language, so they are set
    // whatever the language.
    ShowTargetHeadings();

    if (const vehicle::VehicleCaptions* captions = vehicle::VehicleCaptionsFor(state_.Settings.Language())) {
        captions_.MenuTexts[menuslot::File] = captions->fileMenu;
        captions_.MenuTexts[menuslot::Import] = captions->importItem;
        captions_.MenuTexts[menuslot::Exit] = captions->exitItem;
        captions_.MenuTexts[menuslot::Suppliers] = captions->supplierMenu;
        captions_.MenuTexts[menuslot::Options] = captions->optionsMenu;
        captions_.MenuTexts[menuslot::Language] = captions->languageMenu;
        // Language names fill slots 1-5 from the captions' 0-4; slot 0 stays as Clear left it.
        for (std::size_t i = 0; i < 5; ++i)
            captions_.LanguageNames[i + 1] = captions->languageNames[i];
        // Listed in vehicleHeadings_ order (make, type, year, from, to), which is why label7
        // stands between label2 and label3.
        const std::array<const char*, 5> headings { captions->label1, captions->label2, captions->label7,
            captions->label3, captions->label4 };
        for (std::size_t i = 0; i < headings.size(); ++i)
            vehicleHeadings_[i]->setText(ToQString(headings[i]));
        profileHeading_->setText(ToQString(captions->label6));
        searchButton_->setText(ToQString(captions->command1));
        exitButton_->setText(ToQString(captions->command7));
    }
    ApplyMenuCaptions();
    // A text longer than its placed box (the year headings) is drawn smaller.
    FitLabelTexts(*this);
}

void VehicleWindow::ShowTargetHeadings()
{
    // With an out-of-range target the name is empty and the heading reads " :".
    const std::string& target = SupplierName(state_, state_.Settings.TargetSupplier());
    targetHeading_->setText(ToQString(target + " :"));
    targetLabel_->setText(ToQString(target));
}

void VehicleWindow::ShowLockLabel()
{
    // With no text for this language, position and kind, the label keeps its previous text but is
    // still fitted.
    if (auto text = vehicle::LockLabelText(state_.Settings.Language(), state_.Settings.LockPosition(), vehicleKind_))
        lockLabel_->setText(ToQString(*text));
    FitLabelText(*lockLabel_);
}

void VehicleWindow::LanguageChosen()
{
    ShowLockLabel();
    ApplyVehicleCaptions();
}

// No range check here. The caption and page refill use the new target at once, and SupplierName
// copes with a bad number.
void VehicleWindow::chooseTarget(int supplier)
{
    state_.Settings.SetTargetSupplier(supplier);
    ApplyVehicleCaptions();
    FillVehiclePage();
}

// ------------------------------------------------------------------- Page

void VehicleWindow::FillVehiclePage()
{
    // FillPage calls back into FillOtherColumns, which fills the blank column.
    FillPage();
}

std::string VehicleWindow::LockOf(const store::Table& vehicles) const
{
    // The field read depends on the lock position; the value stays as stored (scrambled) for the
    // lookups that take it.
    return vehicle::ReadStored(vehicles, vehicle::LockFieldName(state_.Settings.LockPosition()));
}

// Produces one entry per page row, in row order, for the current lock position and target
// supplier.
void VehicleWindow::FillBlankColumn()
{
    const auto rows = static_cast<std::size_t>(page_.RowCount());
    blankColumn_.clear();
    if (rows > 0) {
        blankColumn_.reserve(rows);
        // Each row's lock is looked up in the key-blank table, which moves that table's cursor
        // along the way.
        page_.ForEachRow([&](store::Table& vehicles, int) {
            blankColumn_.push_back(vehicle::CrossReferenceEntry(
                state_.KeyBlankTable(), LockOf(vehicles), state_.Settings.TargetSupplier()));
        });
        // Rows the table no longer has still get an entry, so the columns stay in step.
        blankColumn_.resize(rows);
    }
    // An empty page still sets an empty column, so the blank list never shows a previous page's
    // entries.
    SetColumn(BlankColumn, blankColumn_);
}

void VehicleWindow::ShowVehicleDetails()
{
    // A note being typed, or not yet stored, belongs to the blank it began
    // on: store it before the box shows a note again, then go on under the
    // shown blank's key. One the person stays with stays in the box, under
    // its blank.
    const bool editing = NoteBeingTyped();
    // SettleNote reports false when the person chose to keep the typed note; then the box is left
    // untouched below.
    const bool keepNote = !SettleNote(editing);
    const bool shown = page_.AtSelectedRow([&](store::Table& vehicles) {
        const std::string lock = LockOf(vehicles);
        // The seek must come first: ShowVehicleNote and BlankOfLock (through CurrentBlank) read
        // the key-blank table's current row.
        const bool catalogued = vehicle::SeekBlankOfLock(state_.KeyBlankTable(), lock);
        if (!keepNote) {
            if (catalogued)
                ShowVehicleNote();
            else
                ShowNoteText(std::nullopt);
        }
        ShowStock(BlankOfLock(lock, catalogued));
        // Read before ShowLockLabel, whose text depends on the vehicle kind.
        vehicleKind_ = vehicle::ReadVehicleKind(vehicles);
        ShowLockLabel();
        // An empty lock still goes through, but with false as the second argument.
        ShowStoredProfile(PictureNameOf(lock), !vehicle::IsEmptyLock(lock));
    });
    // With no selected row the stock strip is emptied.
    if (!shown)
        ShowStock(std::nullopt);
    // The edit is reopened only when one was open, a row was shown and the box received that row's
    // note.
    if (editing && shown && !keepNote)
        BeginNoteEdit();
}

// The numbering defaults to ErrebiSupplier. It becomes the target only when the catalogued blank
// has a number there. For example, with target 3 and an empty numbers[3], the strip uses Errebi.
std::optional<CatalogueWindow::ShownBlank> VehicleWindow::BlankOfLock(const std::string& lock, bool catalogued) const
{
    if (vehicle::IsEmptyLock(lock))
        return std::nullopt;
    ShownBlank blank;
    blank.numbering = ErrebiSupplier;
    if (catalogued) {
        blank.numbers = finder::CurrentBlank(state_.KeyBlankTable());
        if (!blank.numbers.numbers[static_cast<std::size_t>(state_.Settings.TargetSupplier())].empty())
            blank.numbering = state_.Settings.TargetSupplier();
    } else {
        // A blank the key-blank table lacks: its Errebi number alone.
        blank.numbers.numbers[ErrebiSupplier] = TrimBlanks(UnscrambleText(lock));
    }
    return blank;
}

void VehicleWindow::ShowVehicleNote()
{
    // Read first: a note that cannot be read leaves the box as it was.
    ShowNoteText(FindBlankNote(NotesTable(), state_.KeyBlankTable()));
}

std::string VehicleWindow::NoteKeyOfSelection()
{
    // -1 or a row past the column means no selection.
    const int row = page_.Selected();
    if (row < 0 || row >= static_cast<int>(blankColumn_.size())
        || TrimBlanks(blankColumn_[static_cast<std::size_t>(row)]).empty())
        return {}; // no cross-reference in the target's numbering: nothing is saved
    std::string key;
    page_.AtSelectedRow([&](store::Table& vehicles) {
        store::Table& keyBlanks = state_.KeyBlankTable();
        // An uncatalogued lock leaves the key empty, so nothing is saved.
        if (vehicle::SeekBlankOfLock(keyBlanks, LockOf(vehicles)))
            key = FirstNoteKey(keyBlanks);
    });
    return key;
}

// When the lock is uncatalogued or no row is selected, the note box is left as it is.
void VehicleWindow::ShowSelectedNote()
{
    page_.AtSelectedRow([&](store::Table& vehicles) {
        if (vehicle::SeekBlankOfLock(state_.KeyBlankTable(), LockOf(vehicles)))
            ShowVehicleNote();
    });
}

void VehicleWindow::ListPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition, int)
{
    // Only a right click on the blank list of a non-empty page opens the supplier menu.
    if (page_.RowCount() == 0 || list != blankList_ || button != Qt::RightButton)
        return;
    // The pop-up takes the release: the details follow the row first, so
    // the note box never holds another vehicle's note.
    ShowVehicleDetails();
    SupplierMenu()->popup(globalPosition);
}

// ------------------------------------------- Lock position and target supplier

void VehicleWindow::StepLockPosition(int step)
{
    // Positions 1-5, round.
    state_.Settings.SetLockPosition((state_.Settings.LockPosition() - 1 + step + 5) % 5 + 1);
    // From position 1 with step -1 the formula above gives (0 - 1 + 5) % 5 + 1 = 5; the + 5 keeps
    // the left side of % from going negative. The column is refilled for the new lock field before
    // the label and details.
    FillBlankColumn();
    ShowLockLabel();
    ShowVehicleDetails();
}

void VehicleWindow::StepTarget(int step)
{
    // Suppliers 1-19, round: Original is never a target here.
    const int targets = SupplierCount - 1;
    // The + targets keeps the left side of % non-negative for step -1: from 1 it gives (0 - 1 +
    // targets) % targets + 1 = SupplierCount - 1, and stepping +1 from SupplierCount - 1 gives 1.
    state_.Settings.SetTargetSupplier((state_.Settings.TargetSupplier() - 1 + step + targets) % targets + 1);
    ShowTargetHeadings();
    // Only these two labels change here, so only they are fitted, without the full caption pass.
    FitLabelText(*targetHeading_);
    FitLabelText(*targetLabel_);
    // Unlike StepLockPosition, the note and profile are not reshown: the blank stays the same,
    // only its numbering changes.
    FillBlankColumn();
    // The strip stays; the Stock menu's Receive and Edit act on the blank
    // in the new target's numbering.
    page_.AtSelectedRow([&](store::Table& vehicles) {
        const std::string lock = LockOf(vehicles);
        // Both arguments are evaluated before BlankOfLock runs, so the seek is done by the time
        // CurrentBlank reads the table.
        ShowStock(BlankOfLock(lock, vehicle::SeekBlankOfLock(state_.KeyBlankTable(), lock)));
    });
}

// ---------------------------------------------------------------- Search

void VehicleWindow::SetSearchOpen(bool open)
{
    searchOpen_ = open;
    // Open: 615 twips, leaving room for the boxes below; closed: 1095, covering them.
    searchButton_->resize(searchButton_->width(), Pixels(open ? 615 : 1095));
    makeBox_->setVisible(open);
    typeBox_->setVisible(open);
}

// The first press only opens the boxes and focuses the make box; the second press searches and
// closes them again.
void VehicleWindow::search()
{
    if (!searchOpen_) {
        SetSearchOpen(true);
        makeBox_->setFocus();
        return;
    }

    Hourglass hourglass;
    // The texts are trimmed and upper-cased, then written back, so the boxes show exactly what was
    // searched.
    const std::string makeText = UpperCase1252(TrimBlanks(FromQString(makeBox_->text())));
    const std::string typeText = UpperCase1252(TrimBlanks(FromQString(typeBox_->text())));
    makeBox_->setText(ToQString(makeText));
    typeBox_->setText(ToQString(typeText));

    // An empty table is a search that finds nothing.
    std::optional<store::Bookmark> found;
    // An empty table is not searched; the search counts as failed and beeps.
    if (page_.Ensure() != PageState::Empty) {
        found = vehicle::SearchVehicle(state_.VehicleTable(), makeText, typeText);
        page_.AdoptOrder(); // the search's index stays current, found or not
    }
    if (found) {
        // The page restarts at the found vehicle before it is refilled.
        page_.StartHere();
        FillVehiclePage();
    } else {
        Dialogs().beep();
    }
    // The boxes close whether or not the search found a vehicle.
    SetSearchOpen(false);
}

} // namespace quintar
