/*
 * The key-blank catalogue window, built on CatalogueWindow: its left frame holds the master
 * supplier's list, the page buttons, the search button and one search box, and its right frame
 * holds the target supplier's list, a marker column, the profile picture, the note box and the
 * exit button. The page is read in the order of the master supplier's field; the target supplier
 * is stepped with Left and Right and kept off the master. The plain search seeks within the
 * master's order. The checkable general-search item switches the master to supplier 0, and then
 * each search-next moves on to the next supplier holding the text, restoring the saved supplier
 * when the search ends. A blank chosen before the load is kept and shown by LoadPage.
 */
#include "windows/keyblank_window.h"

#include "catalogue/blank_details.h"
#include "chart/chart_print.h"
#include "keyblank/keyblank_captions.h"
#include "keyblank/keyblank_page.h"
#include "look/look.h"
#include "picture/picture_area.h"
#include "platform/dialog_service.h"
#include "platform/label_fit.h"
#include "shell/app_state.h"
#include "text/scramble.h"
#include "text/win1252.h"
#include "windows/page_list.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <utility>

namespace quintar {

namespace {

// Heights of the search button, in twips. Closed, the button spans 4680 to 5535 and covers the box
// placed at 5160 to 5520. Open, it ends at 5055, so the box below it shows.
constexpr int SearchButtonClosed = 855; // twips: box closed
constexpr int SearchButtonOpen = 375; // twips: box open, the search box below the button

// Makes one of the page's lists with its name and place; only a left press selects a row.
PageList* PageColumn(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new PageList(parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setGeometry(geometry);
    // A right press offers the suppliers and leaves the highlight where it is.
    list->setSelectingButtons(Qt::LeftButton);
    return list;
}

// Menu bar name, picture import on, the hidden maintenance captions, the supplier menu starting at
// item 0, the key-blank catalogue for import and delete-all, and the key-blank chart for printing.
const CatalogueWindow::Design KeyBlankDesign { "MenuBar", true, "Daten L\xF6schen", "Daten Import", 0,
    maintenance::Catalogue::KeyBlanks, chart::PrintKeyBlankChart };

} // namespace

// The constructor only builds controls and menu items; the page itself is first filled by LoadPage
// during the base's Load.
KeyBlankWindow::KeyBlankWindow(AppState& state, QWidget* parent)
    : CatalogueWindow(state, std::make_unique<KeyBlankPageRules>(state), KeyBlankDesign, parent)
{
    setObjectName(QStringLiteral("KeyBlankWindow"));
    setWindowTitle(QStringLiteral("Quintar"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    BuildControls();
    BuildSearchItems();
}

KeyBlankWindow::~KeyBlankWindow() = default;

void KeyBlankWindow::BuildControls()
{
    Controls controls;
    controls.client = new QWidget(this);
    // All places are in twips, turned into pixels by Pixels and TwipRect; the client area is 8160
    // by 6120 twips.
    controls.client->setFixedSize(Pixels(8160), Pixels(6120));

    QFrame* masterPanel = RaisedPanel(controls.client, "Panel3D1", TwipRect(120, 120, 2775, 5895));
    QFrame* masterFrame = GroupFrame(masterPanel, "Frame1", TwipRect(120, 120, 2535, 5655));
    masterHeading_ = Heading(masterFrame, "Label1", TwipRect(120, 120, 2295, 495), "Marke :");
    masterList_ = PageColumn(masterFrame, "List1", TwipRect(120, 720, 2295, 3345));
    // The master's page buttons sit at the same top (4200) and width (375) as the target's < and >
    // buttons.
    controls.pageButtons = MakePageButtons(masterFrame, 120, 4200, 375, 120);
    searchButton_ = Button(masterFrame, "Command1", TwipRect(120, 4680, 2295, SearchButtonClosed), "&Suchen");
    searchBox_ = SearchBox(masterFrame, "Text1", TwipRect(120, 5160, 2295, 360));

    QFrame* targetPanel = RaisedPanel(controls.client, "Panel3D2", TwipRect(3000, 120, 5055, 5895));
    QFrame* targetFrame = GroupFrame(targetPanel, "Frame2", TwipRect(120, 120, 4815, 5655));
    targetHeading_ = Heading(targetFrame, "Label9", TwipRect(120, 120, 2295, 495), "Rohling :");
    PageList* targetList = PageColumn(targetFrame, "List5", TwipRect(120, 720, 2055, 3345));
    // The marker column, 255 twips wide, stands right of the target list and spans the same rows.
    PageList* marker = PageColumn(targetFrame, "List6", TwipRect(2160, 720, 255, 3345));
    // Of the three lists only the master's holds the keyboard focus.
    targetList->setKeepsFocus(false);
    marker->setKeepsFocus(false);
    QPushButton* previousTarget = Button(targetFrame, "Command4", TwipRect(120, 4200, 375, 375), "<");
    Shape(targetFrame, "Shape2", TwipRect(480, 4200, 1575, 375));
    QPushButton* nextTarget = Button(targetFrame, "Command5", TwipRect(2040, 4200, 375, 375), ">");
    profileHeading_ = Heading(targetFrame, "Label6", TwipRect(2520, 120, 2175, 495), "Profil :");
    controls.picture = MakeControl<PictureArea>(targetFrame, "Picture1", TwipRect(2520, 720, 2175, 3855));
    controls.logo = LogoPicture(targetFrame, "Picture2");
    controls.noteBox = MakeNoteBox(targetFrame, "Text2", TwipRect(120, 4680, 2295, 855));
    exitButton_ = Button(targetFrame, "Command7", TwipRect(2520, 4680, 2175, 855), "&Ende");

    controls.frames = { masterFrame, targetFrame };
    // One list per page-model column, in the model's order: the master's column first, then the
    // target's.
    controls.lists = { masterList_, targetList };
    controls.marker = marker;
    controls.searchButton = searchButton_;
    controls.searchBoxes = { searchBox_ };
    controls.exitButton = exitButton_;
    Assemble(controls);

    // Left and Right step the target supplier; the < and > buttons give the same commands.
    GiveCommand(previousTarget, AddCommand("previousTargetAction", { Qt::Key_Left }, [this] { showPreviousTarget(); }));
    GiveCommand(nextTarget, AddCommand("nextTargetAction", { Qt::Key_Right }, [this] { showNextTarget(); }));
}

void KeyBlankWindow::BuildSearchItems()
{
    QMenu* suppliers = SupplierMenu();
    // A separator and the two search items are appended below the suppliers: F2 toggles general
    // search, and F3 (search next) stays disabled until general search is on.
    suppliers->addSeparator()->setObjectName(QStringLiteral("mm_füll"));
    generalSearchItem_ = suppliers->addAction(QStringLiteral("&General Suche"));
    generalSearchItem_->setObjectName(QStringLiteral("mm_Suche"));
    generalSearchItem_->setShortcut(Qt::Key_F2);
    generalSearchItem_->setCheckable(true);
    searchNextItem_ = suppliers->addAction(QStringLiteral("Weitersuchen"));
    searchNextItem_->setObjectName(QStringLiteral("mm_Weitersuchen"));
    searchNextItem_->setShortcut(Qt::Key_F3);
    searchNextItem_->setEnabled(false);
    connect(generalSearchItem_, &QAction::triggered, this, [this] {
        // The check mark is the mode: undo the automatic toggle, the handler decides.
        generalSearchItem_->setChecked(!generalSearchItem_->isChecked());
        actions_.Run([this] { toggleGeneralSearch(); });
    });
    // Search next runs under the same user-action guard as the toggle.
    connect(searchNextItem_, &QAction::triggered, this, actions_.Guarded([this] { searchNext(); }));
}

void KeyBlankWindow::LoadPage()
{
    // A stored supplier outside 0 to SupplierCount-1 is replaced: the master by 1, the target by
    // 4. A stored master of -1, for example, becomes 1.
    if (state_.Settings.MasterSupplier() < 0 || state_.Settings.MasterSupplier() >= SupplierCount)
        state_.Settings.SetMasterSupplier(1);
    if (state_.Settings.TargetSupplier() < 0 || state_.Settings.TargetSupplier() >= SupplierCount)
        state_.Settings.SetTargetSupplier(4);
    // The page starts anew, is filled and captioned, and the focus goes to the master list. The
    // exchange clears the parked choice, so it is shown once.
    page_.Reset(); // on the master's index
    FillKeyBlankPage();
    ApplyCaptions();
    masterList_->setFocus();
    if (const auto chosen = std::exchange(chosenBeforeLoad_, std::nullopt))
        ShowChosenBlank(chosen->first, chosen->second);
}

// False when the key-blank store is closed or its table is empty; target stepping and the plain
// search then do nothing.
bool KeyBlankWindow::HasBlanks() const
{
    return state_.KeyBlanks.isOpen() && state_.KeyBlankTable().RecordCount() > 0;
}

// ---------------------------------------------------------------- captions

void KeyBlankWindow::ApplyCaptions()
{
    // The default caption comes first and the box is closed, so any reapplying of captions
    // (language, master change, search end) also closes an open search box. The language's
    // captions override the defaults only when FillKeyBlankMenuTexts yields them.
    searchButton_->setText(QStringLiteral("&Suche"));
    CloseSearchBox();

    targetHeading_->setText(ToQString(SupplierHeading(state_, state_.Settings.TargetSupplier())));
    masterHeading_->setText(ToQString(SupplierHeading(state_, state_.Settings.MasterSupplier())));

    if (auto captions = FillKeyBlankMenuTexts(captions_, state_.Settings.Language())) {
        profileHeading_->setText(ToQString(captions->profileHeading));
        searchButton_->setText(ToQString(captions->searchButton));
        exitButton_->setText(ToQString(captions->exitButton));
    }
    ApplyMenuCaptions();
    // The search items take their texts from captions_, after ApplyMenuCaptions has set the shared
    // menus.
    generalSearchItem_->setText(ToQString(captions_.MenuTexts[menuslot::GeneralSearch]));
    searchNextItem_->setText(ToQString(captions_.MenuTexts[menuslot::SearchNext]));
    FitLabelTexts(*this); // a text longer than its placed box is drawn smaller
}

void KeyBlankWindow::LanguageChosen()
{
    // The page is read again before the captions, so its texts match the new language.
    FillKeyBlankPage();
    ApplyCaptions();
}

// ---------------------------------------------------------------- page

void KeyBlankWindow::KeepTargetOffMaster()
{
    // Equal master and target move the target one up, wrapping after 19 to 0: master 5 with target
    // 5 gives target 6, and a target of 19 gives 0. The target heading changes, so the captions
    // are reapplied.
    if (state_.Settings.MasterSupplier() == state_.Settings.TargetSupplier()) {
        state_.Settings.SetTargetSupplier(
            state_.Settings.TargetSupplier() + 1 > 19 ? 0 : state_.Settings.TargetSupplier() + 1);
        ApplyCaptions();
    }
}

void KeyBlankWindow::FillKeyBlankPage()
{
    // Every refill first separates the target from the master, then reads the page and shows it.
    KeepTargetOffMaster();
    page_.Refill();
    ShowPage();
}

// Stores the master and switches the page to that supplier's field order. chooseMaster passes
// seekStart true; ShowBlank and EndGeneralSearch pass false.
void KeyBlankWindow::SetMaster(int supplier, bool seekStart)
{
    state_.Settings.SetMasterSupplier(supplier);
    page_.ChangeOrder(Suppliers()[static_cast<std::size_t>(supplier)].fieldCode, seekStart);
}

void KeyBlankWindow::chooseMaster(int supplier)
{
    SetMaster(supplier, true);
    ApplyCaptions();
    FillKeyBlankPage();
}

bool KeyBlankWindow::ShowBlank(store::Bookmark row, int masterSupplier)
{
    // An out-of-range supplier changes nothing and returns false.
    if (masterSupplier < 0 || masterSupplier >= SupplierCount)
        return false;
    const int before = state_.Settings.MasterSupplier();
    SetMaster(masterSupplier, false);
    const bool shown = page_.ShowRow(row);
    // When the row cannot be shown in the new order, the previous master is restored. Either way
    // the captions and the page are redrawn, and the result tells the caller whether the row came
    // up.
    if (!shown) {
        SetMaster(before, false);
    }
    ApplyCaptions();
    FillKeyBlankPage();
    return shown;
}

void KeyBlankWindow::StepTarget(int step)
{
    if (!HasBlanks())
        return;
    int target = state_.Settings.TargetSupplier();
    // Adding SupplierCount keeps the remainder non-negative for a step of -1: from target 0 the
    // step lands on SupplierCount-1. If that is the master, the loop steps once more.
    do
        target = (target + step + SupplierCount) % SupplierCount;
    while (target == state_.Settings.MasterSupplier());
    state_.Settings.SetTargetSupplier(target);
    targetHeading_->setText(ToQString(SupplierHeading(state_, target)));
    // Only the changed heading is refitted, not the whole window.
    FitLabelText(*targetHeading_);
    FillKeyBlankPage();
}

void KeyBlankWindow::showPreviousTarget()
{
    StepTarget(-1);
}

void KeyBlankWindow::showNextTarget()
{
    StepTarget(+1);
}

void KeyBlankWindow::ListPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition, int rowBefore)
{
    // Only a right press on the master list acts; a press elsewhere, or a left press, leaves the
    // selection to the base.
    if (list != masterList_ || button != Qt::RightButton)
        return;
    // The pop-up takes the release: the details follow the row first.
    if (page_.Selected() != rowBefore)
        ShowKeyBlankDetails();
    SupplierMenu()->popup(globalPosition);
}

// ---------------------------------------------------------------- details

void KeyBlankWindow::ShowKeyBlankDetails()
{
    // With no page or no selected row, only the stock strip is cleared.
    if (!page_.HasPage() || page_.Selected() < 0) {
        ShowStock(std::nullopt);
        return; // no current blank: picture and note stay as they are
    }
    // A note being typed, or not yet stored, belongs to the blank it began
    // on: store it before the box shows another blank's note. One the person
    // stays with stays in the box, under its blank.
    const bool editing = NoteBeingTyped();
    // SettleNote returns false when the person stays with the note: the box then keeps that note,
    // while the picture and the stock strip still follow the new row. Note editing restarts under
    // the new row only if a note was being typed and was settled.
    const bool settled = SettleNote(editing);
    page_.AtSelectedRow([&](store::Table& keyBlanks) {
        // The profile picture is found by the name taken from the row's ErrebiSupplier column.
        ShowStoredProfile(PictureNameOf(keyBlanks.Text(ErrebiSupplier)));
        if (settled)
            ShowNoteText(FindBlankNote(NotesTable(), keyBlanks));
        // The blank is shown in the master's numbering, which Receive and Edit then use when no
        // equivalent is chosen.
        ShowStock(ShownBlank { finder::CurrentBlank(keyBlanks), state_.Settings.MasterSupplier() });
    });
    if (settled && editing)
        BeginNoteEdit();
}

std::string KeyBlankWindow::NoteKeyOfSelection()
{
    std::string key;
    // The key stays empty unless AtSelectedRow calls back with a row.
    page_.AtSelectedRow([&](store::Table& keyBlanks) { key = FirstNoteKey(keyBlanks); });
    return key;
}

void KeyBlankWindow::ShowSelectedNote()
{
    page_.AtSelectedRow([&](store::Table& keyBlanks) { ShowNoteText(FindBlankNote(NotesTable(), keyBlanks)); });
}

// ---------------------------------------------------------------- search

bool KeyBlankWindow::GeneralSearchOn() const
{
    // The mode is the item's check mark; there is no separate flag.
    return generalSearchItem_->isChecked();
}

void KeyBlankWindow::OpenSearchBox()
{
    searchOpen_ = true;
    searchButton_->resize(searchButton_->width(), Pixels(SearchButtonOpen));
    searchBox_->show();
    searchBox_->setFocus();
}

void KeyBlankWindow::CloseSearchBox()
{
    searchOpen_ = false;
    searchButton_->resize(searchButton_->width(), Pixels(SearchButtonClosed));
    // The focus would otherwise wander to the next control, the note box.
    if (searchBox_->hasFocus())
        masterList_->setFocus();
    searchBox_->hide();
}

void KeyBlankWindow::search()
{
    // In general-search mode the button acts as search next.
    if (GeneralSearchOn()) {
        searchNext();
        return;
    }
    // The first press only opens the box; the next press searches it.
    if (!SearchBoxOpen()) {
        OpenSearchBox();
        Dialogs().setMousePointer(MousePointer::Arrow);
        return;
    }
    if (!HasBlanks())
        return;
    Hourglass hourglass;
    const std::string text = NormalisedSearchText(FromQString(searchBox_->text()));
    // The master's order is sought for the first row at or after the scrambled, normalised text,
    // with a beep when there is none. Empty text only closes the box.
    if (!text.empty()) {
        if (page_.SeekPage(">=", ScrambleText(text)))
            ShowPage();
        else
            Dialogs().beep();
    }
    CloseSearchBox();
}

void KeyBlankWindow::toggleGeneralSearch()
{
    // Switching on saves the page start and the master, switches to supplier 0 with its page from
    // the start, and marks the next search to begin at supplier 0.
    if (!GeneralSearchOn()) {
        // The search box takes the focus from a note being typed: the note is
        // stored once (or given up, or the person stays with it) before
        // Original's page replaces its blank.
        if (NoteBeingTyped()) {
            if (!EndNoteEdit())
                return;
            masterList_->setFocus();
        }
        generalSearchItem_->setChecked(true);
        searchNextItem_->setEnabled(true);
        searchSavedPosition_ = page_.PageStart();
        searchSavedSupplier_ = state_.Settings.MasterSupplier();
        chooseMaster(0);
        searchFromStart_ = true;
        OpenSearchBox();
        return;
    }
    // No seek: the page keeps its first blank in the restored order. When
    // Original had no numbered blank there is none, and the restored
    // master's page starts anew.
    EndGeneralSearch(false);
}

void KeyBlankWindow::searchNext()
{
    if (!GeneralSearchOn()) {
        Dialogs().beep();
        return;
    }
    Hourglass hourglass;
    const std::string text = NormalisedSearchText(FromQString(searchBox_->text()));
    // The first search after switching on starts at supplier 0; later ones start at the supplier
    // after the current master, so repeated F3 presses move through the suppliers in order.
    const int from = searchFromStart_ ? 0 : state_.Settings.MasterSupplier() + 1;
    searchFromStart_ = false;

    std::optional<int> hit;
    // The tables are searched only when the page is not empty or blanks exist; otherwise it counts
    // as no hit.
    if (page_.Ensure() != PageState::Empty || HasBlanks())
        hit = FindInSuppliers(state_.KeyBlankTable(), text, from);
    if (!hit) {
        // No hit ends the search, returns to the saved page start and beeps.
        EndGeneralSearch(true);
        Dialogs().beep();
        return;
    }
    // On a hit the found supplier becomes the master, and the page is refilled in its order.
    state_.Settings.SetMasterSupplier(*hit);
    page_.AdoptOrder();
    page_.StartHere();
    FillKeyBlankPage();
    ApplyCaptions();
}

void KeyBlankWindow::EndGeneralSearch(bool backToStart)
{
    generalSearchItem_->setChecked(false);
    searchNextItem_->setEnabled(false);
    SetMaster(searchSavedSupplier_, false);
    // Only with backToStart is the saved page start shown; when none was saved, or it cannot be
    // shown, the page is reset to the master's start.
    if (backToStart && (!searchSavedPosition_ || !page_.ShowRow(*searchSavedPosition_)))
        page_.Reset();
    ApplyCaptions();
    FillKeyBlankPage();
    CloseSearchBox();
}

void KeyBlankWindow::ShowChosenBlank(int numbering, store::Bookmark row)
{
    // Before the load the choice is parked and LoadPage shows it.
    if (!Loaded()) {
        chosenBeforeLoad_ = { numbering, row };
        return;
    }
    if (GeneralSearchOn())
        toggleGeneralSearch(); // off, as F2 switches it off
    // Gone since the finder showed it (another program): nothing changes.
    if (!ShowBlank(row, numbering))
        Dialogs().beep();
}

} // namespace quintar
