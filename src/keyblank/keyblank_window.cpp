/*
 * Builds and runs the key-blank dialog: the master supplier's numbers in List1 beside the target
 * supplier's in List5 with a marker column, navigation buttons, a search box, a profile picture, a
 * note box and the menus. Buttons, menu items and mapped keys go through actions_, whose
 * BeforeAction settles a pending note and refreshes a stale page before the action runs. Each
 * navigation step moves page_ and then calls ShowPage, which redraws the lists and shows the
 * picture and note of the selected row. Master, target and language live in AppState; general
 * search moves the master to supplier 0, steps through the suppliers, and restores the saved
 * supplier when it ends.
 */
#include "keyblank/keyblank_window.h"

#include "look/look.h"
#include "catalogue/page_list.h"
#include "catalogue/blank_details.h"
#include "chart/chart_print.h"
#include "finder/finder_window.h"
#include "chart/chart_texts.h"
#include "keyblank/keyblank_captions.h"
#include "keyblank/keyblank_page.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_runner.h"
#include "maintenance/picture_import_window.h"
#include "picture/picture_area.h"
#include "platform/dialog_service.h"
#include "platform/label_fit.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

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

#include <algorithm>

namespace quintar {

namespace {

// Command1 sits at y 4680. When the box is closed it is 855 twips tall and reaches 5535, covering
// the spot where Text1 sits. When the box is open it is 375 tall and ends at 5055, leaving Text1
// at 5160 visible below it.
constexpr int SearchButtonClosed = 855; // twips: box closed
constexpr int SearchButtonOpen = 375;   // twips: box open, Text1 below the button
constexpr int NoteLimit = 32000;

PageList* PageColumn(QWidget* parent, const char* name, const QRect& geometry)
{
    // Each column holds PageSize rows, the same count the page model fills.
    auto* list = new PageList(PageSize, parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setGeometry(geometry);
    // A right press offers the suppliers and leaves the highlight where it is.
    list->setSelectingButtons(Qt::LeftButton);
    return list;
}

void AddRow(QListWidget* list, const std::string& text1252)
{
    // Row texts are Windows-1252 and are converted for display.
    list->addItem(ToQString(text1252));
}

} // namespace

// rules_ reads the shared state, page_ runs over rules_, and actions_ calls BeforeAction before
// each guarded action. If BeforeAction returns false, the action does not run.
KeyBlankWindow::KeyBlankWindow(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), rules_(state), page_(rules_),
      actions_(*this, [this](QWidget& control, const QEvent& event) { return BeforeAction(control, event); })
{
    setObjectName(QStringLiteral("KeyBlankWindow"));
    setWindowTitle(QStringLiteral("Quintar"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(SansFont(8.25, true));
    setAutoFillBackground(true);

    BuildControls();
    // The note keeper needs Text2, so it is made after BuildControls. Its lambdas fetch the notes
    // access and the language at each call, so later changes to either are seen.
    noteKeeper_ = std::make_unique<NoteKeeper>(
        *Text2, [this] { return NotesOf(state_); }, [this] { return int{state_.Language}; });
    BuildMenus();
    BuildKeyMap();
    ApplyDesignColours(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client_);
    // The fixed size constraint makes the dialog exactly the fixed client area plus the menu bar.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    InstallKeyPreview(*this);
}

KeyBlankWindow::~KeyBlankWindow() = default;

void KeyBlankWindow::BuildControls()
{
    client_ = new QWidget(this);
    // Pixels converts twips, so the client area is 8160 by 6120 twips.
    client_->setFixedSize(Pixels(8160), Pixels(6120));

    Panel3D1 = RaisedPanel(client_, "Panel3D1", TwipRect(120, 120, 2775, 5895));
    Frame1 = GroupFrame(Panel3D1, "Frame1", TwipRect(120, 120, 2535, 5655));
    Label1 = Heading(Frame1, "Label1", TwipRect(120, 120, 2295, 495), "Marke :");
    List1 = PageColumn(Frame1, "List1", TwipRect(120, 720, 2295, 3345));
    Command8 = Button(Frame1, "Command8", TwipRect(120, 4200, 375, 375), "|<<");
    Command9 = Button(Frame1, "Command9", TwipRect(480, 4200, 375, 375), "<<");
    Command10 = Button(Frame1, "Command10", TwipRect(840, 4200, 375, 375), "<");
    Shape1 = Shape(Frame1, "Shape1", TwipRect(1200, 4200, 135, 375));
    Command11 = Button(Frame1, "Command11", TwipRect(1320, 4200, 375, 375), ">");
    Command12 = Button(Frame1, "Command12", TwipRect(1680, 4200, 375, 375), ">>");
    Command13 = Button(Frame1, "Command13", TwipRect(2040, 4200, 375, 375), ">>|");
    // Command1 starts at its closed height. Text1 below it is hidden when ApplyCaptions calls
    // CloseSearchBox during load.
    Command1 = Button(Frame1, "Command1", TwipRect(120, 4680, 2295, SearchButtonClosed), "&Suchen");
    Text1 = SearchBox(Frame1, "Text1", TwipRect(120, 5160, 2295, 360));

    Panel3D2 = RaisedPanel(client_, "Panel3D2", TwipRect(3000, 120, 5055, 5895));
    Frame2 = GroupFrame(Panel3D2, "Frame2", TwipRect(120, 120, 4815, 5655));
    Label9 = Heading(Frame2, "Label9", TwipRect(120, 120, 2295, 495), "Rohling :");
    List5 = PageColumn(Frame2, "List5", TwipRect(120, 720, 2055, 3345));
    List6 = PageColumn(Frame2, "List6", TwipRect(2160, 720, 255, 3345));
    // List6 holds only markers; its rows are added in Form_Load by AddMarkerRows and are not
    // cleared by RenderPage.
    List6->MakeMarkerColumn();
    // Of the three lists only List1 holds the keyboard focus.
    List5->setKeepsFocus(false);
    List6->setKeepsFocus(false);
    Command4 = Button(Frame2, "Command4", TwipRect(120, 4200, 375, 375), "<");
    Shape2 = Shape(Frame2, "Shape2", TwipRect(480, 4200, 1575, 375));
    Command5 = Button(Frame2, "Command5", TwipRect(2040, 4200, 375, 375), ">");
    Label6 = Heading(Frame2, "Label6", TwipRect(2520, 120, 2175, 495), "Profil :");
    Picture1 = MakeControl<PictureArea>(Frame2, "Picture1", TwipRect(2520, 720, 2175, 3855));
    Picture2 = LogoPicture(Frame2, "Picture2");
    Text2 = NoteBox(Frame2, "Text2", TwipRect(120, 4680, 2295, 855), state_);
    Command7 = Button(Frame2, "Command7", TwipRect(2520, 4680, 2175, 855), "&Ende");

    // Guarded wraps each handler so that BeforeAction runs first and can cancel the click.
    connect(Command1, &QPushButton::clicked, this, actions_.Guarded([this] { Command1_Click(); }));
    connect(Command4, &QPushButton::clicked, this, actions_.Guarded([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, actions_.Guarded([this] { Command5_Click(); }));
    connect(Command7, &QPushButton::clicked, this, actions_.Guarded([this] { Command7_Click(); }));
    connect(Command8, &QPushButton::clicked, this, actions_.Guarded([this] { Command8_Click(); }));
    connect(Command9, &QPushButton::clicked, this, actions_.Guarded([this] { Command9_Click(); }));
    connect(Command10, &QPushButton::clicked, this, actions_.Guarded([this] { Command10_Click(); }));
    connect(Command11, &QPushButton::clicked, this, actions_.Guarded([this] { Command11_Click(); }));
    connect(Command12, &QPushButton::clicked, this, actions_.Guarded([this] { Command12_Click(); }));
    connect(Command13, &QPushButton::clicked, this, actions_.Guarded([this] { Command13_Click(); }));

    for (PageList* list : {List1, List5, List6}) {
        // A press carries the button and position into List_MouseDown, so the selection is
        // synchronised on the press. A right press on List1 also opens the supplier menu.
        connect(list, &PageList::mousePressed, this, [this, list](Qt::MouseButton button, QPoint at) {
            actions_.Run([&] { List_MouseDown(list, button, at); });
        });
        // On release, a page that is still shown needs only the details redrawn; otherwise the
        // whole page is rendered again from page_.
        connect(list, &PageList::mouseReleased, this, actions_.Guarded([this] {
            // The table may have changed under the page since it was shown.
            if (page_.Ensure() == PageState::Shown)
                ShowKeyBlankDetails();
            else
                ShowPage();
        }));
    }
    // Dragging through List1 carries the highlight and the marker along.
    connect(List1, &PageList::mouseDragged, this, [this] { SyncSelection(List1); });
}

void KeyBlankWindow::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MenuBar"));
    // Captions are Windows-1252 literals, and each action gets an object name like the window's
    // other controls.
    auto action = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* item = menu->addAction(ToQString(caption));
        item->setObjectName(QString::fromUtf8(name));
        return item;
    };

    mm_datei = menuBar_->addMenu(QStringLiteral("&Datei"));
    mm_datei->setObjectName(QStringLiteral("mm_datei"));
    mm_datei_bildimport = action(mm_datei, "mm_datei_bildimport", "Bild Import");
    mm_datei_löschen = action(mm_datei, "mm_datei_löschen", "Daten L\xF6schen");
    mm_datei_import = action(mm_datei, "mm_datei_import", "Daten Import");
    mm_datei_drucken = action(mm_datei, "mm_datei_drucken", "&Drucken\x85");
    mm_datei_drucken->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mm_datei_finden = action(mm_datei, "mm_datei_finden", "&Finden\x85");
    mm_datei_finden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mm_datei_ende = action(mm_datei, "mm_datei_ende", "&Ende");
    // The three maintenance items stay hidden until Text1_LostFocus accepts a maintenance code
    // typed into the search box.
    for (QAction* hidden : {mm_datei_bildimport, mm_datei_löschen, mm_datei_import})
        hidden->setVisible(false);
    connect(mm_datei_bildimport, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_bildimport_Click(); }));
    connect(mm_datei_löschen, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_löschen_Click(); }));
    connect(mm_datei_import, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_import_Click(); }));
    connect(mm_datei_drucken, &QAction::triggered, this,
            actions_.Guarded([this] { chart::PrintKeyBlankChart(this, state_); }));
    connect(mm_datei_finden, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_finden_Click(); }));
    connect(mm_datei_ende, &QAction::triggered, this, actions_.Guarded([this] { mm_datei_ende_Click(); }));

    mm_anbieter = menuBar_->addMenu(QStringLiteral("&Anbieter"));
    mm_anbieter->setObjectName(QStringLiteral("mm_anbieter"));
    // Each supplier item passes its supplier number to SupplierMenu_Click through actions_.Run.
    supplierItems_ = AddSupplierItems(*mm_anbieter, 0, [this](int s) { actions_.Run([&] { SupplierMenu_Click(s); }); });
    mm_füll = mm_anbieter->addSeparator();
    mm_füll->setObjectName(QStringLiteral("mm_füll"));
    mm_Suche = action(mm_anbieter, "mm_Suche", "&General Suche");
    mm_Suche->setShortcut(Qt::Key_F2);
    // The check mark on the F2 item is the general-search mode that GeneralSearchOn reads.
    mm_Suche->setCheckable(true);
    mm_Weitersuchen = action(mm_anbieter, "mm_Weitersuchen", "Weitersuchen");
    mm_Weitersuchen->setShortcut(Qt::Key_F3);
    // Continuing (F3) is enabled only while general search is on; mm_Suche_Click and
    // EndGeneralSearch switch it on and off.
    mm_Weitersuchen->setEnabled(false);
    connect(mm_Suche, &QAction::triggered, this, [this] {
        // The check mark is the mode: undo the automatic toggle, the handler decides.
        mm_Suche->setChecked(!mm_Suche->isChecked());
        actions_.Run([this] { mm_Suche_Click(); });
    });
    connect(mm_Weitersuchen, &QAction::triggered, this, actions_.Guarded([this] { mm_Weitersuchen_Click(); }));

    mm_optionen = menuBar_->addMenu(QStringLiteral("&Optionen"));
    mm_optionen->setObjectName(QStringLiteral("mm_optionen"));
    mm_opt_sprache = mm_optionen->addMenu(QStringLiteral("&Sprache"));
    mm_opt_sprache->setObjectName(QStringLiteral("mm_opt_sprache"));
    // Each language item passes its language number to LanguageMenu_Click.
    languageItems_ = AddLanguageItems(*mm_opt_sprache, [this](int language) {
        actions_.Run([&] { LanguageMenu_Click(language); });
    });
}

// ---------------------------------------------------------------- keyboard

void KeyBlankWindow::BuildKeyMap()
{
    // Enter searches and Esc closes. Page Up, Page Down, Home and End move by page or to the ends,
    // Up and Down move one row, and Left and Right step the target supplier.
    keyMap_ = {
        {Qt::Key_Return, [this] { Command1_Click(); }}, {Qt::Key_Enter, [this] { Command1_Click(); }},
        {Qt::Key_Escape, [this] { Command7_Click(); }}, {Qt::Key_PageUp, [this] { Command9_Click(); }},
        {Qt::Key_PageDown, [this] { Command12_Click(); }}, {Qt::Key_End, [this] { Command13_Click(); }},
        {Qt::Key_Home, [this] { Command8_Click(); }},      {Qt::Key_Left, [this] { Command4_Click(); }},
        {Qt::Key_Up, [this] { Command10_Click(); }},       {Qt::Key_Right, [this] { Command5_Click(); }},
        {Qt::Key_Down, [this] { Command11_Click(); }},
    };
    // The handlers are wrapped after the map is built, so a key runs BeforeAction exactly as the
    // matching button does.
    for (KeyBinding& binding : keyMap_)
        binding.action = actions_.Guarded(binding.action);
}

bool KeyBlankWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in the search box always runs the search and is consumed here. keyPreview_ is
        // switched on beforehand because a search that runs closes the box and moves the focus
        // away; if the focus stays in the box, typing goes on.
        if (watched == Text1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            keyPreview_ = true;
            actions_.Run([this] { Command1_Click(); });
            // A search that could not run leaves the focus in the box.
            if (Text1->hasFocus())
                keyPreview_ = false;
            return true;
        }
        // keyPreview_ is off while Text1 or Text2 has the focus, so keys reach the box instead of
        // the key map.
        if (keyPreview_)
            return DispatchKey(keyMap_, *key, *this);
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == Text1) {
            // searchEdit_ decides which focus events count as entering or leaving the search box.
            if (searchEdit_.Entered(*event))
                Text1_GotFocus();
            else if (searchEdit_.Left(*event))
                Text1_LostFocus();
        } else if (watched == Text2) {
            // The box is about to take a note: the page and note as they are now.
            if (event->type() == QEvent::FocusIn && !noteEdit_.Open())
                actions_.Run([this] { RefreshStalePage(); });
            if (noteEdit_.Entered(*event)) {
                actions_.Run([this] { Text2_GotFocus(); });
            } else if (noteEdit_.Left(*event)) {
                // A mouse focus change means a click follows, and the note keeper is told so when
                // the note box is left.
                const bool click = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                actions_.Run([this, click] { Text2_LostFocus(click); });
            }
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void KeyBlankWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter never close the window behind the keyboard map's back
    // (for instance when a text box passes them on).
    event->ignore();
}

// ---------------------------------------------------------------- load, close

void KeyBlankWindow::showEvent(QShowEvent* event)
{
    // Form_Load runs before the base show handling, and loaded_ keeps it to the first show.
    Form_Load();
    QDialog::showEvent(event);
}

void KeyBlankWindow::done(int result)
{
    // A note being typed, or not yet stored, is saved whichever way the
    // window closes; the person may stay with one that cannot be.
    if (noteEdit_.Open() || noteKeeper_->Unstored()) {
        // If the note cannot be settled, the close is abandoned and the focus returns to the note
        // box.
        bool settled = true;
        actions_.Run([&] { settled = noteKeeper_->Settle(true); });
        if (!settled) {
            Text2->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The note edit is ended and the key map restored before the dialog closes.
        noteEdit_.End();
        keyPreview_ = true;
    }
    QDialog::done(result);
}

bool KeyBlankWindow::event(QEvent* event)
{
    // Each activation of the window is reported to CatalogueWindowActivated before the base
    // handling.
    if (event->type() == QEvent::WindowActivate)
        CatalogueWindowActivated(*this);
    return QDialog::event(event);
}

void KeyBlankWindow::Form_Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    AppState& state = state_;

    CentreOnScreen(*this);
    // Picture2 is centred over Picture1 and raised so it lies on top of the profile area.
    CentreOver(*Picture2, *Picture1);
    Picture2->raise();
    List6->AddMarkerRows();

    // A hand-edited settings file may name no supplier or language: use the defaults.
    if (state.MasterSupplier < 0 || state.MasterSupplier >= SupplierCount)
        state.MasterSupplier = 1;
    if (state.TargetSupplier < 0 || state.TargetSupplier >= SupplierCount)
        state.TargetSupplier = 4;
    KeepLanguageInRange(state);

    // The picture area starts empty, so the first details display must draw
    // whatever the window shown before left in ShownPictureName.
    shownPictureName_ = NoPictureShown;

    // After a reset, the page starts again at the master's first numbered blank.
    page_.Reset();
    FillKeyBlankPage();
    ApplyCaptions();
    List1->setFocus();
    if (state.BlankToShow) {
        // The request is copied and cleared before it is shown, so it is used only once.
        const AppState::ChosenBlank chosen = *state.BlankToShow;
        state.BlankToShow.reset();
        ShowChosenBlank(chosen.numbering, chosen.row);
    }
}

void KeyBlankWindow::Command7_Click()
{
    // For a dialog, close() ends in done() through reject, so a pending note is settled there too.
    close();
}

void KeyBlankWindow::mm_datei_ende_Click()
{
    close();
}

void KeyBlankWindow::mm_datei_finden_Click()
{
    // The finder opens on the target supplier. Only an accepted finder with a chosen blank moves
    // this window.
    finder::FinderWindow finder(state_.TargetSupplier, this);
    if (finder.exec() == QDialog::Accepted && finder.Chosen())
        ShowChosenBlank(finder.Chosen()->numbering, finder.Chosen()->row);
}

void KeyBlankWindow::ShowChosenBlank(int numbering, store::Bookmark row)
{
    if (GeneralSearchOn())
        mm_Suche_Click(); // off, as F2 switches it off
    // Gone since the finder showed it (another program): nothing changes.
    if (!ShowBlank(row, numbering))
        Dialogs().beep();
}

// ---------------------------------------------------------------- captions

void KeyBlankWindow::ApplyCaptions()
{
    AppState& state = state_;
    // Command1's caption is reset and the search box closed each time the captions are applied.
    // For a language that FillKeyBlankMenuTexts does not know, the German defaults of the three
    // controls stay.
    Command1->setText(QStringLiteral("&Suche"));
    CloseSearchBox();

    Label9->setText(ToQString(SupplierHeading(state, state.TargetSupplier)));
    Label1->setText(ToQString(SupplierHeading(state, state.MasterSupplier)));

    // This also refills captions_.MenuTexts, whose slots feed the menu titles below.
    if (auto captions = FillKeyBlankMenuTexts(captions_, state.Language)) {
        Label6->setText(ToQString(captions->profileHeading));
        Command1->setText(ToQString(captions->searchButton));
        Command7->setText(ToQString(captions->exitButton));
    }
    const auto& texts = captions_.MenuTexts;
    mm_datei->setTitle(ToQString(texts[menuslot::File]));
    mm_datei_import->setText(ToQString(texts[menuslot::Import]));
    // The print and finder captions come from their own modules rather than from MenuTexts.
    mm_datei_drucken->setText(ToQString(chart::ChartTextsFor(state.Language).printItem));
    mm_datei_finden->setText(ToQString(finder::FinderMenuCaption(state.Language)));
    mm_datei_ende->setText(ToQString(texts[menuslot::Exit]));
    mm_anbieter->setTitle(ToQString(texts[menuslot::Suppliers]));
    mm_Suche->setText(ToQString(texts[menuslot::GeneralSearch]));
    mm_Weitersuchen->setText(ToQString(texts[menuslot::SearchNext]));
    mm_optionen->setTitle(ToQString(texts[menuslot::Options]));
    mm_opt_sprache->setTitle(ToQString(texts[menuslot::Language]));
    SetLanguageCaptions(languageItems_, captions_);
    FitLabelTexts(*this); // a text longer than its placed box is drawn smaller
}

void KeyBlankWindow::LanguageMenu_Click(int language)
{
    state_.Language = static_cast<std::int16_t>(language);
    // The page is refilled before the captions are applied, so the headings follow any change
    // KeepTargetOffMaster made to the target.
    FillKeyBlankPage();
    ApplyCaptions();
}

// ---------------------------------------------------------------- page

store::Table& KeyBlankWindow::KeyBlankTable()
{
    return state_.KeyBlankTable();
}

void KeyBlankWindow::KeepTargetOffMaster()
{
    AppState& state = state_;
    if (state.MasterSupplier == state.TargetSupplier) {
        // The target moves up one and wraps from 19 to 0. With master and target both at 19, the
        // target becomes 0. ApplyCaptions then updates the target heading.
        state.TargetSupplier = static_cast<std::int16_t>(state.TargetSupplier + 1 > 19 ? 0 : state.TargetSupplier + 1);
        ApplyCaptions();
    }
}

void KeyBlankWindow::RenderPage()
{
    // Only List1 and List5 are rebuilt from page_'s rows; List6 keeps its marker rows.
    List1->clear();
    List5->clear();
    for (const PageRow& row : page_.Rows()) {
        AddRow(List1, row[0]);
        AddRow(List5, row[1]);
    }
    // The selected row is highlighted in all three lists, with List6 also showing the marker.
    SelectRowInLists({List1, List5, List6}, *List6, page_.Selected());
}

// Returns false to cancel the action that asked.
bool KeyBlankWindow::BeforeAction(QWidget& control, const QEvent& event)
{
    // Typing or clicking in the note box goes on with its note.
    if (&control == Text2 || Text2->isAncestorOf(&control))
        return true;
    // When no note is being typed, a note not yet stored is settled first. If it cannot be, the
    // action is cancelled and the focus goes back to the note box.
    if (!noteEdit_.Open() && !noteKeeper_->Settle(false)) {
        Text2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const bool key = event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride;
    // While a note is being typed, or when keys go to the search box, the page is not refreshed,
    // so the lists do not change under the person typing.
    if (noteEdit_.Open() || (key && &control == Text1))
        return true;
    RefreshStalePage();
    return true;
}

void KeyBlankWindow::RefreshStalePage()
{
    // Before Form_Load has run there is no page to refresh.
    if (!loaded_ || !page_.Stale())
        return;
    page_.Refill();
    ShowPage();
}

void KeyBlankWindow::ShowPage()
{
    RenderPage();
    ShowKeyBlankDetails();
}

void KeyBlankWindow::FillKeyBlankPage()
{
    // The target is moved off the master before the refill, so the two columns never read the same
    // supplier.
    KeepTargetOffMaster();
    page_.Refill();
    ShowPage();
}

void KeyBlankWindow::Command8_Click()
{
    // Each of the six navigation buttons only moves page_ and then redraws through ShowPage.
    page_.First();
    ShowPage();
}

void KeyBlankWindow::Command9_Click()
{
    page_.PageBack();
    ShowPage();
}

void KeyBlankWindow::Command10_Click()
{
    page_.RowBack();
    ShowPage();
}

void KeyBlankWindow::Command11_Click()
{
    page_.RowForward();
    ShowPage();
}

void KeyBlankWindow::Command12_Click()
{
    page_.PageForward();
    ShowPage();
}

void KeyBlankWindow::Command13_Click()
{
    page_.Last();
    ShowPage();
}

void KeyBlankWindow::SupplierMenu_Click(int supplier)
{
    AppState& state = state_;
    // If the new master equals the target, FillKeyBlankPage moves the target off it and applies
    // the captions once more.
    state.MasterSupplier = static_cast<std::int16_t>(supplier);
    page_.ChangeOrder(Suppliers()[static_cast<std::size_t>(supplier)].fieldCode, true);
    ApplyCaptions();
    FillKeyBlankPage();
}

bool KeyBlankWindow::ShowBlank(store::Bookmark row, int masterSupplier)
{
    // An out-of-range numbering is refused before anything changes.
    if (masterSupplier < 0 || masterSupplier >= SupplierCount)
        return false;
    AppState& state = state_;
    const int before = state.MasterSupplier;
    state.MasterSupplier = static_cast<std::int16_t>(masterSupplier);
    // The order is switched to that supplier's index before ShowRow positions the row in it. If
    // the row cannot be shown, the previous master and its order are put back.
    page_.ChangeOrder(Suppliers()[static_cast<std::size_t>(masterSupplier)].fieldCode, false);
    const bool shown = page_.ShowRow(row);
    if (!shown) {
        state.MasterSupplier = static_cast<std::int16_t>(before);
        page_.ChangeOrder(Suppliers()[static_cast<std::size_t>(before)].fieldCode, false);
    }
    ApplyCaptions();
    FillKeyBlankPage();
    return shown;
}

void KeyBlankWindow::Command4_Click()
{
    // A closed or empty store has nothing to step through, so the target stays as it is.
    if (!state_.KeyBlanks.isOpen() || KeyBlankTable().RecordCount() == 0)
        return;
    AppState& state = state_;
    int target = state.TargetSupplier;
    // The target steps down with wrap-around and skips the master. With target 0 and the master at
    // the last supplier, the first step lands on the master and the second on the supplier below
    // it.
    do
        target = target == 0 ? SupplierCount - 1 : target - 1;
    while (target == state.MasterSupplier);
    state.TargetSupplier = static_cast<std::int16_t>(target);
    // Only the target heading is changed and refitted here; the rest of the captions stay as they
    // are.
    Label9->setText(ToQString(SupplierHeading(state, target)));
    FitLabelText(*Label9);
    FillKeyBlankPage();
}

void KeyBlankWindow::Command5_Click()
{
    if (!state_.KeyBlanks.isOpen() || KeyBlankTable().RecordCount() == 0)
        return;
    AppState& state = state_;
    int target = state.TargetSupplier;
    // The same as Command4_Click but stepping up: from the last supplier the target wraps to 0,
    // and the master is skipped.
    do
        target = target == SupplierCount - 1 ? 0 : target + 1;
    while (target == state.MasterSupplier);
    state.TargetSupplier = static_cast<std::int16_t>(target);
    Label9->setText(ToQString(SupplierHeading(state, target)));
    FitLabelText(*Label9);
    FillKeyBlankPage();
}

// ---------------------------------------------------------------- mouse

void KeyBlankWindow::List_MouseDown(PageList* leading, Qt::MouseButton button, QPoint globalPosition)
{
    // The selection is noted before the press, so a right press redraws the details only when the
    // row actually changed.
    const int before = page_.Selected();
    SyncSelection(leading);
    if (leading == List1 && button == Qt::RightButton) {
        // The pop-up takes the release: the details follow the row first.
        if (page_.Selected() != before)
            ShowKeyBlankDetails();
        // The supplier menu opens at the mouse position, and its choice goes to
        // SupplierMenu_Click.
        mm_anbieter->popup(globalPosition);
    }
}

void KeyBlankWindow::SyncSelection(PageList* leading)
{
    // SelectedRowIn reports the leading list's selected row within page_'s row count, or a
    // negative value when there is none.
    int selected = SelectedRowIn(*leading, page_.RowCount());
    if (selected < 0) {
        // A click below the last row of a short page: the highlight stays.
        selected = page_.Selected();
        // With no row selected before either, nothing is highlighted.
        if (selected < 0)
            return;
    }
    page_.Select(selected);
    SelectRowInLists({List1, List5, List6}, *List6, selected);
}

// ---------------------------------------------------------------- details

void KeyBlankWindow::ShowKeyBlankDetails()
{
    if (!page_.HasPage() || page_.Selected() < 0)
        return; // no current blank: picture, note and store stay as they are
    // A note being typed, or not yet stored, belongs to the blank it began
    // on: store it before the box shows another blank's note. One the person
    // stays with stays in the box, under its blank.
    const bool editing = noteEdit_.Open();
    // While a note is being typed, settling is asked with true. If settling fails, only the
    // picture follows the new row and the note stays in the box.
    if (!noteKeeper_->Settle(editing)) {
        page_.AtSelectedRow([&](store::Table& table) { ShowPicture(table); });
        return;
    }
    // The picture and the note are read with the cursor on the selected row.
    page_.AtSelectedRow([&](store::Table& table) {
        ShowPicture(table);
        ShowNote(table);
        // While typing, the key is taken from the newly selected blank, and the keeper starts
        // again on it.
        if (editing)
            currentNoteKey_ = FirstNoteKey(table);
    });
    if (editing)
        noteKeeper_->Begin(currentNoteKey_);
}

void KeyBlankWindow::ShowPicture(const store::Table& keyBlanks)
{
    AppState& state = state_;
    // The picture name always comes from the ErrebiSupplier field, whichever suppliers are shown.
    const std::string name = PictureNameOf(keyBlanks.Text(ErrebiSupplier));
    std::optional<std::string> picture;
    // With the picture store closed, ShowProfile gets no picture, only the name.
    if (state.Pictures.isOpen())
        picture = FindStoredPicture(state.PictureTable(), name);
    ShowProfile(*Picture1, *Picture2, shownPictureName_, picture, name);
}

void KeyBlankWindow::ShowNote(const store::Table& keyBlanks)
{
    AppState& state = state_;
    // Read first: a note that cannot be read leaves the box as it was.
    std::optional<std::string> note;
    if (!state.NotesUnavailable && state.Notes.isOpen())
        note = FindBlankNote(state.Notes.table.get(), keyBlanks);
    ShowNoteInBox(Text2, note);
}

void KeyBlankWindow::ComputeNoteKey()
{
    // The key is cleared first, so an empty page leaves it empty.
    currentNoteKey_.clear();
    if (page_.Ensure() == PageState::Empty)
        return;
    page_.AtSelectedRow([&](store::Table& table) { currentNoteKey_ = FirstNoteKey(table); });
}

void KeyBlankWindow::ShowStoredNoteAnew()
{
    const NotesAccess notes = NotesOf(state_);
    // Without notes access, a page or a selected row there is nothing to reread.
    if (!notes || !page_.HasPage() || page_.Selected() < 0)
        return;
    try {
        // The notes database is refreshed before the note is read again, so the box shows the note
        // as it is stored now.
        notes.database->Refresh();
        page_.AtSelectedRow([&](store::Table& table) { ShowNote(table); });
    } catch (const store::StoreError&) {
        // The box stays as it is; the save tells of a store that cannot be reached.
    }
}

void KeyBlankWindow::Text2_GotFocus()
{
    // Keys go to the note while it is typed rather than to the key map.
    keyPreview_ = false;
    // A note not yet stored keeps its box and its key.
    if (noteKeeper_->Unstored())
        return;
    // The key is worked out first, then the stored note is shown again, and only then does the
    // keeper begin on that key.
    ComputeNoteKey();
    ShowStoredNoteAnew();
    noteKeeper_->Begin(currentNoteKey_);
}

void KeyBlankWindow::Text2_LostFocus(bool clickFollows)
{
    // Leaving the note box hands the keys back to the key map and tells the keeper whether a click
    // follows.
    keyPreview_ = true;
    noteKeeper_->Leave(clickFollows);
}

// ---------------------------------------------------------------- search

bool KeyBlankWindow::GeneralSearchOn() const
{
    return mm_Suche->isChecked();
}

void KeyBlankWindow::OpenSearchBox()
{
    searchOpen_ = true;
    // Shrinking Command1 uncovers Text1 beneath it; see SearchButtonOpen.
    Command1->resize(Command1->width(), Pixels(SearchButtonOpen));
    Text1->show();
    Text1->setFocus();
}

void KeyBlankWindow::CloseSearchBox()
{
    searchOpen_ = false;
    Command1->resize(Command1->width(), Pixels(SearchButtonClosed));
    // The focus would otherwise wander to the next control, the note box.
    if (Text1->hasFocus())
        List1->setFocus();
    Text1->hide();
}

void KeyBlankWindow::Command1_Click()
{
    // While general search is on, the search button acts as continue.
    if (GeneralSearchOn()) {
        mm_Weitersuchen_Click();
        return;
    }
    // The first click only opens the box; the next click searches with its text.
    if (!SearchBoxOpen()) {
        OpenSearchBox();
        Dialogs().setMousePointer(MousePointer::Arrow);
        return;
    }
    const AppState& state = state_;
    if (!state.KeyBlanks.isOpen() || KeyBlankTable().RecordCount() == 0)
        return;
    Hourglass hourglass;
    const std::string text = NormalisedSearchText(FromQString(Text1->text()));
    // An empty search text closes the box without seeking.
    if (text.empty()) {
        CloseSearchBox();
    } else {
        // Seeks the first blank at or after the scrambled text in the master's order. If there is
        // none, the page stays and a beep follows; the box closes in both cases.
        if (page_.SeekPage(">=", ScrambleText(text)))
            ShowPage();
        else
            Dialogs().beep();
        CloseSearchBox();
    }
}

void KeyBlankWindow::Text1_GotFocus()
{
    keyPreview_ = false;
    Text1->selectAll();
}

void KeyBlankWindow::Text1_LostFocus()
{
    // When the box's text is taken as the maintenance code, the three hidden maintenance items
    // become visible.
    if (TakeMaintenanceCode(*Text1, state_.MaintenanceCode)) {
        mm_datei_löschen->setVisible(true);
        mm_datei_import->setVisible(true);
        mm_datei_bildimport->setVisible(true);
    }
    keyPreview_ = true;
}

void KeyBlankWindow::mm_Suche_Click()
{
    AppState& state = state_;
    if (!GeneralSearchOn()) {
        // The search box takes the focus from a note being typed: the note is
        // stored once (or given up, or the person stays with it) before
        // Original's page replaces its blank.
        if (noteEdit_.Open()) {
            if (!noteKeeper_->Settle(true))
                return;
            noteEdit_.End();
            keyPreview_ = true;
            List1->setFocus();
        }
        mm_Suche->setChecked(true);
        mm_Weitersuchen->setEnabled(true);
        // The page start and the master are saved before the switch to supplier 0. SearchFromStart
        // makes the first continue start at supplier 0.
        SearchSavedPosition = page_.PageStart();
        SearchSavedSupplier = state.MasterSupplier;
        SupplierMenu_Click(0);
        SearchFromStart = true;
        OpenSearchBox();
        return;
    }
    // Switching off restores the saved master in its own order, without the saved position
    // (EndGeneralSearch does use it).
    mm_Suche->setChecked(false);
    mm_Weitersuchen->setEnabled(false);
    state.MasterSupplier = static_cast<std::int16_t>(SearchSavedSupplier);
    // No seek: the page keeps its first blank in the restored order. When
    // Original had no numbered blank there is none, and the restored
    // master's page starts anew.
    page_.ChangeOrder(Suppliers()[static_cast<std::size_t>(SearchSavedSupplier)].fieldCode, false);
    ApplyCaptions();
    FillKeyBlankPage();
    CloseSearchBox();
}

void KeyBlankWindow::mm_Weitersuchen_Click()
{
    if (!GeneralSearchOn()) {
        Dialogs().beep();
        return;
    }
    AppState& state = state_;
    Hourglass hourglass;
    const std::string text = NormalisedSearchText(FromQString(Text1->text()));
    // The first continue starts at supplier 0 and each later one at the supplier after the last
    // hit. After a hit at supplier 3, the next continue tries suppliers 4 onward.
    const int from = SearchFromStart ? 0 : state.MasterSupplier + 1;
    SearchFromStart = false;

    std::optional<int> hit;
    // The search runs over the table when the page has rows or the open store has records.
    if (page_.Ensure() != PageState::Empty || (state.KeyBlanks.isOpen() && KeyBlankTable().RecordCount() > 0))
        hit = FindInSuppliers(KeyBlankTable(), text, from);
    if (hit) {
        state.MasterSupplier = static_cast<std::int16_t>(*hit);
        // The page takes over the index FindInSuppliers left current and starts at the found blank
        // under the new master.
        page_.AdoptOrder();
        page_.StartHere();
        FillKeyBlankPage();
        ApplyCaptions();
    } else {
        // With no further supplier holding the number, the search ends and the saved master and
        // position come back before the beep.
        EndGeneralSearch();
        Dialogs().beep();
    }
}

void KeyBlankWindow::EndGeneralSearch()
{
    AppState& state = state_;
    mm_Suche->setChecked(false);
    mm_Weitersuchen->setEnabled(false);
    state.MasterSupplier = static_cast<std::int16_t>(SearchSavedSupplier);
    page_.ChangeOrder(Suppliers()[static_cast<std::size_t>(SearchSavedSupplier)].fieldCode, false);
    // A saved position that is missing or no longer shown makes the page start again at the
    // master's first numbered blank.
    if (!SearchSavedPosition || !page_.ShowRow(*SearchSavedPosition))
        page_.Reset();
    ApplyCaptions();
    FillKeyBlankPage();
    CloseSearchBox();
}

// ---------------------------------------------------------------- maintenance

void KeyBlankWindow::mm_datei_import_Click()
{
    const maintenance::CatalogueImportRun run =
        maintenance::RunCatalogueImport(*this, maintenance::Catalogue::KeyBlanks, {Frame1, Frame2});
    if (!state_.KeyBlanks.isOpen()) {
        // Emptying the demo could not even open the old store again; the failure was reported.
        reject();
        return;
    }
    // Rows may have come into the table: the next move shows them from the
    // first page. The page itself is not refilled, unless the demo was
    // emptied under it.
    page_.Reset();
    if (run.demoEmptied) {
        SearchSavedPosition.reset(); // a bookmark into the demo's table
        FillKeyBlankPage();
    }
}

void KeyBlankWindow::mm_datei_löschen_Click()
{
    AppState& state = state_;
    const bool deleted = maintenance::RunDeleteAll(maintenance::Catalogue::KeyBlanks);
    if (!state.KeyBlanks.isOpen()) {
        // Not even the old store could be opened again; the failure was reported.
        reject();
        return;
    }
    // After No, or a failure before the store was closed, the cursor is the
    // one the page stands on; otherwise a new one, on a new table or the
    // reopened old one, without this window's index.
    if (!deleted && KeyBlankTable().Index() == page_.Order())
        return;
    // Bookmarks into the old table mean nothing in the new one.
    SearchSavedPosition.reset();
    // The page starts again on the new or reopened table.
    page_.Reset();
    FillKeyBlankPage();
}

void KeyBlankWindow::mm_datei_bildimport_Click()
{
    // The picture import window opens over this one; the page is left as it is.
    maintenance::ShowPictureImportWindow(this);
}

} // namespace quintar
