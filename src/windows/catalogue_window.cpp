/*
 * The catalogue dialog that the vehicle and key blank windows build on: it makes the file,
 * supplier, stock and options menus, ties the page-move buttons and keys to commands, and shows a
 * PageModel through one PageItemModel and one selection shared by every PageList column and the
 * marker. For the selected row it shows the profile picture or logo, the note, and the stock
 * strip. Input runs through an application-wide event filter: actions_ may drop an event (its gate
 * is BeforeAction, which settles an unstored note and refreshes a stale page), PreviewKey sends
 * keys to commands, and FollowFocus follows the search boxes and the note box. Load reads
 * controls_, so Assemble must have run before the first show. Stock commands go through
 * RunStockCommand, which opens the stock lazily, reports store and input errors and redraws the
 * strip.
 */
#include "windows/catalogue_window.h"

#include "catalogue/blank_details.h"
#include "chart/chart_print.h"
#include "chart/chart_texts.h"
#include "finder/finder_window.h"
#include "keyblank/keyblank_captions.h"
#include "look/look.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_runner.h"
#include "maintenance/picture_import_window.h"
#include "picture/picture_area.h"
#include "picture/profile_picture.h"
#include "platform/dialog_service.h"
#include "shell/app_state.h"
#include "stock/reorder_list.h"
#include "stock/stock_texts.h"
#include "text/win1252.h"
#include "windows/note_box.h"
#include "windows/page_item_model.h"
#include "windows/page_list.h"
#include "windows/stock_strip.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QItemSelectionModel>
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

// A search box left: its text trimmed and upper-cased, written back. When
// it is the maintenance code the box is emptied, so the code does not stay
// readable on the screen. Whether it was the code.
bool TakeMaintenanceCode(QLineEdit& box, const std::string& maintenanceCode)
{
    // The box is normalised even when its text is not the code; for example " abc " comes back as
    // "ABC".
    const std::string text = UpperCase1252(TrimBlanks(FromQString(box.text())));
    box.setText(ToQString(text));
    // An empty maintenance code never matches, so an empty box can never unlock anything.
    if (maintenanceCode.empty() || text != maintenanceCode)
        return false;
    box.clear();
    return true;
}

constexpr int OnePixel = 15; // twips

bool IsEnter(const QKeyEvent& key)
{
    // Both the main Return key and the keypad's Enter count.
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A count typed into a form: digits only, `smallest` to 99,999.
std::optional<int> TypedCount(const std::string& text, int smallest)
{
    // Five digits at most, so std::stoi below can never overflow; "00012" gives 12, while "-3",
    // "1.5" and "123456" are refused.
    const std::string digits = TrimBlanks(text);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int count = std::stoi(digits);
    // With smallest 1, "0" is refused; with smallest 0, it is taken.
    if (count < smallest || count > stock::MaxCount)
        return std::nullopt;
    return count;
}

} // namespace

// page_ is built from *rules_, so rules_ must be declared before page_ for the member
// initialisation order to hold; actions_ gets BeforeAction as the gate for every guarded action.
CatalogueWindow::CatalogueWindow(
    AppState& state, std::unique_ptr<PageRules> rules, const Design& design, QWidget* parent)
    : QDialog(parent)
    , state_(state)
    , rules_(std::move(rules))
    , page_(*rules_)
    , actions_([this](QWidget& control, const QEvent& event) { return BeforeAction(control, event); })
    , design_(design)
    , shownPictureName_(NoPictureShown)
{
    setFont(SansFont(8.25, true));
    // The menus exist before Assemble, which adds the stock strip and the key commands.
    BuildMenus();
}

CatalogueWindow::~CatalogueWindow()
{
    // The filter that Assemble installs is taken off, so the application no longer calls into this
    // window once it is gone.
    qApp->removeEventFilter(this);
}

void CatalogueWindow::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QString::fromUtf8(design_.menuBarName));
    menuBar_->setNativeMenuBar(false);
    // Every menu item is wrapped by actions_.Guarded, so a click on it passes the same gate as a
    // button or key.
    auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> run) {
        QAction* action = menu->addAction(ToQString(caption));
        action->setObjectName(QString::fromUtf8(name));
        connect(action, &QAction::triggered, this, actions_.Guarded(std::move(run)));
        return action;
    };

    fileMenu_ = menuBar_->addMenu(QStringLiteral("&Datei"));
    fileMenu_->setObjectName(QStringLiteral("mm_datei"));
    // pictureImportAction_ stays null in designs without picture import, which is why the loops
    // below check each item for null.
    if (design_.pictureImport)
        pictureImportAction_ = item(fileMenu_, "mm_datei_bildimport", "Bild Import", [this] { importPictures(); });
    deleteAllAction_ = item(fileMenu_, "mm_datei_löschen", design_.deleteCaption, [this] { deleteAll(); });
    importAction_ = item(fileMenu_, "mm_datei_import", design_.importCaption, [this] { importCatalogue(); });
    printAction_ = item(fileMenu_, "mm_datei_drucken", "&Drucken\x85", [this] { design_.printChart(this, state_); });
    printAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    findAction_ = item(fileMenu_, "mm_datei_finden", "&Finden\x85", [this] { findBlank(); });
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    exitItem_ = item(fileMenu_, "mm_datei_ende", "&Ende", [this] { close(); });
    // The maintenance items stay hidden until unlockMaintenance, which runs when the maintenance
    // code is typed into the first search box.
    for (QAction* hidden : { pictureImportAction_, deleteAllAction_, importAction_ })
        if (hidden)
            hidden->setVisible(false);

    supplierMenu_ = menuBar_->addMenu(QStringLiteral("&Anbieter"));
    supplierMenu_->setObjectName(QStringLiteral("mm_anbieter"));
    // Items run from the design's first supplier to SupplierCount - 1; s is both the index into
    // SupplierMenuItems and the supplier chosen, and it is captured by value, so each item chooses
    // its own supplier.
    for (int s = design_.firstSupplier; s < SupplierCount; ++s) {
        const SupplierMenuItem& supplier = SupplierMenuItems()[static_cast<std::size_t>(s)];
        QAction* action = supplierMenu_->addAction(ToQString(supplier.caption));
        action->setObjectName(ToQString(supplier.objectName)); // Windows-1252, like the caption
        connect(action, &QAction::triggered, this, actions_.Guarded([this, s] { ChooseSupplier(s); }));
    }

    BuildStockMenu();

    optionsMenu_ = menuBar_->addMenu(QStringLiteral("&Optionen"));
    optionsMenu_->setObjectName(QStringLiteral("mm_optionen"));
    languageMenu_ = optionsMenu_->addMenu(QStringLiteral("&Sprache"));
    languageMenu_->setObjectName(QStringLiteral("mm_opt_sprache"));
    // Languages 1 to 5 map to LanguageMenuItems and languageItems_ slots 0 to 4.
    for (int language = 1; language <= 5; ++language) {
        const LanguageMenuItem& entry = LanguageMenuItems()[static_cast<std::size_t>(language - 1)];
        QAction* action = languageMenu_->addAction(ToQString(entry.caption));
        action->setObjectName(QString::fromUtf8(entry.objectName));
        connect(action, &QAction::triggered, this, actions_.Guarded([this, language] { chooseLanguage(language); }));
        languageItems_[static_cast<std::size_t>(language - 1)] = action;
    }
}

void CatalogueWindow::BuildStockMenu()
{
    // The stock items start without captions; ApplyStockCaptions gives them their texts in the
    // chosen language.
    stockMenu_ = menuBar_->addMenu(QStringLiteral("&Lager"));
    stockMenu_->setObjectName(QStringLiteral("mm_lager"));
    auto item = [this](const char* name, std::function<void()> run) {
        QAction* action = stockMenu_->addAction(QString());
        action->setObjectName(QString::fromUtf8(name));
        connect(action, &QAction::triggered, this, actions_.Guarded(std::move(run)));
        return action;
    };
    takeAction_ = item("mm_lager_entnehmen", [this] { takeOneFromStock(); });
    takeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    receiveAction_ = item("mm_lager_zugang", [this] { receiveStock(); });
    editStockAction_ = item("mm_lager_bearbeiten", [this] { editStockEntry(); });
    stockMenu_->addSeparator();
    reorderAction_ = item("mm_lager_nachbestellen", [this] { showReorderList(); });
}

QPlainTextEdit* CatalogueWindow::MakeNoteBox(QWidget* parent, const char* name, const QRect& geometry)
{
    return NoteBox(parent, name, geometry, state_);
}

// Buttons overlap by one pixel, and the last three are shifted right by gap, with Shape1 filling
// the space between them. For example, with left 0, width 300 and gap 120, the step is 285, the x
// values are 0, 285, 570, 975, 1380 and 1785, and Shape1 starts at 855 with a width of 135.
std::array<QPushButton*, 6> CatalogueWindow::MakePageButtons(QWidget* parent, int left, int top, int width, int gap)
{
    const std::array<std::pair<const char*, const char*>, 6> buttons { { { "Command8", "|<<" }, { "Command9", "<<" },
        { "Command10", "<" }, { "Command11", ">" }, { "Command12", ">>" }, { "Command13", ">>|" } } };
    const int step = width - OnePixel;
    std::array<QPushButton*, 6> made {};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // i >= 3 marks the forward buttons, which sit after the gap.
        const int x = left + step * static_cast<int>(i) + (i >= 3 ? gap : 0);
        made[i] = Button(parent, buttons[i].first, TwipRect(x, top, width, 375), buttons[i].second);
    }
    // The shape covers the gap plus the one pixel the buttons overlap.
    Shape(parent, "Shape1", TwipRect(left + 3 * step, top, gap + OnePixel, 375));
    return made;
}

QAction* CatalogueWindow::AddCommand(const char* name, const QList<QKeySequence>& keys, std::function<void()> run)
{
    // Not added to a widget: the window's keys reach it through PreviewKey
    // alone, never while a text box has the focus.
    auto* command = new QAction(this);
    // commands_ keeps the order in which commands are added, and CommandFor searches them in that
    // order.
    command->setObjectName(QString::fromUtf8(name));
    command->setShortcuts(keys);
    connect(command, &QAction::triggered, this, actions_.Guarded(std::move(run)));
    commands_.push_back(command);
    return command;
}

void CatalogueWindow::GiveCommand(QPushButton* button, QAction* command)
{
    // A click and the command's keys reach the same guarded handler through the action.
    connect(button, &QPushButton::clicked, command, &QAction::trigger);
}

void CatalogueWindow::Assemble(const Controls& controls)
{
    controls_ = controls;
    // One TextBoxEdit for each search box, at the same index as the box.
    searchEdits_.resize(controls.searchBoxes.size());
    // Notes and language are read through lambdas, so the keeper sees the state as it is each time
    // it uses them.
    noteKeeper_ = std::make_unique<NoteKeeper>(
        *controls.noteBox, [this] { return NotesOf(state_); }, [this] { return state_.Settings.Language(); });

    // The three arrays line up by index: the first page-button from MakePageButtons, Home and
    // firstPage go together, and so on to the last button, End and lastPage.
    const std::array<std::pair<const char*, void (CatalogueWindow::*)()>, 6> moves { {
        { "firstPageAction", &CatalogueWindow::showFirstPage },
        { "previousPageAction", &CatalogueWindow::showPreviousPage },
        { "previousRowAction", &CatalogueWindow::showPreviousRow },
        { "nextRowAction", &CatalogueWindow::showNextRow },
        { "nextPageAction", &CatalogueWindow::showNextPage },
        { "lastPageAction", &CatalogueWindow::showLastPage },
    } };
    const std::array<Qt::Key, 6> moveKeys { Qt::Key_Home, Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown,
        Qt::Key_End };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        auto handler = moves[i].second;
        GiveCommand(controls.pageButtons[i],
            AddCommand(moves[i].first, { moveKeys[i] }, [this, handler] { (this->*handler)(); }));
    }
    GiveCommand(
        controls.searchButton, AddCommand("searchAction", { Qt::Key_Return, Qt::Key_Enter }, [this] { search(); }));
    GiveCommand(controls.exitButton, AddCommand("exitAction", { Qt::Key_Escape }, [this] { close(); }));

    // The lists are views of one model, sharing one selection.
    items_ = new PageItemModel(PageSize, static_cast<int>(controls.lists.size()), this);
    selection_ = new QItemSelectionModel(items_, this);
    std::vector<PageList*> lists = controls.lists;
    for (std::size_t column = 0; column < lists.size(); ++column)
        lists[column]->ShowColumn(*items_, static_cast<int>(column), *selection_);
    // The marker joins the lists only after the columns are numbered, so it gets the mouse hooks
    // but no data column of its own.
    controls.marker->ShowColumn(*items_, items_->MarkerColumn(), *selection_);
    lists.push_back(controls.marker);
    for (PageList* list : lists) {
        connect(list, &PageList::mousePressed, this, [this, list](Qt::MouseButton button, QPoint at) {
            actions_.Run([&] {
                // The row selected before the press is taken before FollowSelection moves it, so
                // ListPressed can compare the old row with the new one.
                const int before = page_.Selected();
                FollowSelection();
                ListPressed(list, button, at, before);
            });
        });
        // The page follows the mouse while a button is held.
        connect(list, &PageList::mouseDragged, this, [this] { FollowSelection(); });
        // Only the release is guarded; presses and drags update the page at once, so the highlight
        // follows the mouse.
        connect(list, &PageList::mouseReleased, this, actions_.Guarded([this] {
            // The table may have changed under the page since it was shown.
            if (page_.Ensure() == PageState::Shown)
                ShowDetails();
            else
                ShowPage();
        }));
    }

    // The stock strip below the panels: the window grows by it, and every
    // control of the panels keeps its place.
    QWidget& client = *controls.client;
    // Control geometry is kept in twips, at 15 to a pixel as OnePixel has it.
    const int clientWidth = client.width() * 15;
    stockStrip_ = new StockStrip(&client, client.height() * 15, clientWidth - 240);
    // The client grows by the strip's height in pixels, so every control of the panels keeps its
    // place.
    client.setFixedSize(client.width(), client.height() + Pixels(StockStrip::AddedHeight));
    ApplyStockCaptions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(controls.client);
    // The dialog takes the fixed size of the client plus the menu bar and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ApplyDesignColours(*this);

    // Application-wide: a click reaches a list's viewport or a button, and a
    // key the focused control, never the window itself.
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------- input

bool CatalogueWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Objects other than widgets pass through untouched.
    if (!watched->isWidgetType())
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // Events for other windows (the finder, message boxes, the start window) pass through.
    if (control->window() != this)
        return false;
    // While the window is hidden, nothing is dropped here.
    if (isVisible() && actions_.Drops(*control, *event))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Open menus and the menu bar keep their own keys.
        return !qobject_cast<QMenuBar*>(control) && PreviewKey(*control, static_cast<const QKeyEvent&>(*event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Returning false lets the focus change itself go ahead; this only follows it.
        FollowFocus(*control, *event);
        return false;
    default:
        return false;
    }
}

bool CatalogueWindow::PreviewKey(QWidget& control, const QKeyEvent& key)
{
    const auto& boxes = controls_.searchBoxes;
    const auto box = std::find(boxes.begin(), boxes.end(), &control);
    // Enter in a search box is handled even while KeyPreview is off, that is, while the box is
    // being typed in.
    if (box != boxes.end() && IsEnter(key)) {
        // Enter moves on to the next search box; in the last it searches.
        if (box + 1 != boxes.end())
            (*(box + 1))->setFocus(Qt::TabFocusReason);
        else
            actions_.Run([this] { search(); });
        return true;
    }
    // Off while a text box or the note is open, so the control keeps its own keys.
    if (!KeyPreview())
        return false;
    // Alt opens the menus; Tab and Backtab move the focus. Every other key
    // is the window's: a list never moves its own selection.
    const int code = key.key();
    if (code == Qt::Key_Alt || code == Qt::Key_AltGr || code == Qt::Key_Tab || code == Qt::Key_Backtab)
        return false;
    // A key with a disabled command, or with no command at all, is still consumed.
    if (QAction* command = CommandFor(key); command && command->isEnabled())
        command->trigger();
    return true;
}

QAction* CatalogueWindow::CommandFor(const QKeyEvent& key) const
{
    // Only whether Shift, Ctrl or Alt is held matters, not which one; the keypad modifier is not
    // in the mask, so the keypad arrows count as plain keys.
    const bool modified = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QAction* plain = nullptr;
    for (QAction* command : commands_) {
        for (const QKeySequence& keys : command->shortcuts()) {
            // Only the first key of each sequence is compared.
            if (keys.isEmpty() || keys[0].key() != key.key())
                continue;
            const bool withModifier = keys[0].keyboardModifiers() != Qt::NoModifier;
            // An exact match on modifier presence wins at once. For example, Shift+Down finds no
            // command with a modifier and falls back to the plain Down command.
            if (withModifier == modified)
                return command;
            // When several commands fit, the last plain one found is the one kept.
            if (!withModifier)
                plain = command;
        }
    }
    return plain;
}

void CatalogueWindow::FollowFocus(QWidget& control, const QEvent& event)
{
    const auto& boxes = controls_.searchBoxes;
    if (const auto box = std::find(boxes.begin(), boxes.end(), &control); box != boxes.end()) {
        const auto index = static_cast<std::size_t>(box - boxes.begin());
        // TextBoxEdit decides, from the focus event, whether the box is being entered or left.
        if (searchEdits_[index].Entered(event))
            (*box)->selectAll();
        else if (searchEdits_[index].Left(event))
            leaveSearchBox(index);
    } else if (&control == controls_.noteBox) {
        // The box is about to take a note: the page and note as they are now.
        if (event.type() == QEvent::FocusIn && !noteEdit_.Open())
            actions_.Run([this] { RefreshStalePage(); });
        if (noteEdit_.Entered(event)) {
            actions_.Run([this] { enterNoteBox(); });
        } else if (noteEdit_.Left(event)) {
            // A mouse reason means a click follows, which leaveNoteBox is told about.
            const bool click = static_cast<const QFocusEvent&>(event).reason() == Qt::MouseFocusReason;
            actions_.Run([this, click] { leaveNoteBox(click); });
        }
    }
}

bool CatalogueWindow::KeyPreview() const
{
    // Keys belong to the window only while no note and no search box is being typed in.
    return !noteEdit_.Open()
        && std::none_of(searchEdits_.begin(), searchEdits_.end(), [](const TextBoxEdit& e) { return e.Open(); });
}

bool CatalogueWindow::BeforeAction(QWidget& control, const QEvent& event)
{
    QPlainTextEdit* noteBox = controls_.noteBox;
    // Typing or clicking in the note box goes on with its note.
    if (&control == noteBox || noteBox->isAncestorOf(&control))
        return true;
    // An unstored note must be stored before any other action runs; if it cannot be, the focus
    // goes back to the note box and the action is dropped.
    if (!noteEdit_.Open() && !noteKeeper_->Settle(false)) {
        noteBox->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // ShortcutOverride counts as a key too, since Qt sends it ahead of the key press for keys that
    // may be shortcuts.
    const bool key = event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride;
    const auto& boxes = controls_.searchBoxes;
    const bool typing = key && std::find(boxes.begin(), boxes.end(), &control) != boxes.end();
    // No refresh while typing, so the page does not change under the text being typed.
    if (noteEdit_.Open() || typing)
        return true;
    RefreshStalePage();
    return true;
}

void CatalogueWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter act only through the window's commands, never through
    // the dialog's own default and cancel handling (a text box passes them on).
    event->ignore();
}

// ---------------------------------------------------------------- load, close

void CatalogueWindow::showEvent(QShowEvent* event)
{
    // Load runs before the base handler, so the page is filled when the window first appears.
    Load();
    QDialog::showEvent(event);
}

void CatalogueWindow::Load()
{
    // loaded_ is set before anything else, so a later show, or a re-entry, does nothing.
    if (loaded_)
        return;
    loaded_ = true;
    // A Language outside 1-5 (a hand-edited settings file) becomes German,
    // and is written back so; the menus would otherwise have no captions.
    if (state_.Settings.Language() < 1 || state_.Settings.Language() > 5)
        state_.Settings.SetLanguage(2);
    CentreOnScreen(*this);
    // The logo lies centred over the picture area and above it.
    CentreOver(*controls_.logo, *controls_.picture);
    controls_.logo->raise();
    // The picture area starts empty, so the first details display must draw
    // whatever the window shown before left in ShownPictureName.
    shownPictureName_ = NoPictureShown;
    LoadPage();
}

bool CatalogueWindow::event(QEvent* event)
{
    // A catalogue window that becomes active hides the start window behind it.
    if (event->type() == QEvent::WindowActivate)
        if (QWidget* start = parentWidget())
            start->window()->hide();
    return QDialog::event(event);
}

void CatalogueWindow::done(int result)
{
    // A note being typed, or not yet stored, is saved whichever way the
    // window closes; the person may stay with one that cannot be.
    if (noteEdit_.Open() || noteKeeper_->Unstored()) {
        bool settled = true;
        // The note is stored as if editing ended; if it cannot be, the window stays open with the
        // focus on the note box.
        actions_.Run([&] { settled = noteKeeper_->Settle(true); });
        if (!settled) {
            controls_.noteBox->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Editing ends only after a successful store, which gives the keys back to the window.
        noteEdit_.End();
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------- page

void CatalogueWindow::FillPage()
{
    // Refill reads the rows anew; ShowPage then draws them and their details.
    page_.Refill();
    ShowPage();
}

void CatalogueWindow::ShowPage()
{
    RenderPage();
    ShowDetails();
}

void CatalogueWindow::RenderPage()
{
    // Rows first, then the other columns, then the highlight, so the highlight falls on rows
    // already drawn.
    items_->SetRows(page_.Rows());
    FillOtherColumns();
    SelectRow(page_.Selected());
}

void CatalogueWindow::SetColumn(int column, const std::vector<std::string>& texts)
{
    items_->SetColumn(column, texts);
}

void CatalogueWindow::SelectRow(int row)
{
    // A row outside the page, for example -1 on an empty page, clears the selection; MarkRow is
    // called either way.
    if (row >= 0 && row < items_->PageRows())
        selection_->setCurrentIndex(
            items_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection_->clear();
    items_->MarkRow(row);
}

void CatalogueWindow::FollowSelection()
{
    const QModelIndex current = selection_->currentIndex();
    int selected = page_.Selected();
    // The view's row wins only when it is selected and lies within the filled rows. For example,
    // with 3 rows shown, a click on row 5 keeps the page's own row.
    if (current.isValid() && selection_->isRowSelected(current.row()) && current.row() < page_.RowCount())
        selected = current.row();
    // A click below the last row of a short page: the highlight stays.
    if (selected < 0)
        return;
    page_.Select(selected);
    SelectRow(selected);
}

// Nothing beyond following the selection happens on a press here.
void CatalogueWindow::ListPressed(PageList*, Qt::MouseButton, QPoint, int) { }

void CatalogueWindow::RefreshStalePage()
{
    // Before Load no page has been filled, and a page that is not stale is left as it is.
    if (!loaded_ || !page_.Stale())
        return;
    FillPage();
}

void CatalogueWindow::showFirstPage()
{
    // Each move changes the model first, then shows the page, with its details, from the model.
    page_.First();
    ShowPage();
}

void CatalogueWindow::showPreviousPage()
{
    page_.PageBack();
    ShowPage();
}

void CatalogueWindow::showPreviousRow()
{
    page_.RowBack();
    ShowPage();
}

void CatalogueWindow::showNextRow()
{
    page_.RowForward();
    ShowPage();
}

void CatalogueWindow::showNextPage()
{
    page_.PageForward();
    ShowPage();
}

void CatalogueWindow::showLastPage()
{
    page_.Last();
    ShowPage();
}

// ---------------------------------------------------------------- details

void CatalogueWindow::ShowProfile(const std::optional<std::string>& picture, const std::string& name)
{
    QLabel& logo = *controls_.logo;
    if (picture) {
        // A picture is drawn only when its name differs from the one shown, so moving between rows
        // with the same blank does not redraw it.
        if (shownPictureName_ != name) {
            logo.hide();
            // The hourglass is kept for as long as the drawing takes.
            Hourglass hourglass(MousePointer::Default);
            DrawProfilePicture(*controls_.picture, *picture);
            shownPictureName_ = name;
        }
    } else if (shownPictureName_ != LogoPictureName) {
        controls_.picture->clear();
        logo.show();
        logo.raise();
        shownPictureName_ = LogoPictureName;
    }
}

void CatalogueWindow::ShowStoredProfile(const std::string& name, bool exists)
{
    std::optional<std::string> picture;
    // A blank that does not exist, or a closed picture store, leads to the logo.
    if (exists && state_.Pictures.isOpen())
        picture = FindStoredPicture(state_.PictureTable(), name);
    ShowProfile(picture, name);
}

// ---------------------------------------------------------------- stock

stock::Stock* CatalogueWindow::OpenedStock(bool tellUnavailable)
{
    // The stock is opened on first use; stockFailed_ remembers a failed opening, so it is not
    // tried again for this window.
    if (!stock_ && !stockFailed_ && state_.Stock && !state_.StockUnavailable) {
        try {
            stock_ = std::make_unique<stock::Stock>(*state_.Stock);
        } catch (const store::StoreError&) {
            stockFailed_ = true; // LAGER.MDB without its tables: no stock for this window
        }
    }
    // The message is shown only when the caller asks for it; the strip shows its own text.
    if (!stock_ && tellUnavailable)
        Dialogs().message(stock::StockTextsFor(state_.Settings.Language()).unavailable, MessageIcon::Exclamation);
    return stock_.get();
}

void CatalogueWindow::ShowStock(const std::optional<ShownBlank>& blank)
{
    // The blank is kept even while the strip is hidden, because the stock commands target it
    // through StockTarget.
    stockBlank_ = blank;
    if (stockStrip_->isHidden())
        return;
    const stock::StockTexts& texts = stock::StockTextsFor(state_.Settings.Language());
    // When set, the strip shows this text instead of entries.
    std::optional<std::string> text; // in place of entries
    bool changed = false;
    if (stock::Stock* held = OpenedStock(false); !held) {
        text = texts.unavailable;
    } else if (!blank) {
        held_.ShowNone();
        text = "";
    } else {
        try {
            changed = held_.Show(*held, blank->numbers);
            if (held_.Entries().empty())
                text = texts.noneHeld;
        } catch (const store::StoreError&) {
            // A locked or lost stock store costs the strip, never the page.
            held_.Forget();
            text = texts.unavailable;
        }
    }
    // A stale strip, after a caption change, is redrawn even when nothing else changed.
    const bool stale = std::exchange(stripStale_, false);
    if (text) {
        // A text is drawn again only when it differs from the one shown, or the strip is stale.
        if (stale || stripText_ != text)
            stockStrip_->ShowText(*text);
        stripText_ = text;
    } else if (stale || changed || stripText_) {
        stockStrip_->ShowEntries(held_.Entries(), state_.SupplierNames);
        stripText_.reset();
    }
}

std::optional<CatalogueWindow::StockTargetBlank> CatalogueWindow::StockTarget() const
{
    // An entry chosen in the strip comes first; otherwise the shown blank's number in its own
    // numbering is used. For example, numbering 3 with an empty numbers[3] gives no target.
    if (const std::optional<stock::StockEntry> chosen = stockStrip_->Chosen())
        return StockTargetBlank { chosen->supplier, chosen->number };
    if (!stockBlank_ || stockBlank_->numbering < 0 || stockBlank_->numbering >= SupplierCount)
        return std::nullopt;
    const std::string& number = stockBlank_->numbers.numbers[static_cast<std::size_t>(stockBlank_->numbering)];
    if (number.empty())
        return std::nullopt;
    return StockTargetBlank { stockBlank_->numbering, number };
}

void CatalogueWindow::RunOnStockTarget(const std::function<void(stock::Stock&, const StockTargetBlank&)>& command)
{
    RunStockCommand([this, &command](stock::Stock& held) {
        const std::optional<StockTargetBlank> target = StockTarget();
        if (!target) {
            // With nothing to act on there is only a beep, and the command does not run.
            Dialogs().beep();
            return;
        }
        command(held, *target);
    });
}

void CatalogueWindow::RunStockCommand(const std::function<void(stock::Stock&)>& command)
{
    // The person is told when no stock can be opened, and nothing runs.
    stock::Stock* held = OpenedStock(true);
    if (!held)
        return;
    try {
        command(*held);
    } catch (const store::ServerLost&) {
        throw; // the window's actions tell of it
    } catch (const store::StoreError& e) {
        Dialogs().message(e.what(), MessageIcon::Stop);
    } catch (const stock::StockInputError& e) {
        Dialogs().message(stock::InputFaultText(e.fault(), state_.Settings.Language(), 0), MessageIcon::Exclamation);
    }
    // The counts as they are now, whatever happened.
    held_.Forget();
    ShowStock(stockBlank_);
}

void CatalogueWindow::takeOneFromStock()
{
    RunStockCommand([this](stock::Stock& held) {
        const stock::StockTexts& texts = stock::StockTextsFor(state_.Settings.Language());
        // Taking needs an entry chosen in the strip; unlike receiving and editing, it does not
        // fall back to the shown blank.
        const std::optional<stock::StockEntry> chosen = stockStrip_->Chosen();
        if (!chosen) {
            Dialogs().message(texts.noneHeld, MessageIcon::Information);
            return;
        }
        const std::string& maker = state_.SupplierNames[static_cast<std::size_t>(chosen->supplier)];
        // The question is filled in with the maker, the number, the count held and the place.
        const std::string question = stock::FillInAll(
            texts.confirmTake, { maker, chosen->number, std::to_string(chosen->count), chosen->place });
        if (Dialogs().messageBox(
                { question, ProgramTitle, MessageIcon::Question, MessageButtons::YesNo, MessageAnswer::Yes })
            != MessageAnswer::Yes)
            return;
        const stock::MoveResult taken = held.Take(chosen->supplier, chosen->number);
        // Any outcome other than Done is reported as none left.
        if (taken.outcome != stock::MoveOutcome::Done)
            Dialogs().message(stock::FillInAll(texts.noneLeft, { maker, chosen->number }), MessageIcon::Exclamation);
    });
}

void CatalogueWindow::receiveStock()
{
    RunOnStockTarget([this](stock::Stock& held, const StockTargetBlank& target) {
        const stock::StockTexts& texts = stock::StockTextsFor(state_.Settings.Language());
        const std::string& maker = state_.SupplierNames[static_cast<std::size_t>(target.supplier)];
        // One field, 5 characters at most, with 1 as its default.
        const auto typed = Dialogs().askInput(
            { stock::FillInAll(texts.receiveTitle, { maker, target.number }), { { texts.receivedLabel, "1", 5 } } });
        // Cancelling, or getting no fields back, does nothing.
        if (!typed || typed->empty())
            return;
        // The smallest allowed here is 1, so a received count of 0 is refused with the fault text
        // for 1.
        const std::optional<int> quantity = TypedCount(typed->front(), 1);
        if (!quantity) {
            Dialogs().message(stock::InputFaultText(stock::InputFault::CountOutOfRange, state_.Settings.Language(), 1),
                MessageIcon::Exclamation);
            return;
        }
        // Only TooMany is reported; any other outcome passes silently.
        if (held.Receive(target.supplier, target.number, *quantity).outcome == stock::MoveOutcome::TooMany)
            Dialogs().message(stock::FillInAll(texts.tooMany, { maker, target.number }), MessageIcon::Exclamation);
    });
}

void CatalogueWindow::editStockEntry()
{
    RunOnStockTarget([this](stock::Stock& held, const StockTargetBlank& target) {
        const stock::StockTexts& texts = stock::StockTextsFor(state_.Settings.Language());
        const std::string& maker = state_.SupplierNames[static_cast<std::size_t>(target.supplier)];
        // A blank not yet held starts from a default entry carrying the target's supplier and
        // number.
        stock::StockEntry entry;
        entry.supplier = target.supplier;
        entry.number = target.number;
        entry = held.Find(target.supplier, target.number).value_or(entry);
        const auto typed = Dialogs().askInput({ stock::FillInAll(texts.editTitle, { maker, target.number }),
            { { texts.countLabel, std::to_string(entry.count), 5 },
                { texts.placeLabel, entry.place, static_cast<int>(stock::MaxPlaceLength) },
                { texts.levelLabel, std::to_string(entry.reorderLevel), 5 } } });
        // Exactly three fields, for count, place and level, are expected back.
        if (!typed || typed->size() != 3)
            return;
        // Count and reorder level may both be 0.
        const std::optional<int> count = TypedCount((*typed)[0], 0);
        const std::optional<int> level = TypedCount((*typed)[2], 0);
        if (!count || !level) {
            Dialogs().message(stock::InputFaultText(stock::InputFault::CountOutOfRange, state_.Settings.Language(), 0),
                MessageIcon::Exclamation);
            return;
        }
        // The place is stored trimmed.
        held.Set(target.supplier, target.number, { count, TrimBlanks((*typed)[1]), level });
    });
}

void CatalogueWindow::showReorderList()
{
    RunStockCommand([this](stock::Stock& held) {
        const std::vector<stock::StockEntry> entries = held.ReorderEntries();
        // An empty list gives a message instead of an empty chart.
        if (entries.empty()) {
            Dialogs().message(
                stock::StockTextsFor(state_.Settings.Language()).nothingToReorder, MessageIcon::Information);
            return;
        }
        chart::ShowListPreview(this,
            stock::ReorderChart(
                entries, state_.Settings.Language(), QDate::currentDate(), QCoreApplication::applicationVersion()));
    });
}

void CatalogueWindow::ShowNoteText(const std::optional<std::string>& note)
{
    const QString text = note ? QString::fromStdString(*note) : QString();
    // The text is set only when it differs, because setPlainText also resets the cursor and the
    // undo history.
    if (controls_.noteBox->toPlainText() != text)
        controls_.noteBox->setPlainText(text);
}

store::Table* CatalogueWindow::NotesTable() const
{
    // Null when notes are unavailable or their store is closed.
    if (state_.NotesUnavailable || !state_.Notes.isOpen())
        return nullptr;
    return state_.Notes.table.get();
}

bool CatalogueWindow::SettleNote(bool editing)
{
    return noteKeeper_->Settle(editing);
}

void CatalogueWindow::BeginNoteEdit()
{
    currentNoteKey_.clear();
    // An empty page leaves the key empty.
    if (page_.Ensure() != PageState::Empty)
        currentNoteKey_ = NoteKeyOfSelection();
    noteKeeper_->Begin(currentNoteKey_);
}

bool CatalogueWindow::EndNoteEdit()
{
    // With no note being edited there is nothing to store, and the call succeeds.
    if (!noteEdit_.Open())
        return true;
    // A note that cannot be stored keeps the edit open, and the call returns false.
    if (!noteKeeper_->Settle(true))
        return false;
    noteEdit_.End();
    return true;
}

// ---------------------------------------------------------------- note box

void CatalogueWindow::enterNoteBox()
{
    // A note not yet stored keeps its box and its key.
    if (noteKeeper_->Unstored())
        return;
    currentNoteKey_.clear();
    if (page_.Ensure() != PageState::Empty)
        currentNoteKey_ = NoteKeyOfSelection();
    // The stored note is read again before the keeper begins, so editing starts from the latest
    // text.
    ShowStoredNoteAnew();
    noteKeeper_->Begin(currentNoteKey_);
}

void CatalogueWindow::leaveNoteBox(bool clickFollows)
{
    noteKeeper_->Leave(clickFollows);
}

void CatalogueWindow::ShowStoredNoteAnew()
{
    // The selected row's note read anew: another program may have changed it.
    const NotesAccess notes = NotesOf(state_);
    // Without notes, a page or a selected row, the box keeps what it shows.
    if (!notes || !page_.HasPage() || page_.Selected() < 0)
        return;
    try {
        notes.database->Refresh();
        ShowSelectedNote();
    } catch (const store::StoreError&) {
        // The box stays as it is; the save tells of a store that cannot be reached.
    }
}

// ---------------------------------------------------------------- menus

void CatalogueWindow::ApplyMenuCaptions()
{
    // Texts are looked up by menuslot index; the print and find captions come from their own
    // modules.
    const auto& texts = captions_.MenuTexts;
    fileMenu_->setTitle(ToQString(texts[menuslot::File]));
    importAction_->setText(ToQString(texts[menuslot::Import]));
    printAction_->setText(ToQString(chart::ChartTextsFor(state_.Settings.Language()).printItem));
    findAction_->setText(ToQString(finder::FinderMenuCaption(state_.Settings.Language())));
    exitItem_->setText(ToQString(texts[menuslot::Exit]));
    supplierMenu_->setTitle(ToQString(texts[menuslot::Suppliers]));
    optionsMenu_->setTitle(ToQString(texts[menuslot::Options]));
    languageMenu_->setTitle(ToQString(texts[menuslot::Language]));
    for (std::size_t i = 0; i < languageItems_.size(); ++i)
        languageItems_[i]->setText(ToQString(captions_.LanguageNames[i + 1]));
    ApplyStockCaptions();
}

void CatalogueWindow::ApplyStockCaptions()
{
    const stock::StockTexts& texts = stock::StockTextsFor(state_.Settings.Language());
    stockMenu_->setTitle(ToQString(texts.menu));
    takeAction_->setText(ToQString(texts.takeItem));
    receiveAction_->setText(ToQString(texts.receiveItem));
    editStockAction_->setText(ToQString(texts.editItem));
    reorderAction_->setText(ToQString(texts.reorderItem));
    // Before Assemble there is no strip yet, but the menu captions are already set.
    if (!stockStrip_)
        return;
    stockStrip_->ApplyCaptions(texts);
    // The strip is marked stale, so the next ShowStock redraws it in the new language; before Load
    // nothing is shown.
    stripStale_ = true;
    if (loaded_)
        ShowStock(stockBlank_);
}

void CatalogueWindow::chooseLanguage(int language)
{
    state_.Settings.SetLanguage(language);
    LanguageChosen();
}

void CatalogueWindow::leaveSearchBox(std::size_t box)
{
    // The code typed into another box unlocks nothing, but is not left readable either.
    if (TakeMaintenanceCode(*controls_.searchBoxes[box], state_.MaintenanceCode) && box == 0)
        unlockMaintenance();
}

void CatalogueWindow::unlockMaintenance()
{
    // The same three items that BuildMenus hid are shown again, skipping any that the design
    // lacks.
    for (QAction* hidden : { pictureImportAction_, deleteAllAction_, importAction_ })
        if (hidden)
            hidden->setVisible(true);
}

void CatalogueWindow::findBlank()
{
    // The stock column: what the shop holds of each result's blank.
    finder::StockHeld stockHeld;
    // stockHeld stays empty when no stock can be opened.
    if (stock::Stock* held = OpenedStock(false)) {
        stockHeld = [held](const finder::BlankNumbers& blank) -> std::optional<int> {
            try {
                return stock::HeldCount(*held, blank);
            } catch (const store::StoreError&) {
                return std::nullopt; // a locked stock store empties the column, never the finder
            }
        };
    }
    // The finder runs as a modal dialog; only an accepted finder with a chosen blank moves this
    // window to it.
    finder::FinderWindow finder(state_.ForFinder(), state_.Settings.TargetSupplier(), this, std::move(stockHeld));
    if (finder.exec() == QDialog::Accepted && finder.Chosen())
        ShowFoundBlank(finder.Chosen()->numbering, finder.Chosen()->row);
}

bool CatalogueWindow::StoresOpen() const
{
    // The page's table, and the key blanks every window looks its blanks up in.
    const OpenStore& page = design_.catalogue == maintenance::Catalogue::Vehicles ? state_.Vehicles : state_.KeyBlanks;
    return page.isOpen() && state_.KeyBlanks.isOpen();
}

maintenance::CatalogueStores CatalogueWindow::CatalogueStores() const
{
    // Notes are passed as null when they are unavailable.
    return { state_.KeyBlanks, state_.Vehicles, state_.DataDirectory,
        state_.NotesUnavailable ? nullptr : &state_.Notes };
}

void CatalogueWindow::importCatalogue()
{
    const maintenance::CatalogueImportRun run
        = maintenance::RunCatalogueImport(*this, CatalogueStores(), design_.catalogue, controls_.frames);
    // A store left closed by the import ends the window.
    if (!StoresOpen()) {
        // Emptying the demo could not even open an old store again; the failure was reported.
        reject();
        return;
    }
    // Rows may have come into the table: the next move shows them from the
    // first page. The page itself is not refilled, unless the demo was
    // emptied under it.
    page_.Reset();
    if (run.demoEmptied) {
        TableRenewed();
        FillPage();
    }
}

void CatalogueWindow::deleteAll()
{
    // The delete runs on the store of this window's catalogue only.
    const bool deleted = maintenance::RunDeleteAll(CatalogueStores().Of(design_.catalogue), design_.catalogue);
    if (!StoresOpen()) {
        // Not even the old store could be opened again; the failure was reported.
        reject();
        return;
    }
    // After No, or a failure before the store was closed, the cursor is the
    // one the page stands on; otherwise a new one, on a new table or the
    // reopened old one, without this window's index. The note box keeps its
    // text: clearing it would let the next focus change save the note as
    // empty and delete it.
    if (const store::Table* table = rules_->Cursor(); !deleted && table && table->Index() == page_.Order())
        return;
    // Otherwise the window takes the renewed table and refills the page from the start.
    TableRenewed();
    page_.Reset();
    FillPage();
}

void CatalogueWindow::importPictures()
{
    maintenance::ShowPictureImportWindow(state_.PictureTable(), this);
}

} // namespace quintar
