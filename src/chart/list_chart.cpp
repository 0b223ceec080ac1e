/*
 * Lays out a ListChart on a paged device and paints it, or writes it as a PDF. ListLayout measures
 * its fonts against a 1×1 image set to 72 dpi, so every size is in points whatever the device's
 * resolution. Its constructor splits the rows into pages at once. Paint then scales the painter
 * from points to device dots and paints each page: the title, the column headings, a rule, the
 * lines, and a footer with the page number. PaintListChart paints only when the pagination gave
 * pages, and WriteListPdf adds the title and creator to the PDF.
 */
#include "chart/list_chart.h"

#include "chart/chart_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace quintar::chart {

namespace {

constexpr double BodySize = 9; // points
constexpr double TitleSize = 14;
constexpr double Gap = 4; // between columns, points

// One line of a page: a section's heading or a row.
struct Line {
    const ListSection* section;
    const QStringList* row; // null: the section's heading
};

// The list laid out in points, fonts measured at 72 dpi whatever the device's.
class ListLayout {
public:
    ListLayout(QPagedPaintDevice& device, const ListChart& list)
        : list_(list)
        , reference_(1, 1, QImage::Format_Mono)
    {
        // 72 dots per inch as dots per metre: 72 / 0.0254 ≈ 2834.6, rounded to 2835.
        const int dotsPerMetre = static_cast<int>(std::lround(72 / 0.0254));
        reference_.setDotsPerMeterX(dotsPerMetre);
        reference_.setDotsPerMeterY(dotsPerMetre);
        // The area inside the margins, in points, which all layout uses.
        const QRectF paper = device.pageLayout().paintRect(QPageLayout::Point);
        width_ = paper.width();
        height_ = paper.height();
        body_ = QFont(ChartFontFamily());
        body_.setPointSizeF(BodySize);
        bold_ = body_;
        bold_.setBold(true);
        title_ = bold_;
        title_.setPointSizeF(TitleSize);
        // Rows and headings share one pitch of 1.25 × the bold font's height; the title line gets
        // 1.5 × its own.
        line_ = QFontMetricsF(bold_, &reference_).height() * 1.25;
        titleLine_ = QFontMetricsF(title_, &reference_).height() * 1.5;
        Paginate();
    }

    int Pages() const { return static_cast<int>(pages_.size()); }

    void Paint(QPagedPaintDevice& device)
    {
        QPainter p(&device);
        // Device dots per point: a 1200 dpi writer gives 16.67.
        const double scale = device.logicalDpiY() / 72.0;
        p.scale(scale, scale);
        for (std::size_t page = 0; page < pages_.size(); ++page) {
            if (page > 0)
                device.newPage();
            PaintPage(p, scale, static_cast<int>(page));
        }
    }

private:
    void Paginate()
    {
        const int perPage = std::max(3, static_cast<int>((height_ - titleLine_ - 2 * line_) / line_) - 1);
        std::vector<Line> page;
        for (const ListSection& section : list_.sections) {
            for (std::size_t r = 0; r < section.rows.size(); ++r) {
                // A heading opens each section and each page it goes on to;
                // never alone at the foot of a page.
                const bool full = static_cast<int>(page.size()) + (r == 0 ? 2 : 1) > perPage;
                if (full) {
                    pages_.push_back(std::move(page));
                    page.clear();
                }
                // A section with no rows gets no heading at all, as the loop never runs for it.
                if (r == 0 || full)
                    page.push_back({ &section, nullptr });
                page.push_back({ &section, &section.rows[r] });
            }
        }
        // With no rows anywhere, pages_ stays empty and Pages() is 0.
        if (!page.empty())
            pages_.push_back(std::move(page));
    }

    QFont Painted(const QFont& font, double scale) const
    {
        QFont painted = font;
        // The painter is already scaled, so the point size is divided by the scale to come out at
        // its own size; 9 pt at a scale of 16.67 is set as 0.54.
        painted.setPointSizeF(font.pointSizeF() / scale);
        return painted;
    }

    void PaintText(QPainter& p, const QFont& font, const QString& text, double left, double width, double top) const
    {
        // Measured on the 72 dpi reference, so ascent and elision are in the painter's point
        // coordinates.
        const QFontMetricsF metrics(font, &reference_);
        p.drawText(QPointF(left, top + metrics.ascent()), metrics.elidedText(text, Qt::ElideRight, width));
    }

    void PaintColumns(QPainter& p, double scale, const QStringList& texts, const QFont& font, double top) const
    {
        p.setFont(Painted(font, scale));
        double left = 0;
        // Texts beyond the listed widths are not painted, and a row with fewer texts leaves its
        // last columns empty.
        for (int c = 0; c < texts.size() && c < static_cast<int>(list_.widths.size()); ++c) {
            // A column's share of the page width; its text is elided Gap points short of the next
            // column.
            const double width = list_.widths[static_cast<std::size_t>(c)] * width_;
            PaintText(p, font, texts[c], left, width - Gap, top);
            left += width;
        }
    }

    void PaintPage(QPainter& p, double scale, int page) const
    {
        p.setFont(Painted(title_, scale));
        PaintText(p, title_, list_.title, 0, width_, 0);
        double top = titleLine_;
        PaintColumns(p, scale, list_.columns, bold_, top);
        top += line_;
        // The rule sits 0.15 of a line above the first row, just under the headings.
        p.drawLine(QPointF(0, top - line_ * 0.15), QPointF(width_, top - line_ * 0.15));
        for (const Line& line : pages_[static_cast<std::size_t>(page)]) {
            if (line.row) {
                PaintColumns(p, scale, *line.row, body_, top);
            } else {
                p.setFont(Painted(bold_, scale));
                PaintText(p, bold_, line.section->heading, 0, width_, top + line_ * 0.25);
                // A heading is drawn a quarter line lower and takes 1.25 lines, which leaves space
                // above it.
                top += line_ * 0.25;
            }
            top += line_;
        }
        p.setFont(Painted(body_, scale));
        const double foot = height_ - line_;
        PaintText(p, body_, list_.footer, 0, width_ / 2, foot);
        const QString number
            = list_.pageWord + QStringLiteral(" %1 / %2").arg(page + 1).arg(static_cast<int>(pages_.size()));
        const QFontMetricsF metrics(body_, &reference_);
        // Right-aligned: it starts its own advance short of the right edge.
        PaintText(p, body_, number, width_ - metrics.horizontalAdvance(number), width_ / 2, foot);
    }

    const ListChart& list_;
    QImage reference_;
    double width_ = 0, height_ = 0, line_ = 0, titleLine_ = 0;
    QFont body_, bold_, title_;
    std::vector<std::vector<Line>> pages_;
};

} // namespace

ChartResult PaintListChart(QPagedPaintDevice& device, const ListChart& list)
{
    ListLayout layout(device, list);
    ChartResult result;
    result.pages = layout.Pages();
    // With no pages, no painter is opened, so not even a blank page is written.
    if (result.pages > 0)
        layout.Paint(device);
    return result;
}

WriteResult WriteListPdf(const QString& path, const QPageLayout& layout, const ListChart& list)
{
    // The lambda captures `list` by reference and names the PDF before painting into it.
    return WritePdf(path, layout, [&](QPdfWriter& writer) {
        writer.setTitle(list.title);
        writer.setCreator(list.creator);
        return PaintListChart(writer, list);
    });
}

} // namespace quintar::chart
