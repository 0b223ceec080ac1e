/*
 * Builds the raised stock panel: a heading, and in one place either a four-column list of stock
 * entries or a wrapping text. ShowEntries fills the list and shows it while ShowText shows the
 * text, so only one of them is visible at a time. Chosen maps the list's current row back to the
 * entry it was built from, through entries_, which keeps the list's order.
 */
#include "windows/stock_strip.h"

#include "look/look.h"
#include "text/win1252.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace quintar {

namespace {

// Sizes are in twips and converted by TwipRect and Pixels.
constexpr int PanelHeight = 1455; // twips
constexpr int ListLeft = 1800;

} // namespace

StockStrip::StockStrip(QWidget* parent, int top, int width)
    : QFrame(parent)
{
    Placed(this, "Panel3D3", TwipRect(120, top, width, PanelHeight));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    SetBackground(this, Grey);
    // The inner frame is inset by 120 twips on each side.
    const int frameWidth = width - 240;
    QFrame* frame = GreyFrame(this, "Frame3", TwipRect(120, 120, frameWidth, PanelHeight - 240));
    heading_ = Heading(frame, "Label10", TwipRect(120, 120, ListLeft - 240, 255), "Lager :", 8.25);

    // The list begins right of the heading; the label below takes the same place.
    const QRect listPlace = TwipRect(ListLeft, 120, frameWidth - ListLeft - 120, PanelHeight - 480);
    list_ = MakeControl<QTreeWidget>(frame, "List7", listPlace);
    list_->setColumnCount(4);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus); // the window's keys stay the window's
    list_->setFont(SansFont(8.25, false));
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionsMovable(false);
    // The fourth column has no width of its own; it stretches to fill the list.
    const std::array<int, 3> widths { 1500, 1800, 900 };
    for (std::size_t c = 0; c < widths.size(); ++c)
        list_->setColumnWidth(static_cast<int>(c), Pixels(widths[c]));
    text_ = Label(frame, "Label11", listPlace, "", SansFont(8.25, false));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setWordWrap(true);
    // Hidden until entries come; the empty text shows in its place meanwhile.
    list_->hide();
}

void StockStrip::ApplyCaptions(const stock::StockTexts& texts)
{
    heading_->setText(ToQString(texts.heading));
    QStringList columns;
    for (const char* column : texts.columns)
        columns << ToQString(column);
    list_->setHeaderLabels(columns);
}

void StockStrip::ShowEntries(const std::vector<stock::StockEntry>& entries, const std::array<std::string, 20>& makers)
{
    // Read before entries_ and the list are replaced, so the same supplier and number stay chosen
    // when still present; otherwise the first row is.
    const std::optional<stock::StockEntry> chosen = Chosen();
    entries_ = entries;
    list_->clear();
    int keep = 0;
    QList<QTreeWidgetItem*> items;
    for (const stock::StockEntry& entry : entries_) {
        if (chosen && entry.supplier == chosen->supplier && entry.number == chosen->number)
            keep = static_cast<int>(items.size());
        // `entry.supplier` indexes the 20 maker names, so it must lie from 0 to 19.
        auto* item = new QTreeWidgetItem({ ToQString(makers[static_cast<std::size_t>(entry.supplier)]),
            ToQString(entry.number), QString::number(entry.count), ToQString(entry.place) });
        // Column 2 holds the count, aligned right like a number.
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    list_->addTopLevelItems(items);
    if (!items.isEmpty())
        list_->setCurrentItem(items[keep]);
    text_->hide();
    list_->show();
}

void StockStrip::ShowText(const std::string& text1252)
{
    // Emptied as well, so Chosen gives nothing while the text is shown.
    entries_.clear();
    list_->clear();
    list_->hide();
    text_->setText(ToQString(text1252));
    text_->show();
}

std::optional<stock::StockEntry> StockStrip::Chosen() const
{
    // No current item gives -1, and so no entry.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return std::nullopt;
    return entries_[static_cast<std::size_t>(row)];
}

} // namespace quintar
