#include "keyblank/keyblank_window.h"

#include "catalogue/catalogue_widgets.h"
#include "catalogue/page_list.h"
#include "keyblank/blank_details.h"
#include "keyblank/keyblank_captions.h"
#include "keyblank/keyblank_page.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_runner.h"
#include "maintenance/picture_import_window.h"
#include "picture/picture_area.h"
#include "platform/dialog_service.h"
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

constexpr int SearchButtonClosed = 855; // twips: box closed
constexpr int SearchButtonOpen = 375;   // twips: box open, Text1 below the button
constexpr int NoteLimit = 32000;

QFrame* GroupFrame(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromUtf8(name));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(geometry);
    return frame;
}

PageList* PageColumn(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = new PageList(PageSize, parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setGeometry(geometry);
    // A right press offers the suppliers and leaves the highlight where it is.
    list->setSelectingButtons(Qt::LeftButton);
    return list;
}

void AddRow(QListWidget* list, const std::string& text1252)
{
    list->addItem(ToQString(text1252));
}

bool RowSelected(const QListWidget* list, int row)
{
    const auto* item = list->item(row);
    return item && item->isSelected();
}

void Select(QListWidget* list, int row)
{
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void Deselect(QListWidget* list)
{
    list->clearSelection();
    list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
}

} // namespace

KeyBlankWindow::MaintenanceActions& KeyBlankWindow::Maintenance()
{
    static MaintenanceActions actions;
    return actions;
}

KeyBlankWindow::KeyBlankWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KeyBlankWindow"));
    setWindowTitle(QStringLiteral("Quintar"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(SansFont(8.25, true));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Grey);
    palette.setColor(QPalette::Button, Grey);
    setPalette(palette);

    BuildControls();
    BuildMenus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    InstallKeyPreview(*this);
}

KeyBlankWindow::~KeyBlankWindow() = default;

void KeyBlankWindow::BuildControls()
{
    client_ = new QWidget(this);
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
    Command1 = Button(Frame1, "Command1", TwipRect(120, 4680, 2295, SearchButtonClosed), "&Suchen");
    Text1 = SearchBox(Frame1, "Text1", TwipRect(120, 5160, 2295, 360));

    Panel3D2 = RaisedPanel(client_, "Panel3D2", TwipRect(3000, 120, 5055, 5895));
    Frame2 = GroupFrame(Panel3D2, "Frame2", TwipRect(120, 120, 4815, 5655));
    Label9 = Heading(Frame2, "Label9", TwipRect(120, 120, 2295, 495), "Rohling :");
    List5 = PageColumn(Frame2, "List5", TwipRect(120, 720, 2055, 3345));
    List6 = PageColumn(Frame2, "List6", TwipRect(2160, 720, 255, 3345));
    List6->MakeMarkerColumn();
    // Of the three lists only List1 holds the keyboard focus.
    List5->setKeepsFocus(false);
    List6->setKeepsFocus(false);
    Command4 = Button(Frame2, "Command4", TwipRect(120, 4200, 375, 375), "<");
    Shape2 = Shape(Frame2, "Shape2", TwipRect(480, 4200, 1575, 375));
    Command5 = Button(Frame2, "Command5", TwipRect(2040, 4200, 375, 375), ">");
    Label6 = Heading(Frame2, "Label6", TwipRect(2520, 120, 2175, 495), "Profil :");
    Picture1 = new PictureArea(Frame2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipRect(2520, 720, 2175, 3855));
    Picture2 = LogoPicture(Frame2, "Picture2");
    Text2 = new QPlainTextEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(TwipRect(120, 4680, 2295, 855));
    Text2->setFont(SansFont(8.25, false));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setTabChangesFocus(true);
    Command7 = Button(Frame2, "Command7", TwipRect(2520, 4680, 2175, 855), "&Ende");

    // The note box keeps at most 32000 characters.
    connect(Text2, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Text2->toPlainText();
        if (text.size() <= NoteLimit)
            return;
        QTextCursor cursor = Text2->textCursor();
        const int position = cursor.position();
        Text2->setPlainText(text.left(NoteLimit));
        cursor.setPosition(std::min(position, NoteLimit));
        Text2->setTextCursor(cursor);
    });

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });

    for (PageList* list : {List1, List5, List6}) {
        connect(list, &PageList::mousePressed, this,
                [this, list](Qt::MouseButton button, QPoint at) { List_MouseDown(list, button, at); });
        connect(list, &PageList::mouseReleased, this, [this] { ShowKeyBlankDetails(); });
    }
    // Dragging through List1 carries the highlight and the marker along.
    connect(List1, &PageList::mouseDragged, this, [this] { SyncSelection(List1); });
}

void KeyBlankWindow::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MenuBar"));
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
    mm_datei_ende = action(mm_datei, "mm_datei_ende", "&Ende");
    for (QAction* hidden : {mm_datei_bildimport, mm_datei_löschen, mm_datei_import})
        hidden->setVisible(false);
    connect(mm_datei_bildimport, &QAction::triggered, this, [this] { mm_datei_bildimport_Click(); });
    connect(mm_datei_löschen, &QAction::triggered, this, [this] { mm_datei_löschen_Click(); });
    connect(mm_datei_import, &QAction::triggered, this, [this] { mm_datei_import_Click(); });
    connect(mm_datei_ende, &QAction::triggered, this, [this] { mm_datei_ende_Click(); });

    mm_anbieter = menuBar_->addMenu(QStringLiteral("&Anbieter"));
    mm_anbieter->setObjectName(QStringLiteral("mm_anbieter"));
    for (int s = 0; s < SupplierCount; ++s) {
        const Supplier& supplier = Suppliers()[static_cast<std::size_t>(s)];
        QAction* item = mm_anbieter->addAction(ToQString(supplier.menuCaption));
        item->setObjectName(ToQString(supplier.menuObjectName)); // Windows-1252, like the caption
        supplierItems_[static_cast<std::size_t>(s)] = item;
        connect(supplierItems_[static_cast<std::size_t>(s)], &QAction::triggered, this,
                [this, s] { SupplierMenu_Click(s); });
    }
    mm_füll = mm_anbieter->addSeparator();
    mm_füll->setObjectName(QStringLiteral("mm_füll"));
    mm_Suche = action(mm_anbieter, "mm_Suche", "&General Suche");
    mm_Suche->setShortcut(Qt::Key_F2);
    mm_Suche->setCheckable(true);
    mm_Weitersuchen = action(mm_anbieter, "mm_Weitersuchen", "Weitersuchen");
    mm_Weitersuchen->setShortcut(Qt::Key_F3);
    mm_Weitersuchen->setEnabled(false);
    connect(mm_Suche, &QAction::triggered, this, [this] {
        // The check mark is the mode: undo the automatic toggle, the handler decides.
        mm_Suche->setChecked(!mm_Suche->isChecked());
        mm_Suche_Click();
    });
    connect(mm_Weitersuchen, &QAction::triggered, this, [this] { mm_Weitersuchen_Click(); });

    mm_optionen = menuBar_->addMenu(QStringLiteral("&Optionen"));
    mm_optionen->setObjectName(QStringLiteral("mm_optionen"));
    mm_opt_sprache = mm_optionen->addMenu(QStringLiteral("&Sprache"));
    mm_opt_sprache->setObjectName(QStringLiteral("mm_opt_sprache"));
    const char* const languageNames[] = {"mm_opt_sprache_englisch", "mm_opt_sprache_deutsch",
                                         "mm_opt_sprache_französisch", "mm_opt_sprache_italienisch",
                                         "mm_opt_sprache_spanisch"};
    const char* const languageCaptions[] = {"&Englisch", "&Deutsch", "&Franz\xF6sisch", "&Italienisch", "&Spanisch"};
    for (int i = 0; i < 5; ++i) {
        languageItems_[static_cast<std::size_t>(i)] = action(mm_opt_sprache, languageNames[i], languageCaptions[i]);
        connect(languageItems_[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { LanguageMenu_Click(i + 1); });
    }
}

// ---------------------------------------------------------------- keyboard

bool KeyBlankWindow::PreviewKeyDown(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Command1_Click(); break;
    case Qt::Key_Escape: Command7_Click(); break;
    case Qt::Key_PageUp: Command9_Click(); break;
    case Qt::Key_PageDown: Command12_Click(); break;
    case Qt::Key_End: Command13_Click(); break;
    case Qt::Key_Home: Command8_Click(); break;
    case Qt::Key_Left: Command4_Click(); break;
    case Qt::Key_Up: Command10_Click(); break;
    case Qt::Key_Right: Command5_Click(); break;
    case Qt::Key_Down: Command11_Click(); break;
    // Alt reaches the menu bar; Tab moves the focus as it always does.
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return false;
    default: break;
    }
    return true;
}

bool KeyBlankWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Text1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            keyPreview_ = true;
            Command1_Click();
            // A search that could not run leaves the focus in the box.
            if (Text1->hasFocus())
                keyPreview_ = false;
            return true;
        }
        if (keyPreview_)
            return PreviewKeyDown(*key);
        break;
    }
    case QEvent::FocusIn:
        if (watched == Text1)
            Text1_GotFocus();
        else if (watched == Text2)
            Text2_GotFocus();
        break;
    case QEvent::FocusOut:
        if (watched == Text1)
            Text1_LostFocus();
        else if (watched == Text2)
            Text2_LostFocus();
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
    Form_Load();
    QDialog::showEvent(event);
}

bool KeyBlankWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        CatalogueWindowActivated(*this);
    return QDialog::event(event);
}

void KeyBlankWindow::Form_Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    AppState& state = State();

    CentreOnScreen(*this);
    CentreOver(*Picture2, *Picture1);
    Picture2->raise();
    List6->AddMarkerRows();

    // A hand-edited settings file may name no supplier: use the defaults.
    if (state.MasterSupplier < 0 || state.MasterSupplier >= SupplierCount)
        state.MasterSupplier = 1;
    if (state.TargetSupplier < 0 || state.TargetSupplier >= SupplierCount)
        state.TargetSupplier = 4;

    // The picture area starts empty, so the first details display must draw
    // whatever the window shown before left in ShownPictureName.
    state.ShownPictureName = NoPictureShown;

    if (KeyBlankTable().RecordCount() > 0) {
        KeyBlankTable().SetIndex(Suppliers()[static_cast<std::size_t>(state.MasterSupplier)].fieldCode);
        if (state.Pictures.table && state.PictureTable().RecordCount() > 0)
            state.PictureTable().SetIndex("NAME");
        pageStartValid_ = SeekFirstNumbered(KeyBlankTable());
        FillKeyBlankPage();
    }
    ApplyCaptions();
    List1->setFocus();
}

void KeyBlankWindow::Command7_Click()
{
    close();
}

void KeyBlankWindow::mm_datei_ende_Click()
{
    close();
}

// ---------------------------------------------------------------- captions

void KeyBlankWindow::ApplyCaptions()
{
    AppState& state = State();
    Command1->setText(QStringLiteral("&Suche"));
    CloseSearchBox();

    Label9->setText(ToQString(SupplierHeading(state, state.TargetSupplier)));
    Label1->setText(ToQString(SupplierHeading(state, state.MasterSupplier)));

    if (auto captions = FillKeyBlankMenuTexts(state, state.Language)) {
        Label6->setText(ToQString(captions->profileHeading));
        Command1->setText(ToQString(captions->searchButton));
        Command7->setText(ToQString(captions->exitButton));
    }
    const auto& texts = state.MenuTexts;
    mm_datei->setTitle(ToQString(texts[menuslot::File]));
    mm_datei_import->setText(ToQString(texts[menuslot::Import]));
    mm_datei_ende->setText(ToQString(texts[menuslot::Exit]));
    mm_anbieter->setTitle(ToQString(texts[menuslot::Suppliers]));
    mm_Suche->setText(ToQString(texts[menuslot::GeneralSearch]));
    mm_Weitersuchen->setText(ToQString(texts[menuslot::SearchNext]));
    mm_optionen->setTitle(ToQString(texts[menuslot::Options]));
    mm_opt_sprache->setTitle(ToQString(texts[menuslot::Language]));
    for (std::size_t i = 0; i < languageItems_.size(); ++i)
        languageItems_[i]->setText(ToQString(state.LanguageNames[i + 1]));
}

void KeyBlankWindow::LanguageMenu_Click(int language)
{
    State().Language = static_cast<std::int16_t>(language);
    FillKeyBlankPage();
    ApplyCaptions();
}

// ---------------------------------------------------------------- page

store::Table& KeyBlankWindow::KeyBlankTable()
{
    return State().KeyBlankTable();
}

int KeyBlankWindow::PageRows() const
{
    return List1->count();
}

int KeyBlankWindow::SelectedRow() const
{
    for (int i = 0; i < PageRows(); ++i)
        if (RowSelected(List5, i))
            return i;
    return -1;
}

void KeyBlankWindow::SelectRow(int row)
{
    for (QListWidget* list : {static_cast<QListWidget*>(List1), static_cast<QListWidget*>(List5),
                              static_cast<QListWidget*>(List6)})
        Select(list, row);
    List6->MarkRow(row);
}

void KeyBlankWindow::FillKeyBlankPage()
{
    AppState& state = State();
    if (state.MasterSupplier == state.TargetSupplier) {
        state.TargetSupplier = static_cast<std::int16_t>(state.TargetSupplier + 1 > 19 ? 0 : state.TargetSupplier + 1);
        ApplyCaptions();
    }
    const int kept = std::max(SelectedRow(), 0);

    List1->clear();
    List5->clear();
    std::vector<PageRow> page;
    if (pageStartValid_)
        page = ReadKeyBlankPage(KeyBlankTable(), state.MasterSupplier, state.TargetSupplier);
    for (const PageRow& row : page) {
        AddRow(List1, row.master);
        AddRow(List5, row.target);
    }

    List6->MarkRow(-1);
    if (kept < List5->count()) {
        SelectRow(kept);
    } else if (List5->count() == 0) {
        Deselect(List6);
    } else {
        SelectRow(0);
    }
    ShowKeyBlankDetails();
}

void KeyBlankWindow::Command8_Click()
{
    if (KeyBlankTable().RecordCount() == 0)
        return;
    pageStartValid_ = SeekFirstNumbered(KeyBlankTable());
    SelectRow(0);
    FillKeyBlankPage();
}

void KeyBlankWindow::Command9_Click()
{
    if (!pageStartValid_)
        return;
    StepBack(KeyBlankTable(), PageSize);
    FillKeyBlankPage();
    if (PageRows() > 0 && TrimBlanks(FromQString(List1->item(0)->text())).empty()) {
        // Blanks without a master number stay off the page.
        Select(List1, 0);
        Select(List5, 0);
        pageStartValid_ = SeekFirstNumbered(KeyBlankTable());
        FillKeyBlankPage();
    }
}

void KeyBlankWindow::Command10_Click()
{
    if (!pageStartValid_)
        return;
    StepBack(KeyBlankTable(), 1);
    FillKeyBlankPage();
    if (PageRows() > 0 && TrimBlanks(FromQString(List1->item(0)->text())).empty()) {
        // Back at the first numbered blank: the highlight moves up instead.
        Select(List5, std::max(SelectedRow() - 1, 0));
        pageStartValid_ = SeekFirstNumbered(KeyBlankTable());
        FillKeyBlankPage();
    }
}

void KeyBlankWindow::Command11_Click()
{
    if (!pageStartValid_)
        return;
    StepForward(KeyBlankTable(), 1);
    FillKeyBlankPage();
}

void KeyBlankWindow::Command12_Click()
{
    if (!pageStartValid_)
        return;
    StepForward(KeyBlankTable(), PageSize);
    FillKeyBlankPage();
}

void KeyBlankWindow::Command13_Click()
{
    if (!pageStartValid_)
        return;
    KeyBlankTable().MoveLast();
    SelectRow(0);
    FillKeyBlankPage();
}

void KeyBlankWindow::SupplierMenu_Click(int supplier)
{
    if (KeyBlankTable().RecordCount() == 0)
        return;
    AppState& state = State();
    state.MasterSupplier = static_cast<std::int16_t>(supplier);
    KeyBlankTable().SetIndex(Suppliers()[static_cast<std::size_t>(supplier)].fieldCode);
    pageStartValid_ = SeekFirstNumbered(KeyBlankTable());
    ApplyCaptions();
    FillKeyBlankPage();
}

void KeyBlankWindow::Command4_Click()
{
    if (KeyBlankTable().RecordCount() == 0)
        return;
    AppState& state = State();
    int target = state.TargetSupplier;
    do
        target = target == 0 ? SupplierCount - 1 : target - 1;
    while (target == state.MasterSupplier);
    state.TargetSupplier = static_cast<std::int16_t>(target);
    Label9->setText(ToQString(SupplierHeading(state, target)));
    FillKeyBlankPage();
}

void KeyBlankWindow::Command5_Click()
{
    if (KeyBlankTable().RecordCount() == 0)
        return;
    AppState& state = State();
    int target = state.TargetSupplier;
    do
        target = target == SupplierCount - 1 ? 0 : target + 1;
    while (target == state.MasterSupplier);
    state.TargetSupplier = static_cast<std::int16_t>(target);
    Label9->setText(ToQString(SupplierHeading(state, target)));
    FillKeyBlankPage();
}

// ---------------------------------------------------------------- mouse

void KeyBlankWindow::List_MouseDown(PageList* leading, Qt::MouseButton button, QPoint globalPosition)
{
    SyncSelection(leading);
    if (leading == List1 && button == Qt::RightButton)
        mm_anbieter->popup(globalPosition);
}

void KeyBlankWindow::SyncSelection(PageList* leading)
{
    const int rows = PageRows();
    int selected = -1;
    for (int i = 0; i < rows; ++i)
        if (RowSelected(leading, i))
            selected = i;
    if (selected < 0) {
        // A click below the last row of a short page: the highlight stays.
        selected = SelectedRow();
        if (selected < 0)
            return;
    }
    SelectRow(selected);
}

// ---------------------------------------------------------------- details

bool KeyBlankWindow::ReachSelectedRecord()
{
    const int row = SelectedRow();
    if (!pageStartValid_ || row < 0)
        return false;
    store::Table& table = KeyBlankTable();
    for (int i = 0; i < row; ++i) {
        table.MoveNext();
        if (table.EOF())
            return false;
    }
    return true;
}

void KeyBlankWindow::ShowKeyBlankDetails()
{
    if (!pageStartValid_ || SelectedRow() < 0)
        return; // no current blank: picture, note and store stay as they are
    // An edit in progress belongs to the blank it began on: store it before
    // the box shows another blank's note.
    const bool editing = Text2->hasFocus();
    if (editing)
        SaveNote();

    store::Table& table = KeyBlankTable();
    const store::Bookmark pageStart = table.GetBookmark();
    if (ReachSelectedRecord()) {
        ShowPicture();
        ShowNote();
        if (editing)
            ComputeNoteKey();
    }
    table.SetBookmark(pageStart);
}

void KeyBlankWindow::ShowPicture()
{
    AppState& state = State();
    const std::string name = PictureNameOf(KeyBlankTable().Text(ErrebiSupplier));
    std::optional<std::string> picture;
    if (state.Pictures.table)
        picture = FindStoredPicture(state.PictureTable(), name);
    if (picture) {
        if (state.ShownPictureName != name) {
            Picture2->hide();
            DrawProfilePicture(*Picture1, *picture);
            state.ShownPictureName = name;
        }
    } else if (state.ShownPictureName != LogoPictureName) {
        Picture1->clear();
        Picture2->show();
        state.ShownPictureName = LogoPictureName;
    }
}

void KeyBlankWindow::ShowNote()
{
    AppState& state = State();
    Text2->clear();
    if (state.NotesUnavailable || !state.Notes.table)
        return;
    if (auto note = FindBlankNote(state.Notes.table.get(), KeyBlankTable()))
        Text2->setPlainText(QString::fromUtf8(note->data(), static_cast<qsizetype>(note->size())));
}

void KeyBlankWindow::ComputeNoteKey()
{
    AppState& state = State();
    state.CurrentNoteKey.clear();
    if (!pageStartValid_ || SelectedRow() < 0)
        return;
    store::Table& table = KeyBlankTable();
    const store::Bookmark pageStart = table.GetBookmark();
    if (ReachSelectedRecord())
        state.CurrentNoteKey = FirstNoteKey(table);
    table.SetBookmark(pageStart);
}

void KeyBlankWindow::SaveNote()
{
    AppState& state = State();
    if (state.NotesUnavailable || !state.Notes.table || state.CurrentNoteKey.empty())
        return;
    const QByteArray text = Text2->toPlainText().toUtf8();
    if (SaveBlankNote(state.NotesTable(), state.CurrentNoteKey, text.toStdString()) == NoteSaveResult::Failed)
        ReportNotesLocked();
}

void KeyBlankWindow::Text2_GotFocus()
{
    keyPreview_ = false;
    ComputeNoteKey();
}

void KeyBlankWindow::Text2_LostFocus()
{
    keyPreview_ = true;
    SaveNote();
}

// ---------------------------------------------------------------- search

bool KeyBlankWindow::SearchBoxOpen() const
{
    return Command1->height() == Pixels(SearchButtonOpen);
}

bool KeyBlankWindow::GeneralSearchOn() const
{
    return mm_Suche->isChecked();
}

void KeyBlankWindow::OpenSearchBox()
{
    Command1->resize(Command1->width(), Pixels(SearchButtonOpen));
    Text1->show();
    Text1->setFocus();
}

void KeyBlankWindow::CloseSearchBox()
{
    Command1->resize(Command1->width(), Pixels(SearchButtonClosed));
    // The focus would otherwise wander to the next control, the note box.
    if (Text1->hasFocus())
        List1->setFocus();
    Text1->hide();
}

void KeyBlankWindow::Command1_Click()
{
    if (GeneralSearchOn()) {
        mm_Weitersuchen_Click();
        return;
    }
    if (!SearchBoxOpen()) {
        OpenSearchBox();
        Dialogs().setMousePointer(MousePointer::Arrow);
        return;
    }
    store::Table& table = KeyBlankTable();
    if (table.RecordCount() == 0)
        return;
    Dialogs().setMousePointer(MousePointer::Hourglass);
    const std::string text = NormalisedSearchText(FromQString(Text1->text()));
    if (text.empty()) {
        CloseSearchBox();
    } else {
        const bool hadPage = pageStartValid_;
        const store::Bookmark pageStart = hadPage ? table.GetBookmark() : store::Bookmark{};
        table.Seek(">=", ScrambleText(text));
        if (table.NoMatch()) {
            Dialogs().beep();
            if (hadPage)
                table.SetBookmark(pageStart);
        } else {
            pageStartValid_ = true;
            SelectRow(0);
            FillKeyBlankPage();
        }
        CloseSearchBox();
    }
    Dialogs().setMousePointer(MousePointer::Arrow);
}

void KeyBlankWindow::Text1_GotFocus()
{
    keyPreview_ = false;
    Text1->selectAll();
}

void KeyBlankWindow::Text1_LostFocus()
{
    const std::string text = NormalisedSearchText(FromQString(Text1->text()));
    Text1->setText(ToQString(text));
    const std::string& code = State().MaintenanceCode;
    if (!code.empty() && text == code) {
        mm_datei_löschen->setVisible(true);
        mm_datei_import->setVisible(true);
        mm_datei_bildimport->setVisible(true);
    }
    keyPreview_ = true;
}

void KeyBlankWindow::mm_Suche_Click()
{
    AppState& state = State();
    store::Table& table = KeyBlankTable();
    if (!GeneralSearchOn()) {
        mm_Suche->setChecked(true);
        mm_Weitersuchen->setEnabled(true);
        SearchSavedPosition = pageStartValid_ ? std::optional(table.GetBookmark()) : std::nullopt;
        SearchSavedSupplier = state.MasterSupplier;
        SupplierMenu_Click(0);
        SearchFromStart = true;
        OpenSearchBox();
        return;
    }
    mm_Suche->setChecked(false);
    mm_Weitersuchen->setEnabled(false);
    state.MasterSupplier = static_cast<std::int16_t>(SearchSavedSupplier);
    if (table.RecordCount() > 0)
        table.SetIndex(Suppliers()[static_cast<std::size_t>(SearchSavedSupplier)].fieldCode);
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
    AppState& state = State();
    Dialogs().setMousePointer(MousePointer::Hourglass);
    const std::string text = NormalisedSearchText(FromQString(Text1->text()));
    const int from = SearchFromStart ? 0 : state.MasterSupplier + 1;
    SearchFromStart = false;

    std::optional<int> hit;
    if (KeyBlankTable().RecordCount() > 0)
        hit = FindInSuppliers(KeyBlankTable(), text, from);
    if (hit) {
        state.MasterSupplier = static_cast<std::int16_t>(*hit);
        pageStartValid_ = true;
        Select(List1, 0);
        Select(List5, 0);
        FillKeyBlankPage();
        ApplyCaptions();
    } else {
        EndGeneralSearch();
        Dialogs().beep();
    }
    Dialogs().setMousePointer(MousePointer::Arrow);
}

void KeyBlankWindow::EndGeneralSearch()
{
    AppState& state = State();
    store::Table& table = KeyBlankTable();
    mm_Suche->setChecked(false);
    mm_Weitersuchen->setEnabled(false);
    state.MasterSupplier = static_cast<std::int16_t>(SearchSavedSupplier);
    if (table.RecordCount() > 0) {
        table.SetIndex(Suppliers()[static_cast<std::size_t>(SearchSavedSupplier)].fieldCode);
        if (SearchSavedPosition) {
            table.SetBookmark(*SearchSavedPosition);
            pageStartValid_ = true;
        } else
            pageStartValid_ = SeekFirstNumbered(table);
    }
    ApplyCaptions();
    FillKeyBlankPage();
    CloseSearchBox();
}

// ---------------------------------------------------------------- maintenance

void KeyBlankWindow::mm_datei_import_Click()
{
    if (Maintenance().importKeyBlanks) {
        Maintenance().importKeyBlanks(*this);
        return;
    }
    maintenance::RunCatalogueImport(*this, maintenance::Catalogue::KeyBlanks);
    // Rows may have come into a table that was empty at load: paging needs
    // the master supplier's index. The page itself is not refilled.
    if (KeyBlankTable().Index().empty() && KeyBlankTable().RecordCount() > 0)
        KeyBlankTable().SetIndex(Suppliers()[static_cast<std::size_t>(State().MasterSupplier)].fieldCode);
}

void KeyBlankWindow::mm_datei_löschen_Click()
{
    if (Maintenance().deleteAll) {
        Maintenance().deleteAll(*this);
        return;
    }
    if (!maintenance::RunDeleteAll(maintenance::Catalogue::KeyBlanks))
        return;
    // A new, empty table on a new cursor: the master index and an empty page.
    // Bookmarks into the old table mean nothing in the new one.
    KeyBlankTable().SetIndex(Suppliers()[static_cast<std::size_t>(State().MasterSupplier)].fieldCode);
    pageStartValid_ = false;
    SearchSavedPosition.reset();
    FillKeyBlankPage();
}

void KeyBlankWindow::mm_datei_bildimport_Click()
{
    if (Maintenance().importPictures) {
        Maintenance().importPictures(*this);
        return;
    }
    maintenance::ShowPictureImportWindow(this);
}

} // namespace quintar
