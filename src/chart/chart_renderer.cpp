#include "chart/chart.h"

#include "chart/chart_fonts.h"
#include "chart/chart_rows.h"
#include "chart/chart_texts.h"
#include "chart/profile_thumbnails.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "text/win1252.h"
#include "vehicle/vehicle_texts.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quintar::chart {

namespace {

// Sizes in millimetres.
constexpr double PageMargin = 12;
constexpr double ThumbnailHeight = 10;
constexpr double ThumbnailWidth = 6;  // the box a thumbnail is fitted into (profiles are tall)
constexpr double CellGap = 3;         // between a number and the next
constexpr double ColumnGap = 6;       // between two columns of pairs
constexpr double RowPadding = 1;

QString SupplierName(int supplier)
{
    return ToQString(Suppliers()[static_cast<std::size_t>(supplier)].displayName);
}

QString DateText(const QDate& date, const char* localeName)
{
    const QLocale locale(QString::fromLatin1(localeName));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

// The parts every chart shares: fonts and metrics for the device, the page
// header, the demo mark, the page count and the progress.
class PageFrame {
public:
    PageFrame(QPagedPaintDevice& device, const ChartRequest& request, bool demo)
        : device_(device), texts_(ChartTextsFor(request.language)), demo_(demo),
          mm_(device.logicalDpiY() / 25.4), pageWidth_(device.width()), pageHeight_(device.height())
    {
        const QString family = ChartFontFamily();
        title_ = QFont(family, 12, QFont::Bold);
        info_ = QFont(family, 8);
        body_ = QFont(family, 8);
        bold_ = QFont(family, 8, QFont::Bold);
        for (QFont* font : {&title_, &info_, &body_, &bold_})
            // Without shaping there are no ligatures: "ff" stays two letters a search finds.
            font->setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
        date_ = DateText(request.date, texts_.language);
    }

    double mm(double millimetres) const { return millimetres * mm_; }
    double width() const { return pageWidth_; }
    double height() const { return pageHeight_; }
    const ChartTexts& texts() const { return texts_; }
    const QFont& body() const { return body_; }
    const QFont& bold() const { return bold_; }
    QFontMetricsF metrics(const QFont& font) const { return QFontMetricsF(font, &device_); }
    // The height of one line of `font` with a little air.
    double lineHeight(const QFont& font) const { return metrics(font).height() + mm(RowPadding); }
    // The baseline that centres `font`'s text in a band from `top` of `height`.
    double baseline(const QFont& font, double top, double height) const
    {
        const QFontMetricsF m = metrics(font);
        return top + (height + m.ascent() - m.descent()) / 2;
    }

    double headerHeight() const { return lineHeight(title_) + lineHeight(info_) + mm(3); }

    // Starts the next page: counts it, and while painting reports the page
    // before it, begins a new sheet and draws the frame. False when cancelled.
    bool nextPage(const QString& title)
    {
        if (painter_) {
            if (pagesStarted_ > 0) {
                if (!report(pagesStarted_))
                    return false;
                device_.newPage();
            }
            drawFrame(title, pagesStarted_ + 1);
        }
        ++pagesStarted_;
        return true;
    }
    int pagesStarted() const { return pagesStarted_; }

    // Switches from counting to painting: pages are counted again from 0.
    void startPainting(QPainter& painter, int pages, const ChartProgress& progress)
    {
        painter_ = &painter;
        pageCount_ = pages;
        pagesStarted_ = 0;
        progress_ = progress;
    }
    QPainter* painter() const { return painter_; }
    bool report(int done) { return !progress_ || progress_(done, pageCount_); }

private:
    void drawFrame(const QString& title, int page)
    {
        QPainter& p = *painter_;
        if (demo_)
            drawWatermark();
        p.setPen(Qt::black);
        const double titleLine = lineHeight(title_);
        const double infoLine = lineHeight(info_);
        p.setFont(title_);
        p.drawText(QPointF(0, baseline(title_, 0, titleLine)), title);
        if (demo_) {
            p.setPen(QColor(200, 0, 0));
            const QString mark = QStringLiteral("DEMO");
            p.drawText(QPointF(width() - metrics(title_).horizontalAdvance(mark), baseline(title_, 0, titleLine)), mark);
            p.setPen(Qt::black);
        }
        p.setFont(info_);
        const double infoBase = baseline(info_, titleLine, infoLine);
        p.drawText(QPointF(0, infoBase), date_);
        const QString pageText = ToQString(texts_.page) + QStringLiteral(" %1 / %2").arg(page).arg(pageCount_);
        p.drawText(QPointF(width() - metrics(info_).horizontalAdvance(pageText), infoBase), pageText);
        const double rule = titleLine + infoLine + mm(1);
        p.setPen(QPen(Qt::black, mm(0.3)));
        p.drawLine(QPointF(0, rule), QPointF(width(), rule));
        p.setPen(Qt::black);
    }

    // A large pale "DEMO" across the page, drawn as outlines so that it is
    // no text of the page (a text search finds the header's mark instead).
    void drawWatermark()
    {
        QPainter& p = *painter_;
        QFont big(title_.family());
        big.setBold(true);
        big.setPixelSize(static_cast<int>(mm(45))); // a path takes the size in device pixels
        QPainterPath path;
        path.addText(0, 0, big, QStringLiteral("DEMO"));
        const QRectF box = path.boundingRect();
        p.save();
        p.translate(width() / 2, height() / 2);
        p.rotate(-35);
        p.translate(-box.center());
        p.fillPath(path, QColor(0, 0, 0, 18));
        p.restore();
    }

    QPagedPaintDevice& device_;
    const ChartTexts& texts_;
    bool demo_;
    double mm_;
    double pageWidth_, pageHeight_;
    QFont title_, info_, body_, bold_;
    QString date_;
    QPainter* painter_ = nullptr;
    int pageCount_ = 0;
    int pagesStarted_ = 0;
    ChartProgress progress_;
};

// Draws a thumbnail scaled to the thumbnail height (narrower if the box
// needs it), its top left at `at`.
void DrawThumbnail(QPainter& p, const PageFrame& frame, const QImage& image, QPointF at)
{
    if (image.isNull())
        return;
    double h = frame.mm(ThumbnailHeight);
    double w = h * image.width() / image.height();
    if (w > frame.mm(ThumbnailWidth)) {
        w = frame.mm(ThumbnailWidth);
        h = w * image.height() / image.width();
    }
    p.drawImage(QRectF(at.x(), at.y() + (frame.mm(ThumbnailHeight) - h) / 2, w, h), image);
}

// Columns of pairs, newspaper style: down the first column, then the next.
class KeyBlankChart {
public:
    KeyBlankChart(PageFrame& frame, const ChartStores& stores, const ChartRequest& request)
        : frame_(frame), request_(request),
          rows_(*stores.keyBlanks, request.from, request.to, request.onlyMatched),
          thumbnails_(request.profiles ? stores.pictures : nullptr)
    {
        title_ = ToQString(frame.texts().keyBlankTitle) + QStringLiteral(": ") + SupplierName(request.from) +
                 QStringLiteral(" \u2192 ") + SupplierName(request.to);
    }

    // The first pass: how many rows and how wide the numbers are.
    int countPages()
    {
        const QFontMetricsF body = frame_.metrics(frame_.body());
        const QFontMetricsF bold = frame_.metrics(frame_.bold());
        fromWidth_ = bold.horizontalAdvance(SupplierName(request_.from));
        toWidth_ = bold.horizontalAdvance(SupplierName(request_.to));
        std::int64_t count = 0;
        KeyBlankPair pair;
        rows_.Rewind();
        while (rows_.Next(pair)) {
            ++count;
            fromWidth_ = std::max(fromWidth_, body.horizontalAdvance(ToQString(pair.from)));
            toWidth_ = std::max(toWidth_, body.horizontalAdvance(ToQString(pair.to)));
        }

        thumbWidth_ = request_.profiles ? frame_.mm(ThumbnailWidth + 1) : 0;
        rowHeight_ = frame_.lineHeight(frame_.body());
        if (request_.profiles)
            rowHeight_ = std::max(rowHeight_, frame_.mm(ThumbnailHeight + RowPadding));
        headHeight_ = frame_.lineHeight(frame_.bold()) + frame_.mm(1);
        top_ = frame_.headerHeight();

        // A number too wide for the page is cut by the page's edge, not hidden.
        const double pairWidth = thumbWidth_ + fromWidth_ + frame_.mm(CellGap) + toWidth_;
        columns_ = std::max(1, static_cast<int>((frame_.width() + frame_.mm(ColumnGap)) /
                                                 (pairWidth + frame_.mm(ColumnGap))));
        columnWidth_ = (frame_.width() - (columns_ - 1) * frame_.mm(ColumnGap)) / columns_;
        rowsPerColumn_ = std::max(1, static_cast<int>((frame_.height() - top_ - headHeight_) / rowHeight_));
        const std::int64_t perPage = static_cast<std::int64_t>(rowsPerColumn_) * columns_;
        return static_cast<int>((count + perPage - 1) / perPage);
    }

    bool paint()
    {
        QPainter& p = *frame_.painter();
        const std::int64_t perPage = static_cast<std::int64_t>(rowsPerColumn_) * columns_;
        std::int64_t slot = perPage;
        KeyBlankPair pair;
        rows_.Rewind();
        while (rows_.Next(pair)) {
            if (slot == perPage) {
                if (!frame_.nextPage(title_))
                    return false;
                slot = 0;
            }
            const int column = static_cast<int>(slot / rowsPerColumn_);
            const int row = static_cast<int>(slot % rowsPerColumn_);
            const double left = column * (columnWidth_ + frame_.mm(ColumnGap));
            if (row == 0)
                drawColumnHead(p, left);
            const double top = top_ + headHeight_ + row * rowHeight_;
            if (request_.profiles)
                DrawThumbnail(p, frame_, thumbnails_.ForBlank(pair.errebi),
                              QPointF(left, top + (rowHeight_ - frame_.mm(ThumbnailHeight)) / 2));
            const double base = frame_.baseline(frame_.body(), top, rowHeight_);
            p.drawText(QPointF(left + thumbWidth_, base), ToQString(pair.from));
            p.drawText(QPointF(left + thumbWidth_ + fromWidth_ + frame_.mm(CellGap), base), ToQString(pair.to));
            ++slot;
        }
        return true;
    }

private:
    void drawColumnHead(QPainter& p, double left)
    {
        p.setFont(frame_.bold());
        const double base = frame_.baseline(frame_.bold(), top_, headHeight_ - frame_.mm(1));
        p.drawText(QPointF(left + thumbWidth_, base), SupplierName(request_.from));
        p.drawText(QPointF(left + thumbWidth_ + fromWidth_ + frame_.mm(CellGap), base), SupplierName(request_.to));
        const double rule = top_ + headHeight_ - frame_.mm(0.8);
        p.setPen(QPen(Qt::black, frame_.mm(0.15)));
        p.drawLine(QPointF(left, rule), QPointF(left + columnWidth_, rule));
        p.setPen(Qt::black);
        p.setFont(frame_.body());
    }

    PageFrame& frame_;
    const ChartRequest& request_;
    KeyBlankRows rows_;
    ProfileThumbnails thumbnails_;
    QString title_;
    double fromWidth_ = 0, toWidth_ = 0, thumbWidth_ = 0;
    double rowHeight_ = 0, headHeight_ = 0, top_ = 0, columnWidth_ = 0;
    int columns_ = 1, rowsPerColumn_ = 1;
};

// One table per vehicle kind, each starting on a new page: a band per make,
// then a line per vehicle with its type, years and the blank of each lock.
class VehicleChart {
public:
    VehicleChart(PageFrame& frame, const ChartStores& stores, const ChartRequest& request)
        : frame_(frame), request_(request), rows_(*stores.vehicles, *stores.keyBlanks, request.to),
          thumbnails_(request.profiles ? stores.pictures : nullptr)
    {
        title_ = ToQString(frame.texts().vehicleTitle) + QStringLiteral(": ") + SupplierName(request.to);
        rowHeight_ = frame_.lineHeight(frame_.body());
        if (request_.profiles)
            rowHeight_ = std::max(rowHeight_, frame_.mm(ThumbnailHeight + RowPadding));
        makeHeight_ = frame_.lineHeight(frame_.bold());
        sectionHeight_ = frame_.lineHeight(frame_.bold()) * 2 + frame_.mm(2);
        top_ = frame_.headerHeight();

        const QFontMetricsF body = frame_.metrics(frame_.body());
        yearsWidth_ = std::max(body.horizontalAdvance(QStringLiteral("00\u201300")),
                               frame_.metrics(frame_.bold()).horizontalAdvance(ToQString(frame_.texts().years))) +
                      frame_.mm(CellGap);
        // The type takes a fifth of the line, the five locks share the rest.
        typeWidth_ = frame_.width() * 0.2;
        lockWidth_ = (frame_.width() - typeWidth_ - yearsWidth_) / LockCount;
    }

    // Both passes walk the same steps; only the second paints.
    int countPages()
    {
        walk();
        return frame_.pagesStarted();
    }
    bool paint() { return walk(); }

private:
    bool walk()
    {
        VehicleChartRow row;
        for (std::size_t kind = 0; kind < VehicleKinds.size(); ++kind) {
            rows_.Rewind(VehicleKinds[kind]);
            bool sectionStarted = false;
            std::string make;
            double y = 0;
            while (rows_.Next(row)) {
                const bool newMake = !sectionStarted || row.make != make;
                const double needed = rowHeight_ + (newMake ? makeHeight_ : 0);
                if (!sectionStarted || y + needed > frame_.height()) {
                    if (!frame_.nextPage(title_))
                        return false;
                    y = top_;
                    drawSectionHead(kind, y);
                    y += sectionHeight_;
                    if (!newMake) { // the make goes on from the page before
                        drawMake(row.make, true, y);
                        y += makeHeight_;
                    }
                    sectionStarted = true;
                }
                if (newMake) {
                    drawMake(row.make, false, y);
                    y += makeHeight_;
                }
                drawVehicle(row, y);
                y += rowHeight_;
                make = row.make;
            }
        }
        return true;
    }

    void drawSectionHead(std::size_t kind, double top)
    {
        QPainter* p = frame_.painter();
        if (!p)
            return;
        const double line = frame_.lineHeight(frame_.bold());
        p->setFont(frame_.bold());
        p->drawText(QPointF(0, frame_.baseline(frame_.bold(), top, line)),
                    ToQString(frame_.texts().sections[kind]));
        const double base = frame_.baseline(frame_.bold(), top + line, line);
        p->drawText(QPointF(0, base), ToQString(frame_.texts().type));
        p->drawText(QPointF(typeWidth_, base), ToQString(frame_.texts().years));
        for (int lock = 0; lock < LockCount; ++lock) {
            const std::string name =
                vehicle::LockLabelText(request_.language >= 1 && request_.language <= 5 ? request_.language : 2,
                                       lock + 1, VehicleKinds[kind])
                    .value_or(std::string());
            drawFitted(*p, frame_.bold(), ToQString(name), lockLeft(lock), base, lockWidth_ - frame_.mm(1));
        }
        const double rule = top + 2 * line + frame_.mm(0.5);
        p->setPen(QPen(Qt::black, frame_.mm(0.15)));
        p->drawLine(QPointF(0, rule), QPointF(frame_.width(), rule));
        p->setPen(Qt::black);
    }

    void drawMake(const std::string& make, bool continued, double top)
    {
        QPainter* p = frame_.painter();
        if (!p)
            return;
        p->fillRect(QRectF(0, top + frame_.mm(0.3), frame_.width(), makeHeight_ - frame_.mm(0.6)), QColor(225, 225, 225));
        QString text = ToQString(make);
        if (continued)
            text += QLatin1Char(' ') + ToQString(frame_.texts().continued);
        p->setFont(frame_.bold());
        p->drawText(QPointF(frame_.mm(1), frame_.baseline(frame_.bold(), top, makeHeight_)), text);
    }

    void drawVehicle(const VehicleChartRow& row, double top)
    {
        QPainter* p = frame_.painter();
        if (!p)
            return;
        p->setFont(frame_.body());
        const double base = frame_.baseline(frame_.body(), top, rowHeight_);
        drawFitted(*p, frame_.body(), ToQString(row.type), frame_.mm(2), base, typeWidth_ - frame_.mm(2 + CellGap));
        p->drawText(QPointF(typeWidth_, base), ToQString(row.yearFrom) + QStringLiteral("\u2013") + ToQString(row.yearTo));
        for (int lock = 0; lock < LockCount; ++lock) {
            const auto i = static_cast<std::size_t>(lock);
            double left = lockLeft(lock);
            if (request_.profiles && !row.blanks[i].empty()) {
                DrawThumbnail(*p, frame_, thumbnails_.ForBlank(row.errebi[i]),
                              QPointF(left, top + (rowHeight_ - frame_.mm(ThumbnailHeight)) / 2));
            }
            if (request_.profiles)
                left += frame_.mm(ThumbnailWidth + 1);
            drawFitted(*p, frame_.body(), ToQString(row.blanks[i]), left, base,
                       lockLeft(lock) + lockWidth_ - left - frame_.mm(1));
        }
    }

    // A text cut with an ellipsis where its column ends.
    void drawFitted(QPainter& p, const QFont& font, const QString& text, double left, double base, double width)
    {
        const QFontMetricsF m = frame_.metrics(font);
        p.drawText(QPointF(left, base), m.horizontalAdvance(text) <= width ? text : m.elidedText(text, Qt::ElideRight, width));
    }

    double lockLeft(int lock) const { return typeWidth_ + yearsWidth_ + lock * lockWidth_; }

    PageFrame& frame_;
    const ChartRequest& request_;
    VehicleRows rows_;
    ProfileThumbnails thumbnails_;
    QString title_;
    double rowHeight_ = 0, makeHeight_ = 0, sectionHeight_ = 0, top_ = 0;
    double typeWidth_ = 0, yearsWidth_ = 0, lockWidth_ = 0;
};

bool IsDemo(const ChartStores& stores, const ChartRequest& request)
{
    if (HasDemoMarker(*stores.keyBlanks))
        return true;
    return request.kind == ChartKind::Vehicles && stores.vehicles && HasDemoMarker(*stores.vehicles);
}

template <typename Chart>
ChartResult Run(QPagedPaintDevice& device, PageFrame& frame, Chart& chart, const ChartProgress& progress,
                const ChartAbandon& abandon)
{
    ChartResult result;
    result.pages = chart.countPages();
    if (result.pages == 0)
        return result;
    if (progress && !progress(0, result.pages)) {
        result.cancelled = true;
        return result;
    }
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    frame.startPainting(painter, result.pages, progress);
    try {
        result.cancelled = !chart.paint() || !frame.report(frame.pagesStarted());
    } catch (...) {
        if (abandon)
            abandon();
        throw;
    }
    if (result.cancelled && abandon)
        abandon();
    painter.end();
    return result;
}

} // namespace

ChartResult PaintChart(QPagedPaintDevice& device, const ChartStores& stores, const ChartRequest& request,
                       const ChartProgress& progress, const ChartAbandon& abandon)
{
    PageFrame frame(device, request, IsDemo(stores, request));
    if (request.kind == ChartKind::KeyBlanks) {
        KeyBlankChart chart(frame, stores, request);
        return Run(device, frame, chart, progress, abandon);
    }
    VehicleChart chart(frame, stores, request);
    return Run(device, frame, chart, progress, abandon);
}

bool ChartHasRows(const ChartStores& stores, const ChartRequest& request)
{
    if (request.kind == ChartKind::KeyBlanks) {
        KeyBlankRows rows(*stores.keyBlanks, request.from, request.to, request.onlyMatched);
        KeyBlankPair pair;
        rows.Rewind();
        return rows.Next(pair);
    }
    VehicleRows rows(*stores.vehicles, *stores.keyBlanks, request.to);
    VehicleChartRow row;
    for (const char* kind : VehicleKinds) {
        rows.Rewind(kind);
        if (rows.Next(row))
            return true;
    }
    return false;
}

QPageLayout ChartPageLayout(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(PageMargin, PageMargin, PageMargin, PageMargin), QPageLayout::Millimeter);
}

} // namespace quintar::chart
