/*
 * A dialog that finds key blanks by number as the user types. Each edit of the text box runs
 * FindNumber over the entries that NumberIndexUpkeep keeps, and starts building them when there
 * are none yet. It passes the rows found to FinderResultModel, which reads a blank's numbers and
 * stock only when the view first shows its row, through a key-blank cursor of its own. When the
 * list holds ShownResults rows, a FurtherCount counts the remaining matches in slices on a
 * zero-interval timer, then adds a count line. Keys typed in the text box move the selection,
 * choose or cancel, and the current row's profile is shown beside the list.
 */
#include "finder/finder_window.h"

#include "finder/index_upkeep.h"
#include "finder/number_key.h"
#include "look/look.h"
#include "picture/picture_area.h"
#include "picture/profile_picture.h"
#include "picture/stored_picture.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include <array>

namespace quintar::finder {

namespace {

// Shown in Label1 while the index has no entries yet.
constexpr const char* BuildingIndexText = "Index wird aufgebaut\x85";
// Counting the matches beyond the list goes on between keystrokes.
constexpr std::chrono::microseconds CountSlice { 4000 };

// StockColumn comes last, so without a stock the view ends just before it; ColumnCount is the
// count with it.
enum Column { NumberingColumn, NumberColumn, TargetColumn, NumberingsColumn, StockColumn, ColumnCount };

// The finder's texts in the interface languages (1 English … 5 Spanish), in
// Windows-1252: the column headings (the target's column is headed by its
// maker's name), the count column's explanation, and the count line's words
// around its number, grouped as the language writes thousands.
struct FinderTexts {
    const char* numbering;
    const char* number;
    const char* numberings;
    const char* numberingsTip;
    const char* stock;
    const char* stockTip;
    const char* furtherBefore; // "… und " N " weitere"
    const char* furtherAfter;
    const char* moreBefore; // "… und mehr als " N " weitere"
    const char* moreAfter;
    // Put between groups of three digits by Grouped.
    char thousands;
};

// In language order 1 to 5. Italian has no word after the number, so a count reads "… e altri
// 1.234".
const std::array<FinderTexts, 5> Texts { {
    { "Maker", "Number", "No.", "Number of makers listing the blank", "Stock",
        "Count in stock of the blank and its equivalents", "\x85 and ", " more", "\x85 and over ", " more", ',' },
    { "Anbieter", "Nummer", "Anz.", "Anzahl der Anbieter, die den Rohling f\xFChren", "Lager",
        "Anzahl am Lager vom Rohling und seinen Entsprechungen", "\x85 und ", " weitere", "\x85 und mehr als ",
        " weitere", '.' },
    { "Fabricant", "Num\xE9ro", "Nb", "Nombre de fabricants qui ont la cl\xE9", "Stock",
        "Nombre en stock de la cl\xE9 et de ses \xE9quivalents", "\x85 et ", " autres", "\x85 et plus de ", " autres",
        '\xA0' },
    { "Produttore", "Numero", "N.", "Numero di produttori che hanno la chiave", "Mag.",
        "Giacenza della chiave e dei suoi equivalenti", "\x85 e altri ", "", "\x85 e oltre ", " altri", '.' },
    { "Fabricante", "N\xFAmero", "N.\xBA", "N\xFAmero de fabricantes que tienen la llave", "Alm.",
        "Existencias de la llave y de sus equivalentes", "\x85 y ", " m\xE1s", "\x85 y m\xE1s de ", " m\xE1s", '.' },
} };

const FinderTexts& TextsOf(int language)
{
    // Same mapping as the chart texts: any value outside 1 to 5 gives German.
    return Texts[static_cast<std::size_t>(language >= 1 && language <= 5 ? language - 1 : 1)];
}

// Digits in groups of three, as in "10.000".
std::string Grouped(std::int64_t n, char separator)
{
    std::string digits = std::to_string(n), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that leaves a multiple of three after it: 1234567
        // gives "1.234.567", with separators before i = 1 and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

std::string FinderMenuCaption(int language)
{
    switch (language) {
    case 1:
        return "&Find\x85";
    case 3:
        return "&Rechercher\x85";
    case 4:
        return "&Trova\x85";
    case 5:
        return "&Buscar\x85";
    default:
        // Language 2 and any unknown value get the German caption.
        return "&Finden\x85";
    }
}

std::string WornNumberText(const std::string& number, int worn)
{
    // The characters dropped are the first ones the number has, blanks,
    // "-", ".", "/" and "_" aside, as the search compares them.
    std::size_t end = 0;
    // For "AB-12" and worn 3, 'A', 'B' and '1' are counted, '-' is stepped over, and end stops at
    // 4: "(AB-1)2". A worn count beyond the number's characters brackets the whole number.
    for (int seen = 0; end < number.size() && seen < worn; ++end)
        if (!NormaliseNumber(number.substr(end, 1)).empty())
            ++seen;
    return "(" + number.substr(0, end) + ")" + number.substr(end);
}

std::string FurtherResultsText(std::int64_t further, bool capped, int language)
{
    const FinderTexts& t = TextsOf(language);
    // When the count hit its cap, the text shows CountedFurther as a lower bound, not the number
    // counted.
    if (capped)
        return t.moreBefore + Grouped(CountedFurther, t.thousands) + t.moreAfter;
    return t.furtherBefore + Grouped(further, t.thousands) + t.furtherAfter;
}

std::string FinderColumnHeading(int column, int language)
{
    const FinderTexts& t = TextsOf(language);
    switch (column) {
    case NumberingColumn:
        return t.numbering;
    case NumberColumn:
        return t.number;
    case NumberingsColumn:
        return t.numberings;
    case StockColumn:
        return t.stock;
    // The target column has no fixed heading; headerData names it after the target's supplier.
    default:
        return {};
    }
}

// The results as rows; a blank's numbers are read when its row is first
// shown, so a keystroke reads only the rows in view.
class FinderResultModel : public QAbstractTableModel {
public:
    FinderResultModel(const FinderSources& sources, int target, StockHeld stockHeld)
        : sources_(sources)
        , target_(target)
        , stockHeld_(std::move(stockHeld))
    {
    }

    void Show(std::vector<FoundNumber> found)
    {
        // A reset drops the old count line and every lazily read blank and stock, since the rows
        // now mean other blanks.
        beginResetModel();
        found_ = std::move(found);
        further_ = 0;
        capped_ = false;
        blanks_.assign(found_.size(), std::nullopt);
        held_.assign(found_.size(), std::nullopt);
        endResetModel();
    }

    // The count line below the results, once the rest is counted.
    void ShowFurther(std::int64_t further, bool capped)
    {
        // With nothing beyond the list, no count line is added.
        if (further == 0 && !capped)
            return;
        // The count line is the one row after the results.
        beginInsertRows(QModelIndex(), Results(), Results());
        further_ = further;
        capped_ = capped;
        endInsertRows();
    }

    const std::vector<FoundNumber>& Found() const { return found_; }
    int Results() const { return static_cast<int>(found_.size()); }

    const BlankNumbers* Blank(int row)
    {
        auto& blank = blanks_[static_cast<std::size_t>(row)];
        if (!blank) {
            try {
                blank = ReadBlank(Cursor(), found_[static_cast<std::size_t>(row)].row);
            } catch (const store::StoreError& e) {
                if (e.Kind() != store::StoreErrorKind::NotFound)
                    throw;
                // Not cached: the row is tried again the next time the view asks.
                return nullptr; // gone since the search (another program)
            }
        }
        return &*blank;
    }

    // The stock held of a result's blank, read when its row is first shown.
    std::optional<int> Held(int row)
    {
        auto& held = held_[static_cast<std::size_t>(row)];
        if (!held) {
            const BlankNumbers* blank = Blank(row);
            // The outer optional records the read, so a blank without stock, or one gone since the
            // search, is not read again.
            held = blank && stockHeld_ ? stockHeld_(*blank) : std::optional<int>();
        }
        return *held;
    }

    // The stored Errebi number of a result's blank.
    std::string StoredErrebi(int row)
    {
        store::Table& cursor = Cursor();
        // Moves the model's cursor to the row and returns the stored, still scrambled text;
        // StoreError is left to the caller.
        cursor.SetBookmark(found_[static_cast<std::size_t>(row)].row);
        return cursor.Text(ErrebiSupplier);
    }

    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid())
            return 0;
        // One more row for the count line when there is one.
        return Results() + (further_ > 0 || capped_ ? 1 : 0);
    }
    // The stock column only where there is a stock.
    int columnCount(const QModelIndex& parent) const override
    {
        // Without a stock callback, only columns 0 to 3 are shown.
        return parent.isValid() ? 0 : stockHeld_ ? ColumnCount : StockColumn;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // data() is const for Qt, but the lazy reads fill the model's caches.
        auto* self = const_cast<FinderResultModel*>(this);
        if (index.row() >= Results())
            return index.column() == 0 ? ToQString(FurtherResultsText(further_, capped_, sources_.language))
                                       : QVariant();
        const FoundNumber& found = found_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case NumberingColumn:
            return ToQString(sources_.supplierNames[static_cast<std::size_t>(found.numbering)]);
        case StockColumn: {
            const std::optional<int> held = self->Held(index.row());
            return held ? QVariant(*held) : QVariant();
        }
        case NumberColumn:
        case TargetColumn:
        case NumberingsColumn: {
            const BlankNumbers* blank = self->Blank(index.row());
            if (!blank)
                return {};
            if (index.column() == NumberingsColumn)
                return blank->Numberings();
            // The number column shows the numbering that matched, and the target column shows the
            // same blank in the target numbering.
            const int numbering = index.column() == NumberColumn ? found.numbering : target_;
            const std::string& number = blank->numbers[static_cast<std::size_t>(numbering)];
            // Characters the match passed over are shown in brackets.
            if (index.column() == NumberColumn && found.worn > 0)
                return ToQString(WornNumberText(number, found.worn));
            return ToQString(number);
        }
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Enabled only, so the count line can never become the current row.
        if (index.row() >= Results())
            return Qt::ItemIsEnabled; // the count line is never selected
        return QAbstractTableModel::flags(index);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        const int language = sources_.language;
        if (role == Qt::ToolTipRole && section == NumberingsColumn)
            return ToQString(TextsOf(language).numberingsTip);
        if (role == Qt::ToolTipRole && section == StockColumn)
            return ToQString(TextsOf(language).stockTip);
        if (role != Qt::DisplayRole)
            return {};
        if (section == TargetColumn)
            return ToQString(sources_.supplierNames[static_cast<std::size_t>(target_)]);
        return ToQString(FinderColumnHeading(section, language));
    }

private:
    store::Table& Cursor()
    {
        // Opened on first use, and reopened if it was closed.
        if (!cursor_ || !cursor_->IsOpen())
            cursor_ = sources_.keyBlanks.database->OpenTable(schema::KeyBlankTableName);
        return *cursor_;
    }

    FinderSources sources_;
    int target_;
    std::vector<FoundNumber> found_;
    std::int64_t further_ = 0;
    bool capped_ = false;
    std::vector<std::optional<BlankNumbers>> blanks_;
    StockHeld stockHeld_;
    std::vector<std::optional<std::optional<int>>> held_; // outer: read yet
    std::unique_ptr<store::Table> cursor_; // the finder's own: the shared cursor keeps its page
};

FinderWindow::FinderWindow(const FinderSources& sources, int targetNumbering, QWidget* parent, StockHeld stockHeld)
    : QDialog(parent)
    , sources_(sources)
    , model_(std::make_unique<FinderResultModel>(sources, targetNumbering, std::move(stockHeld)))
{
    setObjectName(QStringLiteral("FinderWindow"));
    QString title = ToQString(FinderMenuCaption(sources_.language));
    setWindowTitle(title.remove(QLatin1Char('&')));
    setFixedSize(Pixels(8160), Pixels(3600));

    Text1 = TextBox(this, "Text1", TwipRect(120, 120, 5400, 360), SansFont(9.75, true));
    // Lets the text box's keys steer the list while the focus stays in the box.
    Text1->installEventFilter(this);

    Label1 = Label(this, "Label1", TwipRect(120, 600, 5400, 300), "", SansFont(8.25, false));

    List1 = MakeControl<QTreeView>(this, "List1", TwipRect(120, 960, 5400, 2520));
    List1->setModel(model_.get());
    List1->setRootIsDecorated(false);
    List1->setUniformRowHeights(true); // rows laid out without asking each for its size
    List1->setItemsExpandable(false);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setFocusPolicy(Qt::NoFocus); // the focus stays in the text box
    List1->setFont(SansFont(8.25, false));
    List1->header()->setStretchLastSection(false);
    List1->header()->setSectionResizeMode(QHeaderView::Fixed);
    const int widths[ColumnCount] = { 1500, 1410, 1410, 480, 480 };
    for (int c = 0; c < ColumnCount; ++c)
        List1->setColumnWidth(c, Pixels(widths[c]));
    // The picture follows the current row.
    connect(List1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowSelectedPicture(); });
    connect(List1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { Choose(index.row()); });

    // The profile at half the catalogue windows' picture size.
    Picture1 = MakeControl<PictureArea>(this, "Picture1", TwipRect(5640 + 1088 / 2, 960, 2175 / 2, 3855 / 2));

    connect(Text1, &QLineEdit::textChanged, this, [this] { ShowResults(); });
    connect(&countTimer_, &QTimer::timeout, this, [this] { CountFurther(); });
    // When the index finishes, the search reruns with the text typed meanwhile.
    connect(&sources_.upkeep, &NumberIndexUpkeep::ready, this, [this] { ShowResults(); });
    connect(&sources_.upkeep, &NumberIndexUpkeep::failed, this, [this] { ReportIndexFailure(); });
    // The first call also starts building the index when there are no entries.
    ShowResults();
}

FinderWindow::~FinderWindow() = default;

int FinderWindow::ResultCount() const
{
    return model_->Results();
}

int FinderWindow::SelectedResult() const
{
    const QModelIndex current = List1->currentIndex();
    // The count line and no selection both give -1.
    return current.isValid() && current.row() < model_->Results() ? current.row() : -1;
}

void FinderWindow::ShowResults()
{
    NumberIndexUpkeep& upkeep = sources_.upkeep;
    NumberEntries* entries = upkeep.Entries();
    if (!entries) {
        upkeep.Start();
        entries = upkeep.Entries(); // a read-only store's entries are made at once
    }
    // The label is cleared once entries exist.
    Label1->setText(entries ? QString() : ToQString(BuildingIndexText));
    const std::string text = FromQString(Text1->text());
    std::vector<FoundNumber> found;
    if (entries) {
        try {
            found = FindNumber(*entries, text);
        } catch (const store::StoreError& e) {
            // Another program holding the store shows nothing this time; a
            // damaged store is reported as every other read reports it.
            if (e.Kind() != store::StoreErrorKind::Locked)
                throw;
            found.clear();
        }
    }
    model_->Show(std::move(found));
    // Selecting row 0 shows its picture through currentRowChanged; with no results, the picture is
    // cleared.
    SelectResult(model_->Results() > 0 ? 0 : -1);
    // A full list has a count line; the count runs after the list is shown.
    count_.reset();
    // A list that holds exactly ShownResults rows is taken as full.
    if (model_->Results() == static_cast<int>(ShownResults)) {
        count_ = std::make_unique<FurtherCount>(text, ShownResults);
        // A zero interval runs the count whenever the event loop is idle, so typing is not held
        // up.
        countTimer_.start(0);
    }
}

void FinderWindow::ReportIndexFailure()
{
    // To the program's general handler, as any read of a damaged store.
    if (isVisible() && sources_.upkeep.Failure())
        throw *sources_.upkeep.Failure();
}

void FinderWindow::CountFurther()
{
    NumberEntries* entries = sources_.upkeep.Entries();
    if (!count_ || !entries) {
        countTimer_.stop();
        return;
    }
    try {
        // False means unfinished: the timer fires again for another slice of about 4 ms.
        if (!count_->Count(*entries, CountSlice))
            return;
    } catch (const store::StoreError& e) {
        // A locked store stops the count quietly, with no count line.
        count_.reset();
        countTimer_.stop();
        if (e.Kind() != store::StoreErrorKind::Locked)
            throw;
        return;
    }
    countTimer_.stop();
    model_->ShowFurther(count_->Further(), count_->Capped());
    count_.reset();
}

void FinderWindow::SelectResult(int row)
{
    if (row < 0) {
        List1->setCurrentIndex(QModelIndex());
        Picture1->clear();
        // Forgotten, so the next selection draws its picture even if it has the same name.
        shownPicture_.clear();
        return;
    }
    List1->setCurrentIndex(model_->index(row, 0));
    List1->scrollTo(model_->index(row, 0));
}

void FinderWindow::MoveSelection(int rows)
{
    if (model_->Results() == 0)
        return;
    // With no selection, the move starts from row 0. For example, with 25 results and row 20
    // selected, PageDown gives clamp(30, 0, 24) = 24.
    const int current = std::max(SelectedResult(), 0);
    SelectResult(std::clamp(current + rows, 0, model_->Results() - 1));
}

void FinderWindow::ShowSelectedPicture()
{
    const int row = SelectedResult();
    if (row < 0)
        return;
    std::string name;
    // A failed read leaves the name empty, so the picture is cleared.
    try {
        name = PictureNameOf(model_->StoredErrebi(row));
    } catch (const store::StoreError&) {
    }
    // The same picture is not redrawn, but an empty name always goes on to clear it.
    if (name == shownPicture_ && !shownPicture_.empty())
        return;
    std::optional<std::string> picture;
    // Without a picture table, there is no picture and the area is cleared.
    if (sources_.pictures.table)
        picture = FindStoredPicture(*sources_.pictures.table, name);
    if (picture)
        DrawProfilePicture(*Picture1, *picture);
    else
        Picture1->clear();
    shownPicture_ = name;
}

void FinderWindow::Choose(int row)
{
    // Rejects -1 and the count line.
    if (row < 0 || row >= model_->Results())
        return;
    chosen_ = model_->Found()[static_cast<std::size_t>(row)];
    accept();
}

bool FinderWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        // PageUp and PageDown move the selection by this many rows.
        const int page = 10;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
            MoveSelection(-1);
            return true;
        case Qt::Key_Down:
            MoveSelection(1);
            return true;
        case Qt::Key_PageUp:
            MoveSelection(-page);
            return true;
        case Qt::Key_PageDown:
            MoveSelection(page);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Choose(SelectedResult());
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
    }
    // Other keys reach the text box as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace quintar::finder
