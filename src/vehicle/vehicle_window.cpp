#include "vehicle/vehicle_window.h"

#include "catalogue/catalogue_widgets.h"
#include "catalogue/page_list.h"
#include "keyblank/blank_details.h"
#include "maintenance/delete_all.h"
#include "maintenance/import_runner.h"
#include "picture/picture_area.h"
#include "picture/profile_picture.h"
#include "platform/dialog_service.h"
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

const QColor Red(0xFF, 0x00, 0x00);

// A frame of a panel: grey, without a border of its own.
QFrame* GreyFrame(QWidget* parent, const char* name, const QRect& rect)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(rect);
    SetBackground(frame, Grey);
    return frame;
}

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

QLabel* RedLabel(QWidget* parent, const char* name, const char* text, const QRect& rect)
{
    auto* label = new QLabel(ToQString(text), parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(SansFont(8.25, true, false, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Red);
    label->setPalette(palette);
    return label;
}

// Keeps a cursor's position and returns to it, also when the routine between
// fails; a cursor without a current row is left as it is.
class KeepPosition {
public:
    explicit KeepPosition(store::Table& table) : table_(table)
    {
        try {
            if (table_.RecordCount() > 0 && !table_.EOF() && !table_.BOF())
                bookmark_ = table_.GetBookmark();
        } catch (const store::StoreError&) {
        }
    }
    ~KeepPosition()
    {
        try {
            if (bookmark_)
                table_.SetBookmark(*bookmark_);
        } catch (const store::StoreError&) {
        }
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    store::Table& table_;
    std::optional<store::Bookmark> bookmark_;
};

int SelectedIn(const QListWidget* list, int rows)
{
    for (int i = rows - 1; i >= 0; --i)
        if (list->item(i) && list->item(i)->isSelected())
            return i;
    return -1;
}

store::Table* NotesOrNull()
{
    AppState& state = State();
    if (state.NotesUnavailable || !state.Notes.isOpen())
        return nullptr;
    return state.Notes.table.get();
}

const std::string& SupplierName(int supplier)
{
    static const std::string none;
    if (supplier < 0 || supplier >= SupplierCount)
        return none;
    return State().SupplierNames[static_cast<std::size_t>(supplier)];
}

} // namespace

// -------------------------------------------------------------- VehicleWindow

VehicleWindow::VehicleWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("VehicleWindow");
    setWindowTitle("Mobilaro");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetBackground(this, Grey);
    setFont(SansFont(8.25, true));
    buildMenus();
    buildControls();
    InstallKeyPreview(*this);
}

VehicleWindow::~VehicleWindow() = default;

void VehicleWindow::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName("menuBar");
    menuBar->setNativeMenuBar(false);

    mm_datei = menuBar->addMenu("&Datei");
    mm_datei->setObjectName("mm_datei");
    mm_datei_loeschen = mm_datei->addAction(ToQString("&L\xF6schen"));
    mm_datei_loeschen->setObjectName(QString::fromUtf8("mm_datei_löschen"));
    mm_datei_loeschen->setVisible(false);
    mm_datei_import = mm_datei->addAction("&Import");
    mm_datei_import->setObjectName("mm_datei_import");
    mm_datei_import->setVisible(false);
    mm_datei_ende = mm_datei->addAction("&Ende");
    mm_datei_ende->setObjectName("mm_datei_ende");
    connect(mm_datei_loeschen, &QAction::triggered, this, &VehicleWindow::mm_datei_loeschen_Click);
    connect(mm_datei_import, &QAction::triggered, this, &VehicleWindow::mm_datei_import_Click);
    connect(mm_datei_ende, &QAction::triggered, this, &VehicleWindow::Command7_Click);

    mm_anbieter = menuBar->addMenu("&Anbieter");
    mm_anbieter->setObjectName("mm_anbieter");
    for (int supplier = 1; supplier < SupplierCount; ++supplier) {
        const Supplier& s = Suppliers()[static_cast<std::size_t>(supplier)];
        QAction* item = mm_anbieter->addAction(ToQString(s.menuCaption));
        item->setObjectName(ToQString(s.menuObjectName));
        connect(item, &QAction::triggered, this, [this, supplier] { chooseTarget(supplier); });
        supplierItems[static_cast<std::size_t>(supplier)] = item;
    }

    mm_optionen = menuBar->addMenu("&Optionen");
    mm_optionen->setObjectName("mm_optionen");
    mm_opt_sprache = mm_optionen->addMenu("&Sprache");
    mm_opt_sprache->setObjectName("mm_opt_sprache");
    static constexpr std::array<const char*, 5> Names{"mm_opt_sprache_englisch", "mm_opt_sprache_deutsch",
                                                      "mm_opt_sprache_franz\xC3\xB6sisch",
                                                      "mm_opt_sprache_italienisch", "mm_opt_sprache_spanisch"};
    static constexpr std::array<const char*, 5> Captions{"&Englisch", "&Deutsch", "&Franz\xF6sisch", "&Italienisch",
                                                         "&Spanisch"};
    for (int language = 1; language <= 5; ++language) {
        const auto at = static_cast<std::size_t>(language - 1);
        QAction* item = mm_opt_sprache->addAction(ToQString(Captions[at]));
        item->setObjectName(QString::fromUtf8(Names[at]));
        connect(item, &QAction::triggered, this, [this, language] { chooseLanguage(language); });
        languageItems[at] = item;
    }
}

void VehicleWindow::buildControls()
{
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
    Label7 = Heading(Frame1, "Label7", TwipRect(3600, 120, 735, 255), "Baujahr", 8.25);
    Label3 = Heading(Frame1, "Label3", TwipRect(3600, 360, 375, 255), "von:", 8.25);
    Label4 = Heading(Frame1, "Label4", TwipRect(3960, 360, 375, 255), "bis:", 8.25);

    // Only the make list keeps the focus; the others pass it on.
    List1 = PageColumn(Frame1, "List1", TwipRect(120, 720, 1575, 3345), true);
    List2 = PageColumn(Frame1, "List2", TwipRect(1680, 720, 1935, 3345), false);
    List3 = PageColumn(Frame1, "List3", TwipRect(3600, 720, 375, 3345), false);
    List4 = PageColumn(Frame1, "List4", TwipRect(3960, 720, 375, 3345), false);

    Command8 = Button(Frame1, "Command8", TwipRect(120, 4200, 495, 375), "|<<");
    Command9 = Button(Frame1, "Command9", TwipRect(600, 4200, 495, 375), "<<");
    Command10 = Button(Frame1, "Command10", TwipRect(1080, 4200, 495, 375), "<");
    Shape1 = Shape(Frame1, "Shape1", TwipRect(1560, 4200, 1335, 375));
    Command11 = Button(Frame1, "Command11", TwipRect(2880, 4200, 495, 375), ">");
    Command12 = Button(Frame1, "Command12", TwipRect(3360, 4200, 495, 375), ">>");
    Command13 = Button(Frame1, "Command13", TwipRect(3840, 4200, 495, 375), ">>|");

    Command1 = Button(Frame1, "Command1", TwipRect(120, 4680, 4215, 1095), "&Suchen");
    Text1 = SearchBox(Frame1, "Text1", TwipRect(120, 5400, 1575, 375));
    Text2 = SearchBox(Frame1, "Text2", TwipRect(1680, 5400, 1935, 375));
    Shape3 = Shape(Frame1, "Shape3", TwipRect(3600, 5400, 375, 375));
    Shape4 = Shape(Frame1, "Shape4", TwipRect(3960, 5400, 375, 375));

    // The blanks of the page.
    Label9 = Heading(Frame2, "Label9", TwipRect(120, 120, 1815, 495), "Rohling :");
    List5 = PageColumn(Frame2, "List5", TwipRect(120, 720, 1455, 3345), false);
    List6 = PageColumn(Frame2, "List6", TwipRect(1560, 720, 255, 3345), false);
    List6->MakeMarkerColumn();
    Label6 = Heading(Frame2, "Label6", TwipRect(1920, 120, 2175, 495), "Profil :");
    Picture1 = new PictureArea(Frame2);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(TwipRect(1920, 720, 2175, 4095));
    Picture2 = LogoPicture(Frame2, "Picture2");
    Picture2->move(Pixels(2400), Pixels(2160));

    Shape2 = Shape(Frame2, "Shape2", TwipRect(120, 4200, 1695, 1575));
    Label8 = RedLabel(Frame2, "Label8", "T\xFCr  Lenkrad", TwipRect(120, 4320, 1695, 255));
    Command2 = Button(Frame2, "Command2", TwipRect(240, 4680, 615, 255), "<");
    Shape5 = Shape(Frame2, "Shape5", TwipRect(840, 4680, 255, 255));
    Command3 = Button(Frame2, "Command3", TwipRect(1080, 4680, 615, 255), ">");
    Label5 = RedLabel(Frame2, "Label5", "Label5", TwipRect(120, 5040, 1695, 255));
    Command4 = Button(Frame2, "Command4", TwipRect(240, 5400, 615, 255), "<");
    Shape6 = Shape(Frame2, "Shape6", TwipRect(840, 5400, 255, 255));
    Command5 = Button(Frame2, "Command5", TwipRect(1080, 5400, 615, 255), ">");

    Text3 = new QPlainTextEdit(Frame2);
    Text3->setObjectName("Text3");
    Text3->setGeometry(TwipRect(1920, 4920, 1215, 855));
    Text3->setFont(SansFont(8.25, false));
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text3->setTabChangesFocus(true);
    connect(Text3, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Text3->toPlainText();
        if (text.size() > MaxNoteLength) {
            Text3->setPlainText(text.left(MaxNoteLength));
            Text3->moveCursor(QTextCursor::End);
        }
    });
    Command7 = Button(Frame2, "Command7", TwipRect(3240, 4920, 855, 855), "&Ende");

    lists_ = {List1, List2, List3, List4, List5, List6};
    for (PageList* list : lists_) {
        connect(list, &PageList::mousePressed, this,
                [this, list](Qt::MouseButton button, QPoint at) { listPressed(list, button, at); });
        // Every list follows the mouse while a button is held.
        connect(list, &PageList::mouseDragged, this, [this, list] { copySelection(list, true); });
        connect(list, &PageList::mouseReleased, this, [this] {
            if (hasVehicles())
                ShowVehicleDetails();
        });
    }

    connect(Command1, &QPushButton::clicked, this, &VehicleWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &VehicleWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &VehicleWindow::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &VehicleWindow::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &VehicleWindow::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &VehicleWindow::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &VehicleWindow::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &VehicleWindow::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &VehicleWindow::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &VehicleWindow::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &VehicleWindow::Command12_Click);
    connect(Command13, &QPushButton::clicked, this, &VehicleWindow::Command13_Click);

    // The lists come first in the tab order, so a list that passes the focus
    // on never hands it to a text box.
    QWidget* order[] = {List1, List2, List3, List4, List5, List6, Command8, Command9, Command10, Command11,
                        Command12, Command13, Command1, Text1, Text2, Command2, Command3, Command4,
                        Command5, Text3, Command7};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ------------------------------------------------------------------- Load

void VehicleWindow::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    AppState& state = State();
    state.LockPosition = 1;
    // Supplier 0 is never a target here; neither is a value a hand-edited
    // settings file may hold outside the suppliers.
    if (state.TargetSupplier < 1 || state.TargetSupplier >= SupplierCount)
        state.TargetSupplier = 1;

    CentreOnScreen(*this);
    CentreOver(*Picture2, *Picture1);

    List6->clear();
    List6->AddMarkerRows();

    // Names no picture, so the first details display draws.
    state.ShownPictureName = NoPictureShown;
    if (!hasVehicles())
        return;
    ApplyVehicleCaptions();
    state.KeyBlankTable().SetIndex("ERR");
    store::Table& vehicles = state.VehicleTable();
    vehicles.SetIndex("MARKE");
    vehicles.MoveFirst();
    if (state.PictureTable().RecordCount() > 0)
        state.PictureTable().SetIndex("NAME");
    FillVehiclePage();
}

bool VehicleWindow::hasVehicles() const
{
    return State().VehicleTable().RecordCount() > 0;
}

bool VehicleWindow::readyToPage()
{
    if (!hasVehicles())
        return false;
    // Rows may have arrived since the load found none (an import), or the
    // table may have been rebuilt: the cursors then lack this window's indexes.
    AppState& state = State();
    if (state.KeyBlankTable().Index() != "ERR")
        state.KeyBlankTable().SetIndex("ERR");
    store::Table& vehicles = state.VehicleTable();
    if (vehicles.Index().empty()) {
        vehicles.SetIndex("MARKE");
        vehicles.MoveFirst();
    }
    return true;
}

void VehicleWindow::showEvent(QShowEvent* event)
{
    Load();
    QDialog::showEvent(event);
}

bool VehicleWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        CatalogueWindowActivated(*this);
    return QDialog::event(event);
}

void VehicleWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc act only through the key map, never through the dialog's
    // own default and cancel handling (a text box passes them on).
    event->ignore();
}

void VehicleWindow::done(int result)
{
    // A note being typed is saved before the window goes, whichever way it
    // is closed.
    if (noteEditOpen_)
        Text3_LostFocus();
    QDialog::done(result);
}

void VehicleWindow::Command7_Click()
{
    reject();
}

void VehicleWindow::mm_datei_loeschen_Click()
{
    if (!maintenance::RunDeleteAll(maintenance::Catalogue::Vehicles))
        return;
    // A new, empty table on a new cursor: the make index and an empty page.
    State().VehicleTable().SetIndex("MARKE");
    for (PageList* list : {List1, List2, List3, List4})
        list->clear();
    FillBlankColumn();
    resetMarkers();
    // The note box keeps its text: clearing it would let the next focus
    // change save the blank's note as empty and delete it.
}

void VehicleWindow::mm_datei_import_Click()
{
    maintenance::RunCatalogueImport(*this, maintenance::Catalogue::Vehicles);
    // Rows may have come into a table that was empty at load: paging needs
    // the indexes the load sets. The page itself is not refilled.
    AppState& state = State();
    if (state.VehicleTable().Index().empty() && state.VehicleTable().RecordCount() > 0) {
        state.VehicleTable().SetIndex("MARKE");
        state.KeyBlankTable().SetIndex("ERR");
        if (state.PictureTable().RecordCount() > 0)
            state.PictureTable().SetIndex("NAME");
    }
}

// --------------------------------------------------------------- Captions

void VehicleWindow::ApplyVehicleCaptions()
{
    AppState& state = State();
    state.MenuTexts.fill({});
    state.LanguageNames.fill({});
    setWindowTitle("Motolog");

    const std::string& target = SupplierName(state.TargetSupplier);
    Label9->setText(ToQString(target + " :"));
    Label5->setText(ToQString(target));

    if (const vehicle::VehicleCaptions* captions = vehicle::VehicleCaptionsFor(state.Language)) {
        state.MenuTexts[10] = captions->fileMenu;
        state.MenuTexts[11] = captions->importItem;
        state.MenuTexts[13] = captions->exitItem;
        state.MenuTexts[20] = captions->supplierMenu;
        state.MenuTexts[30] = captions->optionsMenu;
        state.MenuTexts[31] = captions->languageMenu;
        for (std::size_t i = 0; i < 5; ++i)
            state.LanguageNames[i + 1] = captions->languageNames[i];
        Label1->setText(ToQString(captions->label1));
        Label2->setText(ToQString(captions->label2));
        Label3->setText(ToQString(captions->label3));
        Label4->setText(ToQString(captions->label4));
        Label6->setText(ToQString(captions->label6));
        Label7->setText(ToQString(captions->label7));
        Command1->setText(ToQString(captions->command1));
        Command7->setText(ToQString(captions->command7));
    }

    mm_datei->setTitle(ToQString(state.MenuTexts[10]));
    mm_datei_import->setText(ToQString(state.MenuTexts[11]));
    mm_datei_ende->setText(ToQString(state.MenuTexts[13]));
    mm_anbieter->setTitle(ToQString(state.MenuTexts[20]));
    mm_optionen->setTitle(ToQString(state.MenuTexts[30]));
    mm_opt_sprache->setTitle(ToQString(state.MenuTexts[31]));
    for (std::size_t i = 0; i < 5; ++i)
        languageItems[i]->setText(ToQString(state.LanguageNames[i + 1]));
}

void VehicleWindow::ShowLockLabel()
{
    const AppState& state = State();
    if (auto text = vehicle::LockLabelText(state.Language, state.LockPosition, state.VehicleKind))
        Label8->setText(ToQString(*text));
}

void VehicleWindow::chooseLanguage(int language)
{
    State().Language = static_cast<std::int16_t>(language);
    ShowLockLabel();
    ApplyVehicleCaptions();
}

void VehicleWindow::chooseTarget(int supplier)
{
    State().TargetSupplier = static_cast<std::int16_t>(supplier);
    ApplyVehicleCaptions();
    if (readyToPage())
        FillVehiclePage();
}

// ------------------------------------------------------------------- Page

int VehicleWindow::selectedRow() const
{
    return SelectedIn(List5, List1->count());
}

void VehicleWindow::selectRowEverywhere(int row)
{
    for (PageList* list : lists_)
        if (row < list->count())
            list->setCurrentRow(row);
}

void VehicleWindow::resetMarkers()
{
    List6->MarkRow(0);
}

void VehicleWindow::FillVehiclePage()
{
    AppState& state = State();
    store::Table& vehicles = state.VehicleTable();
    int row = std::max(selectedRow(), 0);

    List1->clear();
    List2->clear();
    List3->clear();
    List4->clear();
    {
        KeepPosition pageStart(vehicles);
        for (int n = 0; n < vehicle::PageSize; ++n) {
            const vehicle::VehicleRow values = vehicle::ReadVehicleRow(vehicles);
            List1->addItem(ToQString(values.make));
            List2->addItem(ToQString(values.type));
            List3->addItem(ToQString(values.yearFrom));
            List4->addItem(ToQString(values.yearTo));
            vehicles.MoveNext();
            if (vehicles.EOF()) {
                vehicles.MoveLast();
                break;
            }
        }
    }
    FillBlankColumn();

    if (row >= List5->count())
        row = 0;
    selectRowEverywhere(row);
    List6->MarkRow(row);
    // The lock label follows the selected vehicle's kind: the details set it.
    ShowVehicleDetails();
}

void VehicleWindow::FillBlankColumn()
{
    AppState& state = State();
    List5->clear();
    const int rows = List1->count();
    if (rows == 0)
        return;
    store::Table& vehicles = state.VehicleTable();
    const char* lockField = vehicle::LockFieldName(state.LockPosition);
    {
        KeepPosition pageStart(vehicles);
        for (int n = 0; n < rows; ++n) {
            const std::string lock = vehicle::ReadStored(vehicles, lockField);
            List5->addItem(
                ToQString(vehicle::CrossReferenceEntry(state.KeyBlankTable(), lock, state.TargetSupplier)));
            vehicles.MoveNext();
            if (vehicles.EOF()) {
                vehicles.MoveLast();
                break;
            }
        }
    }
    // Rows past the end of the table (not possible while List1 and the
    // table agree) still get an entry, so the columns stay in step.
    while (List5->count() < rows)
        List5->addItem(QString());
    const int selected = SelectedIn(List1, rows);
    if (selected >= 0)
        List5->setCurrentRow(selected);
}

void VehicleWindow::ShowVehicleDetails()
{
    AppState& state = State();
    if (List1->count() == 0)
        return;
    store::Table& vehicles = state.VehicleTable();
    KeepPosition pageStart(vehicles);

    const int row = std::max(selectedRow(), 0);
    for (int i = 0; i < row && !vehicles.EOF(); ++i)
        vehicles.MoveNext();
    if (vehicles.EOF())
        return;

    const std::string lock = vehicle::ReadStored(vehicles, vehicle::LockFieldName(state.LockPosition));
    if (vehicle::SeekBlankOfLock(state.KeyBlankTable(), lock))
        ShowVehicleNote();
    else
        Text3->clear();

    state.VehicleKind = vehicle::ReadVehicleKind(vehicles);
    ShowLockLabel();

    std::optional<std::string> picture;
    const std::string pictureName = PictureNameOf(lock);
    if (!vehicle::IsEmptyLock(lock))
        picture = FindStoredPicture(state.PictureTable(), pictureName);
    if (!picture) {
        if (state.ShownPictureName != LogoPictureName) {
            Picture1->clear();
            Picture2->show();
            Picture2->raise();
            state.ShownPictureName = LogoPictureName;
        }
    } else if (state.ShownPictureName != pictureName) {
        Picture2->hide();
        DrawProfilePicture(*Picture1, *picture);
        state.ShownPictureName = pictureName;
    }
}

void VehicleWindow::ShowVehicleNote()
{
    Text3->clear();
    AppState& state = State();
    if (auto note = FindBlankNote(NotesOrNull(), state.KeyBlankTable()))
        Text3->setPlainText(QString::fromStdString(*note));
}

// ------------------------------------------------------------- Navigation

void VehicleWindow::Command8_Click()
{
    store::Table& vehicles = State().VehicleTable();
    if (!readyToPage())
        return;
    vehicles.Seek(">", NoLeadingKey);
    // When no row has a leading key the first page is simply the first rows.
    if (vehicles.NoMatch())
        vehicles.MoveFirst();
    selectRowEverywhere(0);
    resetMarkers();
    FillVehiclePage();
}

void VehicleWindow::Command9_Click()
{
    store::Table& vehicles = State().VehicleTable();
    if (!readyToPage())
        return;
    for (int n = 0; n < vehicle::PageSize; ++n) {
        vehicles.MovePrevious();
        if (vehicles.BOF()) {
            selectRowEverywhere(0);
            vehicles.MoveFirst();
            break;
        }
    }
    FillVehiclePage();
}

void VehicleWindow::Command10_Click()
{
    store::Table& vehicles = State().VehicleTable();
    if (!readyToPage())
        return;
    vehicles.MovePrevious();
    if (vehicles.BOF()) {
        vehicles.MoveFirst();
        // At the top of the table the highlight moves up instead of the page.
        const int row = selectedRow();
        if (row > 0)
            List5->setCurrentRow(row - 1);
    }
    FillVehiclePage();
}

void VehicleWindow::Command11_Click()
{
    store::Table& vehicles = State().VehicleTable();
    if (!readyToPage())
        return;
    vehicles.MoveNext();
    if (vehicles.EOF())
        vehicles.MoveLast();
    FillVehiclePage();
}

void VehicleWindow::Command12_Click()
{
    store::Table& vehicles = State().VehicleTable();
    if (!readyToPage())
        return;
    for (int n = 0; n < vehicle::PageSize; ++n) {
        vehicles.MoveNext();
        if (vehicles.EOF()) {
            vehicles.MoveLast();
            selectRowEverywhere(0);
            break;
        }
    }
    FillVehiclePage();
}

void VehicleWindow::Command13_Click()
{
    store::Table& vehicles = State().VehicleTable();
    if (!readyToPage())
        return;
    vehicles.MoveLast();
    resetMarkers();
    FillVehiclePage();
    selectRowEverywhere(0);
}

// ------------------------------------------------------ Lists under the mouse

void VehicleWindow::copySelection(PageList* from, bool moveMarker)
{
    const int rows = List1->count();
    const int row = SelectedIn(from, rows);
    if (row < 0) {
        // A click below the page's last row: the page keeps its selection.
        const int kept = selectedRow();
        if (kept >= 0)
            from->setCurrentRow(kept);
        return;
    }
    for (PageList* list : lists_)
        if (list != from && row < list->count())
            list->setCurrentRow(row);
    if (moveMarker)
        List6->MarkRow(row);
}

void VehicleWindow::listPressed(PageList* list, Qt::MouseButton button, QPoint globalPosition)
{
    if (List1->count() == 0)
        return;
    copySelection(list, true);
    if (list == List5 && button == Qt::RightButton)
        mm_anbieter->popup(globalPosition);
}

// ------------------------------------------- Lock position and target supplier

void VehicleWindow::stepLockPosition(int step)
{
    AppState& state = State();
    int position = state.LockPosition + step;
    if (position < 1)
        position = 5;
    if (position > 5)
        position = 1;
    state.LockPosition = static_cast<std::int16_t>(position);
    FillBlankColumn();
    ShowLockLabel();
    ShowVehicleDetails();
}

void VehicleWindow::stepTarget(int step)
{
    AppState& state = State();
    int target = state.TargetSupplier + step;
    if (target < 1)
        target = SupplierCount - 1;
    if (target >= SupplierCount)
        target = 1;
    state.TargetSupplier = static_cast<std::int16_t>(target);
    const std::string& name = SupplierName(target);
    Label9->setText(ToQString(name + " :"));
    Label5->setText(ToQString(name));
    FillBlankColumn();
}

void VehicleWindow::Command2_Click() { stepLockPosition(-1); }
void VehicleWindow::Command3_Click() { stepLockPosition(+1); }
void VehicleWindow::Command4_Click() { stepTarget(-1); }
void VehicleWindow::Command5_Click() { stepTarget(+1); }

// ---------------------------------------------------------------- Search

bool VehicleWindow::searchArmed() const
{
    return Command1->height() == Pixels(615);
}

void VehicleWindow::setSearchArmed(bool armed)
{
    Command1->resize(Command1->width(), Pixels(armed ? 615 : 1095));
    Text1->setVisible(armed);
    Text2->setVisible(armed);
}

void VehicleWindow::Command1_Click()
{
    if (!searchArmed()) {
        setSearchArmed(true);
        Text1->setFocus();
        return;
    }

    Dialogs().setMousePointer(MousePointer::Hourglass);
    const std::string makeText = UpperCase1252(TrimBlanks(FromQString(Text1->text())));
    const std::string typeText = UpperCase1252(TrimBlanks(FromQString(Text2->text())));
    Text1->setText(ToQString(makeText));
    Text2->setText(ToQString(typeText));

    if (vehicle::SearchVehicle(State().VehicleTable(), makeText, typeText)) {
        List6->MarkRow(0);
        selectRowEverywhere(0);
        FillVehiclePage();
    } else {
        Dialogs().beep();
    }
    setSearchArmed(false);
    Dialogs().setMousePointer(MousePointer::Arrow);
}

void VehicleWindow::Text1_GotFocus()
{
    keyPreview_ = false;
    Text1->selectAll();
}

void VehicleWindow::Text1_LostFocus()
{
    const std::string text = UpperCase1252(TrimBlanks(FromQString(Text1->text())));
    Text1->setText(ToQString(text));
    const std::string& code = State().MaintenanceCode;
    if (!code.empty() && text == code) {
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
    Text2->setText(ToQString(UpperCase1252(TrimBlanks(FromQString(Text2->text())))));
    keyPreview_ = true;
}

// ------------------------------------------------------------------ Notes

void VehicleWindow::Text3_GotFocus()
{
    keyPreview_ = false;
    noteEditOpen_ = true;
    AppState& state = State();
    state.CurrentNoteKey.clear();
    if (List1->count() == 0)
        return;

    store::Table& vehicles = state.VehicleTable();
    store::Table& keyBlanks = state.KeyBlankTable();
    KeepPosition vehiclePosition(vehicles);
    KeepPosition keyBlankPosition(keyBlanks);

    const int row = selectedRow();
    if (row < 0 || TrimBlanks(FromQString(List5->item(row)->text())).empty())
        return; // no cross-reference in the target's numbering: nothing is saved
    for (int i = 0; i < row && !vehicles.EOF(); ++i)
        vehicles.MoveNext();
    if (vehicles.EOF())
        return;
    const std::string lock = vehicle::ReadStored(vehicles, vehicle::LockFieldName(state.LockPosition));
    if (vehicle::SeekBlankOfLock(keyBlanks, lock))
        state.CurrentNoteKey = FirstNoteKey(keyBlanks);
}

void VehicleWindow::Text3_LostFocus()
{
    keyPreview_ = true;
    if (!noteEditOpen_)
        return;
    noteEditOpen_ = false;
    AppState& state = State();
    store::Table* notes = NotesOrNull();
    if (state.CurrentNoteKey.empty() || !notes)
        return;
    const std::string text = Text3->toPlainText().toStdString();
    if (SaveBlankNote(*notes, state.CurrentNoteKey, text) == NoteSaveResult::Failed)
        ReportNotesLocked();
}

// ------------------------------------------------------------- Keyboard

bool VehicleWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == Text1 || watched == Text2) {
        if (type == QEvent::FocusIn)
            watched == Text1 ? Text1_GotFocus() : Text2_GotFocus();
        else if (type == QEvent::FocusOut)
            watched == Text1 ? Text1_LostFocus() : Text2_LostFocus();
        else if (type == QEvent::KeyPress && !keyPreview_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (watched == Text1) {
                    Text2->setFocus(Qt::TabFocusReason);
                } else {
                    keyPreview_ = true;
                    Command1_Click();
                }
                return true;
            }
            return false;
        }
    } else if (watched == Text3) {
        if (type == QEvent::FocusIn)
            Text3_GotFocus();
        else if (type == QEvent::FocusOut)
            Text3_LostFocus();
    }
    if (type == QEvent::KeyPress && keyPreview_)
        return handleKeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool VehicleWindow::handleKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    // Alt reaches the menus; Tab moves the focus as always.
    if (key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Command1_Click(); break;
    case Qt::Key_Escape: Command7_Click(); break;
    case Qt::Key_PageUp: Command9_Click(); break;
    case Qt::Key_PageDown: Command12_Click(); break;
    case Qt::Key_End: Command13_Click(); break;
    case Qt::Key_Home: Command8_Click(); break;
    case Qt::Key_Left: modified ? Command2_Click() : Command4_Click(); break;
    case Qt::Key_Up: Command10_Click(); break;
    case Qt::Key_Right: modified ? Command3_Click() : Command5_Click(); break;
    case Qt::Key_Down: Command11_Click(); break;
    default: break;
    }
    return true;
}

} // namespace quintar
