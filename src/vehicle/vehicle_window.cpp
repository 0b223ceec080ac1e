/*
 * A vehicle catalogue dialog that shows one page of vehicle rows in four parallel list columns
 * (make, type, year from, year to), a fifth column with the key blank that the selected lock
 * position cross-references for the target supplier, and a marker column. page_ holds the page:
 * FillVehiclePage refills it from the table and renderPage draws it, and renderPage always ends in
 * ShowVehicleDetails, which loads the selected row's note, lock label and profile picture.
 * Buttons, menu items, list presses and mapped keys run through actions_, whose beforeAction hook
 * first settles a pending note in Text3 and redraws a stale page. Load runs once on the first
 * show, and keyPreview_ decides whether a key press goes to the key map or stays with a text box.
 */
#include "vehicle/vehicle_window.h"

#include "look/look.h"
#include "catalogue/page_list.h"
#include "catalogue/blank_details.h"
#include "chart/chart_print.h"
#include "finder/finder_window.h"
#include "chart/chart_texts.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_runner.h"
#include "picture/picture_area.h"
#include "picture/profile_picture.h"
#include "platform/dialog_service.h"
#include "platform/label_fit.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"
#include "vehicle/vehicle_catalogue.h"
#include "vehicle/vehicle_texts.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintar {

namespace {

constexpr int MaxNoteLength = 32000;
constexpr const char* NoLeadingKey = "                    "; // 20 blanks

// Builds one column list of vehicle::PageSize rows, boxed with a one-pixel line and with texts
// never elided; keepsFocus decides whether the list keeps the keyboard focus when used or passes
// it on.
PageList* PageColumn(QWidget* parent, const char* name, const QRect& rect, bool keepsFocus)
{
    auto* list = new PageList(vehicle::PageSize, parent);
    list->setObjectName(name);
    list->setGeometry(rect);
    list->setFrameShape(QFrame::Box);
    list->setLineWidth(1);
    list->setTextElideMode(Qt::ElideNone);
    list->setKeepsFocus(keepsFocus);
    return list;
}

// Gives the notes table only while notes are available and their store is open, and null
// otherwise; ShowVehicleNote hands the result to FindBlankNote as it is.
store::Table* NotesOrNull(AppState& state)
{
    if (state.NotesUnavailable || !state.Notes.isOpen())
        return nullptr;
    return state.Notes.table.get();
}

// Returns a reference, so the out-of-range answer is a function-local static that outlives the
// call; any index below 0 or at or above SupplierCount gets it instead of reading past
// SupplierNames.
const std::string& SupplierName(const AppState& state, int supplier)
{
    static const std::string none;
    if (supplier < 0 || supplier >= SupplierCount)
        return none;
    return state.SupplierNames[static_cast<std::size_t>(supplier)];
}

} // namespace

// -------------------------------------------------------------- VehicleWindow

VehicleWindow::VehicleWindow(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), rules_(state), page_(rules_),
      actions_(*this, [this](QWidget& control, const QEvent& event) { return beforeAction(control, event); })
{
    setObjectName("VehicleWindow");
    setWindowTitle("Mobilaro");
    // Neither context help nor maximise is offered; the fixed-size layout set up in buildControls
    // keeps the size anyway.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetBackground(this, Grey);
    setFont(SansFont(8.25, true));
    // The menus come first: buildControls hands menuBar to the layout, so it must already exist.
    buildMenus();
    buildControls();
    // Made after buildControls because it binds to Text3; its two functions read the notes access
    // and the language at each call, so later language or store changes reach it.
    noteKeeper_ = std::make_unique<NoteKeeper>(
        *Text3, [this] { return NotesOf(state_); }, [this] { return int{state_.Language}; });
    buildKeyMap();
    ApplyDesignColours(*this);
    InstallKeyPreview(*this);
}

VehicleWindow::~VehicleWindow() = default;

void VehicleWindow::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName("menuBar");
    // Keeps the menu bar inside the window, where the layout places it above the client area.
    menuBar->setNativeMenuBar(false);

    mm_datei = menuBar->addMenu("&Datei");
    mm_datei->setObjectName("mm_datei");
    // Delete and import stay hidden until Text1_LostFocus takes a maintenance code from the make
    // box.
    mm_datei_loeschen = mm_datei->addAction(ToQString("&L\xF6schen"));
    mm_datei_loeschen->setObjectName(QString::fromUtf8("mm_datei_löschen"));
    mm_datei_loeschen->setVisible(false);
    mm_datei_import = mm_datei->addAction("&Import");
    mm_datei_import->setObjectName("mm_datei_import");
    mm_datei_import->setVisible(false);
    mm_datei_drucken = mm_datei->addAction(ToQString("&Drucken\x85"));
    mm_datei_drucken->setObjectName("mm_datei_drucken");
    mm_datei_drucken->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mm_datei_finden = mm_datei->addAction(ToQString("&Finden\x85"));
    mm_datei_finden->setObjectName("mm_datei_finden");
    mm_datei_finden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mm_datei_ende = mm_datei->addAction("&Ende");
    mm_datei_ende->setObjectName("mm_datei_ende");
    connect(mm_datei_loeschen, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_loeschen_Click(); }));
    connect(mm_datei_import, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_import_Click(); }));
    // Printing needs no handler of this window: the chart is printed from the shared state alone.
    connect(mm_datei_drucken, &QAction::triggered, this,
            actions_.Guarded([this] { chart::PrintVehicleChart(this, state_); }));
    connect(mm_datei_finden, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_finden_Click(); }));
    connect(mm_datei_ende, &QAction::triggered, this, actions_.Guarded([this] { Command7_Click(); }));

    mm_anbieter = menuBar->addMenu("&Anbieter");
    mm_anbieter->setObjectName("mm_anbieter");
    // Supplier items are numbered from 1, in line with Load's rule that supplier 0 is never a
    // target.
    supplierItems = AddSupplierItems(*mm_anbieter, 1, [this](int supplier) {
        actions_.Run([&] { chooseTarget(supplier); });
    });

    mm_optionen = menuBar->addMenu("&Optionen");
    mm_optionen->setObjectName("mm_optionen");
    mm_opt_sprache = mm_optionen->addMenu("&Sprache");
    mm_opt_sprache->setObjectName("mm_opt_sprache");
    languageItems = AddLanguageItems(*mm_opt_sprache, [this](int language) {
        actions_.Run([&] { chooseLanguage(language); });
    });
}

void VehicleWindow::buildControls()
{
    // The client area has a fixed size in the same units as TwipRect; with SetFixedSize on the
    // layout the dialog is exactly the menu bar plus this area.
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(Pixels(9480), Pixels(6375));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Panel3D1 = RaisedPanel(client, "Panel3D1", TwipRect(120, 120, 4695, 6135));
    Frame1 = GreyFrame(Panel3D1, "Frame1", TwipRect(120, 120, 4455, 5895));
    Panel3D2 = RaisedPanel(client, "Panel3D2", TwipRect(4920, 120, 4455, 6135));
    Frame2 = GreyFrame(Panel3D2, "Frame2", TwipRect(120, 120, 4215, 5895));

    // The vehicle list.
    Label1 = Heading(Frame1, "Label1", TwipRect(120, 120, 1575, 495), "Marke :");
    Label2 = Heading(Frame1, "Label2", TwipRect(1680, 120, 1935, 495), "Typ :");
    // The year headings use the smaller 8.25 font; FitLabelTexts in ApplyVehicleCaptions shrinks
    // them further if a translated text is still too long.
    Label7 = Heading(Frame1, "Label7", TwipRect(3600, 120, 735, 255), "Baujahr", 8.25);
    Label3 = Heading(Frame1, "Label3", TwipRect(3600, 360, 375, 255), "von:", 8.25);
    Label4 = Heading(Frame1, "Label4", TwipRect(3960, 360, 375, 255), "bis:", 8.25);

    // Only the make list keeps the focus; the others pass it on.
    List1 = PageColumn(Frame1, "List1", TwipRect(120, 720, 1575, 3345), true);
    List2 = PageColumn(Frame1, "List2", TwipRect(1680, 720, 1935, 3345), false);
    List3 = PageColumn(Frame1, "List3", TwipRect(3600, 720, 375, 3345), false);
    List4 = PageColumn(Frame1, "List4", TwipRect(3960, 720, 375, 3345), false);

    // Command8 to Command13 move the page: first, page back, row back, row forward, page forward
    // and last, each followed by renderPage.
    Command8 = Button(Frame1, "Command8", TwipRect(120, 4200, 495, 375), "|<<");
    Command9 = Button(Frame1, "Command9", TwipRect(600, 4200, 495, 375), "<<");
    Command10 = Button(Frame1, "Command10", TwipRect(1080, 4200, 495, 375), "<");
    Shape1 = Shape(Frame1, "Shape1", TwipRect(1560, 4200, 1335, 375));
    Command11 = Button(Frame1, "Command11", TwipRect(2880, 4200, 495, 375), ">");
    Command12 = Button(Frame1, "Command12", TwipRect(3360, 4200, 495, 375), ">>");
    Command13 = Button(Frame1, "Command13", TwipRect(3840, 4200, 495, 375), ">>|");

    // While the search is not armed Command1 reaches from 4680 to 5775 and covers the two search
    // boxes at 5400-5775; setSearchArmed cuts it to 615, ending at 5295, so the boxes show below
    // it.
    Command1 = Button(Frame1, "Command1", TwipRect(120, 4680, 4215, 1095), "&Suchen");
    Text1 = SearchBox(Frame1, "Text1", TwipRect(120, 5400, 1575, 375));
    Text2 = SearchBox(Frame1, "Text2", TwipRect(1680, 5400, 1935, 375));
    Shape3 = Shape(Frame1, "Shape3", TwipRect(3600, 5400, 375, 375));
    Shape4 = Shape(Frame1, "Shape4", TwipRect(3960, 5400, 375, 375));

    // The blanks of the page.
    Label9 = Heading(Frame2, "Label9", TwipRect(120, 120, 1815, 495), "Rohling :");
    // List5 gets one cross-reference entry per page row from FillBlankColumn; List6 only carries
    // the marker of the selected row.
    List5 = PageColumn(Frame2, "List5", TwipRect(120, 720, 1455, 3345), false);
    List6 = PageColumn(Frame2, "List6", TwipRect(1560, 720, 255, 3345), false);
    // The marker rows themselves are added in Load.
    List6->MakeMarkerColumn();
    Label6 = Heading(Frame2, "Label6", TwipRect(1920, 120, 2175, 495), "Profil :");
    Picture1 = MakeControl<PictureArea>(Frame2, "Picture1", TwipRect(1920, 720, 2175, 4095));
    // Placed here only at first; Load centres it over Picture1.
    Picture2 = LogoPicture(Frame2, "Picture2");
    Picture2->move(Pixels(2400), Pixels(2160));

    Shape2 = Shape(Frame2, "Shape2", TwipRect(120, 4200, 1695, 1575));
    // The lock label; ShowLockLabel replaces this text whenever LockLabelText has one for the
    // language, position and vehicle kind.
    Label8 = RedLabel(Frame2, "Label8", TwipRect(120, 4320, 1695, 255), "T\xFCr  Lenkrad");
    Command2 = Button(Frame2, "Command2", TwipRect(240, 4680, 615, 255), "<");
    Shape5 = Shape(Frame2, "Shape5", TwipRect(840, 4680, 255, 255));
    Command3 = Button(Frame2, "Command3", TwipRect(1080, 4680, 615, 255), ">");
    // Placeholder until ApplyVehicleCaptions writes the target supplier's name.
    Label5 = RedLabel(Frame2, "Label5", TwipRect(120, 5040, 1695, 255), "Label5");
    Command4 = Button(Frame2, "Command4", TwipRect(240, 5400, 615, 255), "<");
    Shape6 = Shape(Frame2, "Shape6", TwipRect(840, 5400, 255, 255));
    Command5 = Button(Frame2, "Command5", TwipRect(1080, 5400, 615, 255), ">");

    // The note box for the blank of the selected row; the note keeper made in the constructor
    // stores what is typed here.
    Text3 = NoteBox(Frame2, "Text3", TwipRect(1920, 4920, 1215, 855), state_);
    Command7 = Button(Frame2, "Command7", TwipRect(3240, 4920, 855, 855), "&Ende");

    // All six columns in display order; copySelection and SelectRowInLists walk this array to keep
    // one row selected in every column.
    lists_ = {List1, List2, List3, List4, List5, List6};
    for (PageList* list : lists_) {
        // A press goes through actions_.Run, so a pending note is settled before the selection
        // moves.
        connect(list, &PageList::mousePressed, this, [this, list](Qt::MouseButton button, QPoint at) {
            actions_.Run([&] { listPressed(list, button, at); });
        });
        // Every list follows the mouse while a button is held.
        connect(list, &PageList::mouseDragged, this, [this, list] { copySelection(list, true); });
        // When the page is still shown as it was, only the details follow the new row; any other
        // state redraws all columns from page_.
        connect(list, &PageList::mouseReleased, this, actions_.Guarded([this] {
            // The table may have changed under the page since it was shown.
            if (page_.Ensure() == PageState::Shown)
                ShowVehicleDetails();
            else
                renderPage();
        }));
    }

    // Each button handler is wrapped by actions_.Guarded, so beforeAction runs first and can
    // refuse it.
    connect(Command1, &QPushButton::clicked, this, actions_.Guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, actions_.Guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, actions_.Guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, actions_.Guarded([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, actions_.Guarded([this] { Command5_Click(); }));
    connect(Command7, &QPushButton::clicked, this, actions_.Guarded([this] { Command7_Click(); }));
    connect(Command8, &QPushButton::clicked, this, actions_.Guarded([this] { Command8_Click(); }));
    connect(Command9, &QPushButton::clicked, this, actions_.Guarded([this] { Command9_Click(); }));
    connect(Command10, &QPushButton::clicked, this, actions_.Guarded([this] { Command10_Click(); }));
    connect(Command11, &QPushButton::clicked, this, actions_.Guarded([this] { Command11_Click(); }));
    connect(Command12, &QPushButton::clicked, this, actions_.Guarded([this] { Command12_Click(); }));
    connect(Command13, &QPushButton::clicked, this, actions_.Guarded([this] { Command13_Click(); }));

    // The lists come first in the tab order, so a list that passes the focus
    // on never hands it to a text box.
    QWidget* order[] = {List1, List2, List3, List4, List5, List6, Command8, Command9, Command10, Command11,
                        Command12, Command13, Command1, Text1, Text2, Command2, Command3, Command4,
                        Command5, Text3, Command7};
    // Chains neighbouring pairs: the 21 widgets need 20 setTabOrder calls.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ------------------------------------------------------------------- Load

void VehicleWindow::Load()
{
    // showEvent calls Load on every show; loaded_ lets a reshown window keep its page, lock
    // position and captions.
    if (loaded_)
        return;
    loaded_ = true;
    AppState& state = state_;
    // Each first show starts on lock position 1; stepLockPosition keeps it within 1-5 afterwards.
    state.LockPosition = 1;
    // Supplier 0 is never a target here; neither is a value a hand-edited
    // settings file may hold outside the suppliers.
    if (state.TargetSupplier < 1 || state.TargetSupplier >= SupplierCount)
        state.TargetSupplier = 1;
    // Leaves the language at a value the caption tables can serve.
    KeepLanguageInRange(state);

    // The window is centred first, then the logo over the profile area, both once their sizes are
    // known.
    CentreOnScreen(*this);
    CentreOver(*Picture2, *Picture1);

    // The marker column gets its rows once here; renderPage never clears List6.
    List6->clear();
    List6->AddMarkerRows();

    // Names no picture, so the first details display draws.
    shownPictureName_ = NoPictureShown;
    // The captions stand also on an empty table: rows may come by an import.
    ApplyVehicleCaptions();
    // As after an import, Reset makes the page start again from the table's first row;
    // FillVehiclePage then reads and draws it.
    page_.Reset();
    FillVehiclePage();
}

void VehicleWindow::showEvent(QShowEvent* event)
{
    // Load runs before the base class shows the window, so the first paint already has the page.
    Load();
    QDialog::showEvent(event);
}

bool VehicleWindow::event(QEvent* event)
{
    // Every activation is reported to CatalogueWindowActivated, and the event is handled by
    // QDialog as usual.
    if (event->type() == QEvent::WindowActivate)
        CatalogueWindowActivated(*this);
    return QDialog::event(event);
}

// Ignoring the key leaves it to the key preview and text boxes instead of QDialog's Enter and Esc
// handling.
void VehicleWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc act only through the key map, never through the dialog's
    // own default and cancel handling (a text box passes them on).
    event->ignore();
}

void VehicleWindow::done(int result)
{
    // A note being typed, or not yet stored, is saved whichever way the
    // window closes; the person may stay with one that cannot be.
    if (noteEdit_.Open() || noteKeeper_->Unstored()) {
        // Settle(true) tries to store the note; when it fails the person is left in the box and
        // the close is refused by returning before QDialog::done.
        bool settled = true;
        actions_.Run([&] { settled = noteKeeper_->Settle(true); });
        if (!settled) {
            Text3->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Only once the note is settled does the edit end and the key preview take keys again.
        noteEdit_.End();
        keyPreview_ = true;
    }
    QDialog::done(result);
}

void VehicleWindow::Command7_Click()
{
    // reject goes through done, so closing by Ende or Esc also settles the note first.
    reject();
}

void VehicleWindow::mm_datei_finden_Click()
{
    AppState& state = state_;
    // The finder starts in the current target supplier's numbering and runs modally; closing it
    // without a chosen blank leaves this window as it was.
    finder::FinderWindow finder(state.TargetSupplier, this);
    if (finder.exec() != QDialog::Accepted || !finder.Chosen())
        return;
    // The two catalogue windows never run at once: this one closes, and the
    // start window opens the key-blank window on the chosen blank.
    state.BlankToShow = AppState::ChosenBlank{finder.Chosen()->numbering, finder.Chosen()->row};
    // Closed only after BlankToShow is set, so the start window finds the choice.
    reject();
}

void VehicleWindow::mm_datei_loeschen_Click()
{
    AppState& state = state_;
    // deleted is false after No or an early failure, yet the page is still refilled when the
    // table's index no longer matches the order the page was read in.
    const bool deleted = maintenance::RunDeleteAll(maintenance::Catalogue::Vehicles);
    if (!state.Vehicles.isOpen()) {
        // Not even the old store could be opened again; the failure was reported.
        reject();
        return;
    }
    // After No, or a failure before the store was closed, nothing changed.
    if (!deleted && state.VehicleTable().Index() == page_.Order())
        return;
    // The note box keeps its text: clearing it would let the next focus
    // change save the blank's note as empty and delete it.
    page_.Reset();
    // The page starts again from the first row of whatever the table now holds.
    FillVehiclePage();
}

void VehicleWindow::mm_datei_import_Click()
{
    const maintenance::CatalogueImportRun run =
        maintenance::RunCatalogueImport(*this, maintenance::Catalogue::Vehicles, {Frame1, Frame2});
    // Both stores are needed: the page reads vehicles and the blank column reads key blanks.
    if (!state_.Vehicles.isOpen() || !state_.KeyBlanks.isOpen()) {
        // Emptying the demo could not even open an old store again; the failure was reported.
        reject();
        return;
    }
    // Rows may have come into the table: the next move shows them from the
    // first row. The page itself is not refilled, unless the demo was
    // emptied under it.
    page_.Reset();
    if (run.demoEmptied)
        FillVehiclePage();
}

// --------------------------------------------------------------- Captions

void VehicleWindow::ApplyVehicleCaptions()
{
    AppState& state = state_;
    // For a language outside 1-5 VehicleCaptionsFor gives null: labels and buttons keep their
    // texts while the menus take whatever captions_ holds after Clear.
    captions_.Clear();
    setWindowTitle("Motolog");

    // The target name is set for every language, with " :" only on the column heading.
    const std::string& target = SupplierName(state, state.TargetSupplier);
    Label9->setText(ToQString(target + " :"));
    Label5->setText(ToQString(target));

    if (const vehicle::VehicleCaptions* captions = vehicle::VehicleCaptionsFor(state.Language)) {
        captions_.MenuTexts[10] = captions->fileMenu;
        captions_.MenuTexts[11] = captions->importItem;
        captions_.MenuTexts[13] = captions->exitItem;
        captions_.MenuTexts[20] = captions->supplierMenu;
        captions_.MenuTexts[30] = captions->optionsMenu;
        captions_.MenuTexts[31] = captions->languageMenu;
        // languageNames is indexed 0-4 but LanguageNames 1-5, so LanguageNames[n] names language
        // n.
        for (std::size_t i = 0; i < 5; ++i)
            captions_.LanguageNames[i + 1] = captions->languageNames[i];
        Label1->setText(ToQString(captions->label1));
        Label2->setText(ToQString(captions->label2));
        Label3->setText(ToQString(captions->label3));
        Label4->setText(ToQString(captions->label4));
        Label6->setText(ToQString(captions->label6));
        Label7->setText(ToQString(captions->label7));
        Command1->setText(ToQString(captions->command1));
        Command7->setText(ToQString(captions->command7));
    }

    // The print and find texts come from their own modules, so they follow the language even when
    // this window's tables have no captions for it.
    mm_datei->setTitle(ToQString(captions_.MenuTexts[10]));
    mm_datei_import->setText(ToQString(captions_.MenuTexts[11]));
    mm_datei_drucken->setText(ToQString(chart::ChartTextsFor(state.Language).printItem));
    mm_datei_finden->setText(ToQString(finder::FinderMenuCaption(state.Language)));
    mm_datei_ende->setText(ToQString(captions_.MenuTexts[13]));
    mm_anbieter->setTitle(ToQString(captions_.MenuTexts[20]));
    mm_optionen->setTitle(ToQString(captions_.MenuTexts[30]));
    mm_opt_sprache->setTitle(ToQString(captions_.MenuTexts[31]));
    SetLanguageCaptions(languageItems, captions_);
    // A text longer than its placed box (the year headings) is drawn smaller.
    FitLabelTexts(*this);
}

void VehicleWindow::ShowLockLabel()
{
    const AppState& state = state_;
    // Without a text the label keeps its current one, but it is fitted again either way.
    if (auto text = vehicle::LockLabelText(state.Language, state.LockPosition, vehicleKind_))
        Label8->setText(ToQString(*text));
    FitLabelText(*Label8);
}

void VehicleWindow::chooseLanguage(int language)
{
    // The language is stored as given; every caption lookup answers nothing for a value outside
    // 1-5.
    state_.Language = static_cast<std::int16_t>(language);
    ShowLockLabel();
    // The lock label is set before the captions, and both refit their texts.
    ApplyVehicleCaptions();
}

void VehicleWindow::chooseTarget(int supplier)
{
    // Unlike the arrow buttons in stepTarget, a supplier chosen from the menu refills and redraws
    // the whole page.
    state_.TargetSupplier = static_cast<std::int16_t>(supplier);
    ApplyVehicleCaptions();
    FillVehiclePage();
}

// ------------------------------------------------------------------- Page

void VehicleWindow::FillVehiclePage()
{
    // Refill reads the rows; renderPage only draws what page_ already holds.
    page_.Refill();
    renderPage();
}

void VehicleWindow::renderPage()
{
    // Only the four vehicle columns are cleared here: FillBlankColumn clears List5 itself, and
    // List6 keeps its marker rows.
    for (PageList* list : {List1, List2, List3, List4})
        list->clear();
    // Each page row holds make, type, year from and year to in fields 0-3.
    for (const PageRow& row : page_.Rows()) {
        List1->addItem(ToQString(row[0]));
        List2->addItem(ToQString(row[1]));
        List3->addItem(ToQString(row[2]));
        List4->addItem(ToQString(row[3]));
    }
    FillBlankColumn();
    // Selects page_'s row in all six columns, with the marker moved in List6.
    SelectRowInLists({lists_.begin(), lists_.end()}, *List6, page_.Selected());
    // The lock label follows the selected vehicle's kind: the details set it.
    ShowVehicleDetails();
}

// Returns whether the wrapped action may run; false keeps the person in the note box.
bool VehicleWindow::beforeAction(QWidget& control, const QEvent& event)
{
    // Typing or clicking in the note box goes on with its note.
    if (&control == Text3 || Text3->isAncestorOf(&control))
        return true;
    // With no edit open but a note still unstored, Settle(false) tries to store it; if that fails
    // the action is refused.
    if (!noteEdit_.Open() && !noteKeeper_->Settle(false)) {
        Text3->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const bool key = event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride;
    // While a note is edited, or a key goes to a search box, the page is not redrawn under the
    // typing.
    if (noteEdit_.Open() || (key && (&control == Text1 || &control == Text2)))
        return true;
    refreshStalePage();
    return true;
}

void VehicleWindow::refreshStalePage()
{
    // Before Load there is no page to refresh; afterwards only a page that page_ reports as stale
    // is refilled.
    if (!loaded_ || !page_.Stale())
        return;
    FillVehiclePage();
}

void VehicleWindow::FillBlankColumn()
{
    AppState& state = state_;
    List5->clear();
    // An empty page leaves List5 empty and its selection untouched.
    const int rows = page_.RowCount();
    if (rows == 0)
        return;
    // The lock field is chosen by the current lock position, so the column shows blanks for that
    // one lock.
    const char* lockField = vehicle::LockFieldName(state.LockPosition);
    page_.ForEachRow([&](store::Table& vehicles, int) {
        const std::string lock = vehicle::ReadStored(vehicles, lockField);
        // Each entry is the target supplier's cross-reference for that row's lock, looked up in
        // the key blank table.
        List5->addItem(ToQString(vehicle::CrossReferenceEntry(state.KeyBlankTable(), lock, state.TargetSupplier)));
    });
    // Rows the table no longer has still get an entry, so the columns stay in step.
    while (List5->count() < rows)
        List5->addItem(QString());
    // For example, a page of 12 rows whose table now gives only 10 gets two empty entries above,
    // and the selected row is then set again.
    if (page_.Selected() >= 0)
        List5->setCurrentRow(page_.Selected());
}

void VehicleWindow::ShowVehicleDetails()
{
    AppState& state = state_;
    // A note being typed, or not yet stored, belongs to the blank it began
    // on: store it before the box shows a note again, then go on under the
    // shown blank's key. One the person stays with stays in the box, under
    // its blank.
    const bool editing = noteEdit_.Open();
    // keepNote is true when the pending note could not be stored and the person stays with it: the
    // box then keeps it instead of showing the new blank's note.
    const bool keepNote = !noteKeeper_->Settle(editing);
    // shown tells whether a selected row could be visited at all; the lambda runs only for that
    // row.
    const bool shown = page_.AtSelectedRow([&](store::Table& vehicles) {
        const std::string lock = vehicle::ReadStored(vehicles, vehicle::LockFieldName(state.LockPosition));
        if (!keepNote) {
            if (vehicle::SeekBlankOfLock(state.KeyBlankTable(), lock))
                ShowVehicleNote();
            else
                Text3->clear();
        }

        // The kind is read for each shown row, so the lock label changes between car, lorry and
        // motorcycle wording.
        vehicleKind_ = vehicle::ReadVehicleKind(vehicles);
        ShowLockLabel();

        std::optional<std::string> picture;
        // The picture is looked up only for a non-empty lock and an open picture store; otherwise
        // ShowProfile gets no picture, and shownPictureName_ lets it skip a redraw of the same
        // name.
        const std::string pictureName = PictureNameOf(lock);
        if (!vehicle::IsEmptyLock(lock) && state.Pictures.isOpen())
            picture = FindStoredPicture(state.PictureTable(), pictureName);
        ShowProfile(*Picture1, *Picture2, shownPictureName_, picture, pictureName);
    });
    // An edit that was open goes on under the newly shown blank's key, but only when a row was
    // shown and its note settled.
    if (editing && shown && !keepNote) {
        ComputeNoteKey();
        noteKeeper_->Begin(currentNoteKey_);
    }
}

void VehicleWindow::ShowVehicleNote()
{
    AppState& state = state_;
    // Read first: a note that cannot be read leaves the box as it was.
    const auto note = FindBlankNote(NotesOrNull(state_), state.KeyBlankTable());
    ShowNoteInBox(Text3, note);
}

// ------------------------------------------------------------- Navigation

void VehicleWindow::Command8_Click()
{
    // Each move is drawn at once; renderPage also refreshes the blank column and details.
    page_.First();
    renderPage();
}

void VehicleWindow::Command9_Click()
{
    page_.PageBack();
    renderPage();
}

void VehicleWindow::Command10_Click()
{
    page_.RowBack();
    renderPage();
}

void VehicleWindow::Command11_Click()
{
    page_.RowForward();
    renderPage();
}

void VehicleWindow::Command12_Click()
{
    page_.PageForward();
    renderPage();
}

void VehicleWindow::Command13_Click()
{
    page_.Last();
    renderPage();
}

// ------------------------------------------------------ Lists under the mouse

void VehicleWindow::copySelection(PageList* from, bool moveMarker)
{
    // SelectedRowIn gives -1 for a row at or beyond the page's rows.
    const int rows = page_.RowCount();
    const int row = SelectedRowIn(*from, rows);
    if (row < 0) {
        // A click below the page's last row: the page keeps its selection.
        if (page_.Selected() >= 0)
            from->setCurrentRow(page_.Selected());
        return;
    }
    page_.Select(row);
    // A column shorter than the row is skipped instead of being given an invalid row.
    for (PageList* list : lists_)
        if (list != from && row < list->count())
            list->setCurrentRow(row);
    if (moveMarker)
        List6->MarkRow(row);
}

void VehicleWindow::listPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition)
{
    // On an empty page a press selects nothing and opens no pop-up.
    if (page_.RowCount() == 0)
        return;
    copySelection(list, true);
    if (list == List5 && button == Qt::RightButton) {
        // The pop-up takes the release: the details follow the row first, so
        // the note box never holds another vehicle's note.
        ShowVehicleDetails();
        mm_anbieter->popup(globalPosition);
    }
}

// ------------------------------------------- Lock position and target supplier

void VehicleWindow::stepLockPosition(int step)
{
    AppState& state = state_;
    // Wraps around within 1-5: from 1 one step back gives 5, and from 5 one step forward gives 1.
    int position = state.LockPosition + step;
    if (position < 1)
        position = 5;
    if (position > 5)
        position = 1;
    state.LockPosition = static_cast<std::int16_t>(position);
    // The column comes first, then the label and details for the new lock field.
    FillBlankColumn();
    ShowLockLabel();
    ShowVehicleDetails();
}

void VehicleWindow::stepTarget(int step)
{
    AppState& state = state_;
    // Wraps within 1 to SupplierCount-1, never landing on 0; with a SupplierCount of 8, 7 plus one
    // gives 1 and 1 minus one gives 7.
    int target = state.TargetSupplier + step;
    if (target < 1)
        target = SupplierCount - 1;
    if (target >= SupplierCount)
        target = 1;
    state.TargetSupplier = static_cast<std::int16_t>(target);
    const std::string& name = SupplierName(state, target);
    Label9->setText(ToQString(name + " :"));
    Label5->setText(ToQString(name));
    // Only the two changed labels are fitted, not the whole window as in ApplyVehicleCaptions.
    FitLabelText(*Label9);
    FitLabelText(*Label5);
    // Only the blank column is rebuilt; the details are not redrawn on a target change.
    FillBlankColumn();
}

void VehicleWindow::Command2_Click() { stepLockPosition(-1); }
void VehicleWindow::Command3_Click() { stepLockPosition(+1); }
void VehicleWindow::Command4_Click() { stepTarget(-1); }
void VehicleWindow::Command5_Click() { stepTarget(+1); }

// ---------------------------------------------------------------- Search

void VehicleWindow::setSearchArmed(bool armed)
{
    searchArmed_ = armed;
    // Armed the button is 615 tall and the boxes show below it; disarmed it is 1095 and covers
    // them again.
    Command1->resize(Command1->width(), Pixels(armed ? 615 : 1095));
    Text1->setVisible(armed);
    Text2->setVisible(armed);
}

void VehicleWindow::Command1_Click()
{
    // The first click only opens the search boxes and puts the focus in the make box; the next
    // click searches.
    if (!searchArmed()) {
        setSearchArmed(true);
        Text1->setFocus();
        return;
    }

    Hourglass hourglass;
    // Both texts are trimmed and upper-cased, then written back so the boxes show exactly what was
    // searched for.
    const std::string makeText = UpperCase1252(TrimBlanks(FromQString(Text1->text())));
    const std::string typeText = UpperCase1252(TrimBlanks(FromQString(Text2->text())));
    Text1->setText(ToQString(makeText));
    Text2->setText(ToQString(typeText));

    // An empty table is a search that finds nothing.
    std::optional<store::Bookmark> found;
    // The search runs only on a non-empty table; AdoptOrder then takes over the index the search
    // left current.
    if (page_.Ensure() != PageState::Empty) {
        found = vehicle::SearchVehicle(state_.VehicleTable(), makeText, typeText);
        page_.AdoptOrder(); // the search's index stays current, found or not
    }
    if (found) {
        // A hit makes the page start at the found row and redraws it; a miss only beeps and leaves
        // the page.
        page_.StartHere();
        FillVehiclePage();
    } else {
        Dialogs().beep();
    }
    // Whether found or not, the search boxes close again.
    setSearchArmed(false);
}

void VehicleWindow::Text1_GotFocus()
{
    // With the key preview off, Return in the box reaches the search-box branch of eventFilter
    // instead of the key map.
    keyPreview_ = false;
    Text1->selectAll();
}

void VehicleWindow::Text1_LostFocus()
{
    // When a maintenance code was taken from the box, the hidden delete and import items are
    // shown.
    if (TakeMaintenanceCode(*Text1, state_.MaintenanceCode)) {
        mm_datei_loeschen->setVisible(true);
        mm_datei_import->setVisible(true);
    }
    keyPreview_ = true;
}

void VehicleWindow::Text2_GotFocus()
{
    keyPreview_ = false;
    Text2->selectAll();
}

void VehicleWindow::Text2_LostFocus()
{
    // The code typed here unlocks nothing, but is not left readable either.
    TakeMaintenanceCode(*Text2, state_.MaintenanceCode);
    keyPreview_ = true;
}

// ------------------------------------------------------------------ Notes

void VehicleWindow::Text3_GotFocus()
{
    // The key preview stays off while the note box has the focus, so arrows and Enter edit the
    // text.
    keyPreview_ = false;
    // A note not yet stored keeps its box and its key.
    if (noteKeeper_->Unstored())
        return;
    // The key is worked out first, the stored note shown again, and only then does the keeper
    // begin under that key.
    ComputeNoteKey();
    showStoredNoteAnew();
    noteKeeper_->Begin(currentNoteKey_);
}

void VehicleWindow::showStoredNoteAnew()
{
    AppState& state = state_;
    const NotesAccess notes = NotesOf(state);
    // With no notes store or no selected row the box is left as it is.
    if (!notes || page_.Selected() < 0)
        return;
    try {
        // The notes database is refreshed before the read; a StoreError from either is caught,
        // leaving the box untouched.
        notes.database->Refresh();
        page_.AtSelectedRow([&](store::Table& vehicles) {
            const std::string lock = vehicle::ReadStored(vehicles, vehicle::LockFieldName(state.LockPosition));
            if (vehicle::SeekBlankOfLock(state.KeyBlankTable(), lock))
                ShowVehicleNote();
        });
    } catch (const store::StoreError&) {
        // The box stays as it is; the save tells of a store that cannot be reached.
    }
}

void VehicleWindow::ComputeNoteKey()
{
    AppState& state = state_;
    currentNoteKey_.clear();
    // An empty key means a note typed now is not saved anywhere.
    if (page_.Ensure() == PageState::Empty)
        return;
    const int row = page_.Selected();
    // An empty List5 entry for the row means no cross-reference, and so no key.
    if (row < 0 || row >= List5->count() || TrimBlanks(FromQString(List5->item(row)->text())).empty())
        return; // no cross-reference in the target's numbering: nothing is saved
    page_.AtSelectedRow([&](store::Table& vehicles) {
        store::Table& keyBlanks = state.KeyBlankTable();
        const std::string lock = vehicle::ReadStored(vehicles, vehicle::LockFieldName(state.LockPosition));
        if (vehicle::SeekBlankOfLock(keyBlanks, lock))
            currentNoteKey_ = FirstNoteKey(keyBlanks);
    });
}

void VehicleWindow::Text3_LostFocus(bool clickFollows)
{
    // clickFollows says whether the focus left by a mouse click, which the keeper is told on
    // leaving.
    keyPreview_ = true;
    noteKeeper_->Leave(clickFollows);
}

// ------------------------------------------------------------- Keyboard

bool VehicleWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Focus events of the three text boxes are sorted by their trackers into entering and leaving;
    // key presses are handled further below.
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (watched == Text1) {
            if (makeEdit_.Entered(*event))
                Text1_GotFocus();
            else if (makeEdit_.Left(*event))
                Text1_LostFocus();
        } else if (watched == Text2) {
            if (typeEdit_.Entered(*event))
                Text2_GotFocus();
            else if (typeEdit_.Left(*event))
                Text2_LostFocus();
        } else if (watched == Text3) {
            // The box is about to take a note: the page and note as they are now.
            if (type == QEvent::FocusIn && !noteEdit_.Open())
                actions_.Run([this] { refreshStalePage(); });
            if (noteEdit_.Entered(*event)) {
                actions_.Run([this] { Text3_GotFocus(); });
            } else if (noteEdit_.Left(*event)) {
                // A mouse focus change means a click on another control follows the leaving.
                const bool click = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                actions_.Run([this, click] { Text3_LostFocus(click); });
            }
        }
    } else if (type == QEvent::KeyPress && (watched == Text1 || watched == Text2) && !keyPreview_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Text1) {
                Text2->setFocus(Qt::TabFocusReason);
            } else {
                // The preview is turned back on before the search, whose disarming can hide the
                // box that still holds the focus.
                keyPreview_ = true;
                actions_.Run([this] { Command1_Click(); });
            }
            return true;
        }
        return false;
    }
    // Keys reach the key map only while the preview is on; DispatchKey decides whether the event
    // is consumed.
    if (type == QEvent::KeyPress && keyPreview_)
        return DispatchKey(keyMap_, *static_cast<QKeyEvent*>(event), *this);
    return QDialog::eventFilter(watched, event);
}

void VehicleWindow::buildKeyMap()
{
    // Left and Right have a second action for a modified key: plain they step the target supplier,
    // modified they step the lock position.
    keyMap_ = {
        {Qt::Key_Return, [this] { Command1_Click(); }},
        {Qt::Key_Enter, [this] { Command1_Click(); }},
        {Qt::Key_Escape, [this] { Command7_Click(); }},
        {Qt::Key_PageUp, [this] { Command9_Click(); }},
        {Qt::Key_PageDown, [this] { Command12_Click(); }},
        {Qt::Key_End, [this] { Command13_Click(); }},
        {Qt::Key_Home, [this] { Command8_Click(); }},
        {Qt::Key_Left, [this] { Command4_Click(); }, [this] { Command2_Click(); }},
        {Qt::Key_Up, [this] { Command10_Click(); }},
        {Qt::Key_Right, [this] { Command5_Click(); }, [this] { Command3_Click(); }},
        {Qt::Key_Down, [this] { Command11_Click(); }},
    };
    // Every binding, modified ones included, is wrapped like the buttons, so keys also go through
    // beforeAction.
    for (KeyBinding& binding : keyMap_) {
        binding.action = actions_.Guarded(binding.action);
        if (binding.modifiedAction)
            binding.modifiedAction = actions_.Guarded(binding.modifiedAction);
    }
}

} // namespace quintar
