#pragma once

// A chart written to a PDF file. The file is written under a temporary name
// beside the target and renamed at the end, so the chosen name only ever
// holds a whole chart: a cancelled or failed write leaves nothing there.

#include "chart/chart.h"

#include <QString>

namespace quintar::chart {

enum class WriteStatus { Written, NothingToPrint, Cancelled, CannotWrite };

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    int pages = 0;
    QString error; // why the file could not be written
};

// Throws store::StoreError when a store cannot be read (nothing is written then).
WriteResult WriteChartPdf(const QString& path, const QPageLayout& layout, const ChartStores& stores,
                          const ChartRequest& request, const ChartProgress& progress = {});

} // namespace quintar::chart
