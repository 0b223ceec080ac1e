#pragma once

// Printed cross-reference charts: a from -> to key-blank chart or a vehicle
// chart for one target numbering, painted page by page on a printer or a PDF
// writer. The rows are read twice, once to lay the pages out (so every page
// can say "Seite n / m") and once to paint them; neither pass keeps rows.

#include "store/store.h"

#include <QDate>
#include <QPageLayout>

#include <functional>

class QPagedPaintDevice;

namespace quintar::chart {

enum class ChartKind { KeyBlanks, Vehicles };

struct ChartRequest {
    ChartKind kind = ChartKind::KeyBlanks;
    int from = 1; // key-blank charts: the numbering listed, in its order
    int to = 4;   // the numbering the chart translates into
    bool onlyMatched = false; // leave out blanks without a number in `to`
    bool profiles = false;    // a profile thumbnail on every row
    int language = 2;         // 1-5, as the setting Language
    QDate date = QDate::currentDate();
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

struct ChartResult {
    int pages = 0; // 0: nothing to print, and nothing was painted
    bool cancelled = false;
};

// Called while the device is still being painted when a chart is cancelled
// or fails half-way, so a printer can drop the job before it is sent.
using ChartAbandon = std::function<void()>;

// Paints the chart on `device`, whose page layout decides the page size and
// orientation. The device sees no painter when there is nothing to print.
// Throws store::StoreError when a store cannot be read.
ChartResult PaintChart(QPagedPaintDevice& device, const ChartStores& stores, const ChartRequest& request,
                       const ChartProgress& progress = {}, const ChartAbandon& abandon = {});

// False when the chart would have no row (asks the stores for one row).
bool ChartHasRows(const ChartStores& stores, const ChartRequest& request);

// A4 with the charts' margins, portrait or landscape.
QPageLayout ChartPageLayout(bool landscape);

} // namespace quintar::chart
