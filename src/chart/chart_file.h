#pragma once

// A chart written to a PDF file. The file is written under a temporary name
// beside the target and renamed at the end, so the chosen name only ever
// holds a whole chart: a cancelled or failed write leaves nothing there. A
// symbolic link is written through (its target is replaced); an existing
// file keeps its permissions, a new one gets those the umask leaves. The
// name "-" is standard output.

#include "chart/chart.h"

#include <QString>

#include <functional>

class QPdfWriter;

namespace quintar::chart {

enum class WriteStatus { Written, NothingToPrint, Cancelled, CannotWrite };

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    int pages = 0;
    QString error; // why the file could not be written
};

// The name that means standard output.
inline constexpr const char* StandardOutputName = "-";

// Throws store::StoreError when a store cannot be read (nothing is written then).
WriteResult WriteChartPdf(const QString& path, const QPageLayout& layout, const ChartStores& stores,
    const ChartRequest& request, const ChartProgress& progress = {}, const ChartReading& reading = {});

// Paints a document on the PDF writer it is given (resolution and page
// layout set), returning what it painted.
using PdfPainter = std::function<ChartResult(QPdfWriter&)>;
// Any document to a PDF file, written as above.
WriteResult WritePdf(const QString& path, const QPageLayout& layout, const PdfPainter& paint);

// The PDF's title (the supplier pair) and creator (the program).
void SetChartMetadata(QPdfWriter& writer, const ChartRequest& request);
QString ChartCreator(const ChartRequest& request);

} // namespace quintar::chart
