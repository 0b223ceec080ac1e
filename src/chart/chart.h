#pragma once

// Printed cross-reference charts: a from -> to key-blank chart (one column
// per target, up to five) or a vehicle chart for one target numbering,
// painted page by page on a printer or a PDF writer. The rows are read once
// into a compact buffer (their texts only, a few dozen bytes a row), put in
// order, laid out so every page can say "Seite n / m" and its first and last
// number, then painted.

#include "store/store.h"

#include <QDate>
#include <QPageLayout>
#include <QPageRanges>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPagedPaintDevice;

namespace quintar::chart {

enum class ChartKind { KeyBlanks, Vehicles };
// Numbers: the number order of natural_order.h; Stored: the windows' order.
enum class ChartOrder { Numbers, Stored };
enum class PaperSize { A4, A3, Letter };

inline constexpr int MaxTargets = 5;
inline constexpr double DefaultFontSize = 8;
inline constexpr double MinFontSize = 6;
inline constexpr double MaxFontSize = 24;

struct ChartRequest {
    ChartKind kind = ChartKind::KeyBlanks;
    int from = 1; // key-blank charts: the numbering listed
    // The numberings the chart translates into: one column each on a
    // key-blank chart (1 to MaxTargets); a vehicle chart takes the first.
    std::vector<int> to { 4 };
    bool onlyMatched = false; // leave out blanks without a number in any of `to`
    bool profiles = false; // a profile thumbnail on every row
    int language = 2; // 1-5, as the setting Language
    ChartOrder order = ChartOrder::Numbers;
    double fontSize = DefaultFontSize; // of the rows, in points
    QDate date = QDate::currentDate();
    QDate catalogueDate; // in the footer when valid
    QString version; // the program's, in the footer and as the PDF's creator
    // The pages painted (1-based); empty for all. Every page is laid out, so
    // the pages painted keep their numbers.
    QPageRanges pages;
};

// Open stores the chart reads through cursors of its own.
struct ChartStores {
    store::Database* keyBlanks = nullptr;
    store::Database* vehicles = nullptr; // vehicle charts only
    store::Database* pictures = nullptr; // with profiles; may stay null
};

// Called with (0, pages) once the pages are counted, then after each painted
// page; returning false cancels.
using ChartProgress = std::function<bool(int donePages, int totalPages)>;
// Called while the rows are read, with the rows read and (an upper bound of)
// the rows there are; returning false cancels.
using ChartReading = std::function<bool(std::int64_t rowsRead, std::int64_t rows)>;

struct ChartResult {
    int pages = 0; // 0: nothing to print, and nothing was painted
    bool cancelled = false;
};

// Called while the device is still being painted when a chart is cancelled
// or fails half-way, so a printer can drop the job before it is sent.
using ChartAbandon = std::function<void()>;

// Paints the chart on `device`, whose page layout decides the page size and
// orientation; the layout does not depend on the device's resolution, so a
// preview, a printer and a PDF break the pages alike. The device sees no
// painter when there is nothing to print. Throws store::StoreError when a
// store cannot be read.
ChartResult PaintChart(QPagedPaintDevice& device, const ChartStores& stores, const ChartRequest& request,
    const ChartProgress& progress = {}, const ChartAbandon& abandon = {}, const ChartReading& reading = {});

// False when the chart would have no row (asks the stores for one row).
bool ChartHasRows(const ChartStores& stores, const ChartRequest& request);

// The paper with the charts' margins, portrait or landscape.
QPageLayout ChartPageLayout(bool landscape, PaperSize paper = PaperSize::A4);

// The chart's title: "Börkey → Silca, Errebi" or "Fahrzeuge → Silca", in
// the request's language; the PDF's title.
QString ChartDocumentTitle(const ChartRequest& request);

// The date of the catalogue the chart reads: when its stores were last
// written; invalid when that cannot be told (a server's stores).
QDate CatalogueDate(const ChartStores& stores, const ChartRequest& request);

} // namespace quintar::chart
