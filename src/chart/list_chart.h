#pragma once

// A plain printed list: a title, column headings, and rows in sections each
// under a heading (a section going on over a page break repeats it), with the
// date and "Seite n / m" at the foot of every page. For lists the program
// keeps besides the catalogue, such as the stock's reorder list.

#include "chart/chart.h"
#include "chart/chart_file.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <vector>

namespace quintar::chart {

struct ListSection {
    QString heading;
    std::vector<QStringList> rows; // one text per column
};

struct ListChart {
    QString title;
    QStringList columns;
    // Each column's share of the line; they add up to 1.
    std::vector<double> widths;
    std::vector<ListSection> sections;
    QString footer; // at the foot's left, e.g. the date
    QString pageWord; // "Seite" in "Seite 2 / 3"
    QString creator; // the PDF's creator
};

// Paints the list on `device`; pages 0 when it has no row (nothing painted).
ChartResult PaintListChart(QPagedPaintDevice& device, const ListChart& list);

// The list as a PDF file, written as WriteChartPdf writes a chart.
WriteResult WriteListPdf(const QString& path, const QPageLayout& layout, const ListChart& list);

} // namespace quintar::chart
