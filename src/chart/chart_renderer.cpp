#include "chart/chart.h"

#include "chart/chart_fonts.h"
#include "chart/chart_rows.h"
#include "chart/chart_texts.h"
#include "chart/natural_order.h"
#include "chart/profile_thumbnails.h"
#include "store/catalogue_schema.h"
#include "store/demo_marker.h"
#include "store/store_file.h"
#include "text/win1252.h"
#include "vehicle/vehicle_texts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

namespace quintar::chart {

namespace {

// Sizes in millimetres.
constexpr double PageMargin = 12;
constexpr double ThumbnailHeight = 10;
constexpr double ThumbnailWidth = 6; // the box a thumbnail is fitted into (profiles are tall)
constexpr double CellGap = 3; // between a number and the next
constexpr double ColumnGap = 6; // between two columns of rows
constexpr double RowPadding = 1;

// Pages are laid out in dots of this resolution whatever the device's, so
// that a preview, a printer and a PDF writer break them alike.
constexpr double LayoutDpi = 1200;
// A number cell is as wide as this many digits (or its heading); a longer
// number wraps within its cell.
constexpr int NumberCellDigits = 10;
// Every fifth row is followed by a light rule, so the eye keeps its row.
constexpr int RuleEvery = 5;

QString SupplierName(int supplier)
{
    return ToQString(Suppliers()[static_cast<std::size_t>(supplier)].displayName);
}

int Language(const ChartRequest& request)
{
    return request.language >= 1 && request.language <= 5 ? request.language : 2;
}

QString DateText(const QDate& date, const char* localeName)
{
    const QLocale locale(QString::fromLatin1(localeName));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

// The lines of `text` in a cell `width` wide: a line breaks after "-", "/"
// or "." or at a blank where it can, else between two letters; nothing is
// ever cut off.
QStringList WrapText(const QFontMetricsF& metrics, const QString& text, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return { text };
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        if (metrics.horizontalAdvance(rest) <= width) {
            lines << rest;
            break;
        }
        qsizetype fit = 1;
        while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= width)
            ++fit;
        qsizetype cut = fit;
        if (rest[fit] != QLatin1Char(' ')) {
            for (qsizetype i = fit; i > 1; --i) {
                const QChar c = rest[i - 1];
                if (c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char(' ')) {
                    cut = i;
                    break;
                }
            }
        }
        lines << rest.left(cut).trimmed();
        rest = rest.mid(cut);
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
    }
    return lines;
}

// How many lines the Windows-1252 `text` takes in a cell `width` wide.
int LineCount(const QFontMetricsF& metrics, const std::string& text, double width)
{
    const QString q = ToQString(text);
    return metrics.horizontalAdvance(q) <= width ? 1 : static_cast<int>(WrapText(metrics, q, width).size());
}

// The texts of the rows, kept in one buffer: a row costs its letters and
// four bytes a field.
class RowTexts {
public:
    explicit RowTexts(int fields)
        : fields_(static_cast<std::size_t>(fields))
    {
        ends_.reserve(1024);
    }
    void add(std::string_view text)
    {
        bytes_.append(text);
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    std::size_t rows() const { return ends_.size() / fields_; }
    std::string_view at(std::size_t row, int field) const
    {
        const std::size_t i = row * fields_ + static_cast<std::size_t>(field);
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    QString text(std::size_t row, int field) const { return ToQString(std::string(at(row, field))); }

private:
    std::size_t fields_;
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

// The row order of a chart: the rows sorted by their keys (ties keep the
// order they were read in).
std::vector<std::uint32_t> SortedOrder(const RowTexts& keys)
{
    std::vector<std::uint32_t> order(keys.rows());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(
        order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys.at(a, 0) < keys.at(b, 0); });
    return order;
}

// Reports the rows read now and then; false when cancelled.
class ReadingReport {
public:
    ReadingReport(const ChartReading& reading, std::int64_t total)
        : reading_(reading)
        , total_(total)
    {
    }
    bool row()
    {
        ++done_;
        if (!reading_ || done_ % 256 != 0)
            return true;
        return reading_(done_, std::max(done_, total_));
    }
    bool finish() { return !reading_ || reading_(done_, done_); }

private:
    const ChartReading& reading_;
    std::int64_t total_;
    std::int64_t done_ = 0;
};

// The parts every chart shares: fonts and metrics, the page header with its
// range, the footer, the demo mark, the page count, the pages painted and
// the progress.
class PageFrame {
public:
    PageFrame(QPagedPaintDevice& device, const ChartRequest& request, bool demo, const QString& title)
        : device_(device)
        , request_(request)
        , texts_(ChartTextsFor(Language(request)))
        , demo_(demo)
        , title_(title)
        , reference_(1, 1, QImage::Format_Mono)
    {
        // Font metrics at the layout's resolution, whatever the device's.
        const int dotsPerMetre = static_cast<int>(std::lround(LayoutDpi / 0.0254));
        reference_.setDotsPerMeterX(dotsPerMetre);
        reference_.setDotsPerMeterY(dotsPerMetre);
        const QRectF paper = device.pageLayout().paintRect(QPageLayout::Point);
        pageWidth_ = paper.width() * LayoutDpi / 72;
        pageHeight_ = paper.height() * LayoutDpi / 72;

        const QString family = ChartFontFamily();
        const double size = std::clamp(request.fontSize, MinFontSize, MaxFontSize);
        titleFont_ = QFont(family);
        titleFont_.setPointSizeF(size * 1.5);
        titleFont_.setBold(true);
        info_ = QFont(family);
        info_.setPointSizeF(size);
        body_ = info_;
        bold_ = info_;
        bold_.setBold(true);
        for (QFont* font : { &titleFont_, &info_, &body_, &bold_ }) {
            // Without shaping there are no ligatures: "ff" stays two letters a search finds.
            font->setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
            font->setHintingPreference(QFont::PreferNoHinting);
        }
        titleMetrics_ = QFontMetricsF(titleFont_, &reference_);
        bodyMetrics_ = QFontMetricsF(body_, &reference_); // info_ is body_ in another role
        boldMetrics_ = QFontMetricsF(bold_, &reference_);
        date_ = DateText(request.date, texts_.language);
        footer_ = QStringLiteral("Quintar II");
        if (!request.version.isEmpty())
            footer_ += QLatin1Char(' ') + request.version;
        if (request.catalogueDate.isValid())
            footer_ = ToQString(texts_.catalogueOf) + QLatin1Char(' ')
                + DateText(request.catalogueDate, texts_.language) + QStringLiteral(" \u00B7 ") + footer_;
    }

    double mm(double millimetres) const { return millimetres * LayoutDpi / 25.4; }
    double width() const { return pageWidth_; }
    // Where the rows end: above the footer.
    double bottom() const { return pageHeight_ - lineHeight(info_); }
    const ChartTexts& texts() const { return texts_; }
    int language() const { return Language(request_); }
    const QFont& body() const { return body_; }
    const QFont& bold() const { return bold_; }
    const QFontMetricsF& metrics(const QFont& font) const
    {
        return &font == &bold_ ? boldMetrics_ : &font == &titleFont_ ? titleMetrics_ : bodyMetrics_;
    }
    // The height of one line of `font` with a little air.
    double lineHeight(const QFont& font) const { return metrics(font).height() + mm(RowPadding); }
    // The height of `lines` lines of `font` with a little air.
    double linesHeight(const QFont& font, int lines) const
    {
        return lineHeight(font) + (lines - 1) * metrics(font).lineSpacing();
    }
    // The baseline of the first line of `font`'s text in a band from `top`
    // holding one line.
    double baseline(const QFont& font, double top, double height) const
    {
        const QFontMetricsF& m = metrics(font);
        return top + (height + m.ascent() - m.descent()) / 2;
    }
    double headerHeight() const { return lineHeight(titleFont_) + lineHeight(info_) + mm(3); }

    // Starts the next page: counts it, and while painting reports the page
    // before it and, for a page of the range, begins a new sheet and draws
    // the frame with `range` in the header. False when cancelled or past the
    // range.
    bool nextPage(const QString& range = {})
    {
        if (painter_) {
            if (pagesStarted_ > 0 && !report(pagesStarted_))
                return false;
            const int page = pagesStarted_ + 1;
            if (page > lastPage_) {
                pastRange_ = true;
                return false;
            }
            drawRowRules();
            paintingPage_ = request_.pages.isEmpty() || request_.pages.contains(page);
            if (paintingPage_) {
                if (pagesPainted_ > 0)
                    device_.newPage();
                ++pagesPainted_;
                drawFrame(page, range);
            }
        }
        ++pagesStarted_;
        return true;
    }
    int pagesStarted() const { return pagesStarted_; }
    int pagesPainted() const { return pagesPainted_; }
    bool pastRange() const { return pastRange_; }

    // Switches from counting to painting: pages are counted again from 0.
    void startPainting(QPainter& painter, int pages, const ChartProgress& progress)
    {
        painter_ = &painter;
        pageCount_ = pages;
        pagesStarted_ = 0;
        progress_ = progress;
        lastPage_ = request_.pages.isEmpty() ? pages : std::min(request_.pages.lastPage(), pages);
        // Device dots per layout dot; fonts are given in points, which the
        // device turns into its own dots, so they are made smaller by as much.
        scale_ = device_.logicalDpiY() / LayoutDpi;
        for (auto [font, painted] : { std::pair { &titleFont_, &paintTitle_ }, std::pair { &info_, &paintInfo_ },
                 std::pair { &body_, &paintBody_ }, std::pair { &bold_, &paintBold_ } }) {
            *painted = *font;
            painted->setPointSizeF(font->pointSizeF() / scale_);
        }
    }
    // The painter while a page of the range is painted, else null.
    QPainter* painter() const { return painter_ && paintingPage_ ? painter_ : nullptr; }
    void setFont(QPainter& p, const QFont& font)
    {
        if (fontSet_ == &font)
            return;
        fontSet_ = &font;
        p.setFont(&font == &bold_      ? paintBold_
                : &font == &titleFont_ ? paintTitle_
                : &font == &info_      ? paintInfo_
                                       : paintBody_);
    }
    bool report(int done) { return !progress_ || progress_(done, pageCount_); }

    // A light rule under a row, from `left` over `width`, drawn with the
    // page's others when the page is done.
    void addRowRule(double left, double y, double width)
    {
        if (painter())
            rules_.emplace_back(QPointF(left, y), QPointF(left + width, y));
    }
    void drawRowRules()
    {
        if (!painter_ || rules_.empty())
            return;
        painter_->setPen(QPen(QColor(170, 170, 170), mm(0.1)));
        painter_->drawLines(rules_.data(), static_cast<int>(rules_.size()));
        painter_->setPen(Qt::black);
        rules_.clear();
    }

private:
    void drawFrame(int page, const QString& range)
    {
        QPainter& p = *painter_;
        p.setWorldTransform(QTransform::fromScale(scale_, scale_));
        fontSet_ = nullptr;
        if (demo_)
            drawWatermark();
        p.setPen(Qt::black);
        const double titleLine = lineHeight(titleFont_);
        const double infoLine = lineHeight(info_);
        setFont(p, titleFont_);
        p.drawText(QPointF(0, baseline(titleFont_, 0, titleLine)), title_);
        if (demo_) {
            p.setPen(QColor(200, 0, 0));
            const QString mark = QStringLiteral("DEMO");
            p.drawText(
                QPointF(width() - metrics(titleFont_).horizontalAdvance(mark), baseline(titleFont_, 0, titleLine)),
                mark);
            p.setPen(Qt::black);
        }
        setFont(p, info_);
        const QFontMetricsF& info = metrics(info_);
        const double infoBase = baseline(info_, titleLine, infoLine);
        p.drawText(QPointF(0, infoBase), date_);
        if (!range.isEmpty())
            p.drawText(QPointF((width() - info.horizontalAdvance(range)) / 2, infoBase), range);
        const QString pageText = ToQString(texts_.page) + QStringLiteral(" %1 / %2").arg(page).arg(pageCount_);
        p.drawText(QPointF(width() - info.horizontalAdvance(pageText), infoBase), pageText);
        p.drawText(QPointF(width() - info.horizontalAdvance(footer_), baseline(info_, bottom(), infoLine)), footer_);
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
        QFont big(titleFont_.family());
        big.setBold(true);
        big.setPixelSize(static_cast<int>(mm(45))); // a path takes the size in layout dots
        QPainterPath path;
        path.addText(0, 0, big, QStringLiteral("DEMO"));
        const QRectF box = path.boundingRect();
        p.save();
        p.translate(width() / 2, pageHeight_ / 2);
        p.rotate(-35);
        p.translate(-box.center());
        p.fillPath(path, QColor(0, 0, 0, 18));
        p.restore();
    }

    QPagedPaintDevice& device_;
    const ChartRequest& request_;
    const ChartTexts& texts_;
    bool demo_;
    QString title_;
    QImage reference_;
    double pageWidth_ = 0, pageHeight_ = 0;
    QFont titleFont_, info_, body_, bold_;
    QFontMetricsF titleMetrics_ { QFont() }, bodyMetrics_ { QFont() }, boldMetrics_ { QFont() };
    QFont paintTitle_, paintInfo_, paintBody_, paintBold_;
    const QFont* fontSet_ = nullptr; // the font the painter has now
    std::vector<QLineF> rules_; // the light rules of the page, drawn at its end
    double scale_ = 1;
    QString date_, footer_;
    QPainter* painter_ = nullptr;
    int pageCount_ = 0;
    int pagesStarted_ = 0;
    int pagesPainted_ = 0;
    int lastPage_ = 0;
    bool paintingPage_ = false;
    bool pastRange_ = false;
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

// Draws the lines of a wrapped text from the baseline `base` down.
void DrawLines(QPainter& p, const PageFrame& frame, const QStringList& lines, double left, double base)
{
    if (lines.size() == 1) {
        p.drawText(QPointF(left, base), lines.front());
        return;
    }
    const double spacing = frame.metrics(frame.body()).lineSpacing();
    for (const QString& line : lines) {
        p.drawText(QPointF(left, base), line);
        base += spacing;
    }
}

// The first and last row of each page, for the header's range.
struct PageRows {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;
    void start(std::uint32_t row) { pages.emplace_back(row, row); }
    void row(std::uint32_t row) { pages.back().second = row; }
};

// Columns of rows, newspaper style: down the first column, then the next.
// A row is the from number and one number per target.
class KeyBlankChart {
public:
    KeyBlankChart(PageFrame& frame, const ChartStores& stores, const ChartRequest& request)
        : frame_(frame)
        , request_(request)
        , stores_(stores)
        , texts_(2 + static_cast<int>(request.to.size()))
        , thumbnails_(request.profiles ? stores.pictures : nullptr)
    {
        // Every cell as wide as a usual number or its heading, whatever the
        // longest number: a longer one wraps within its own cell.
        const QFontMetricsF& body = frame_.metrics(frame_.body());
        const QFontMetricsF& bold = frame_.metrics(frame_.bold());
        const double digits = body.horizontalAdvance(QString(NumberCellDigits, QLatin1Char('0')));
        cellSuppliers_.push_back(request.from);
        cellSuppliers_.insert(cellSuppliers_.end(), request.to.begin(), request.to.end());
        for (int supplier : cellSuppliers_)
            cellWidths_.push_back(std::max(digits, bold.horizontalAdvance(SupplierName(supplier))));
        thumbWidth_ = request_.profiles ? frame_.mm(ThumbnailWidth + 1) : 0;
        const double gap = frame_.mm(CellGap), columnGap = frame_.mm(ColumnGap);
        const double cells = std::accumulate(cellWidths_.begin(), cellWidths_.end(), 0.0);
        const double rowWidth = thumbWidth_ + cells + gap * static_cast<double>(cellWidths_.size() - 1);
        columns_ = std::max(1, static_cast<int>((frame_.width() + columnGap) / (rowWidth + columnGap)));
        columnWidth_ = (frame_.width() - (columns_ - 1) * columnGap) / columns_;
        // The column's room beyond the cells goes to the cells alike (or is
        // taken from them alike when one column is too narrow for them).
        const double spare = (columnWidth_ - rowWidth) / static_cast<double>(cellWidths_.size());
        for (double& w : cellWidths_)
            w = std::max(w + spare, frame_.mm(2));

        rowHeight_ = frame_.lineHeight(frame_.body());
        thumbRowHeight_ = request_.profiles ? frame_.mm(ThumbnailHeight + RowPadding) : 0;
        headHeight_ = frame_.lineHeight(frame_.bold()) + frame_.mm(1);
        top_ = frame_.headerHeight();
    }

    // Reads the rows, puts them in order and lays the pages out. False when cancelled.
    bool read(const ChartReading& reading)
    {
        KeyBlankRows rows(*stores_.keyBlanks, request_.from, request_.to, request_.onlyMatched);
        ReadingReport report(reading, rows.Total());
        RowTexts keys(1);
        const bool numberOrder = request_.order == ChartOrder::Numbers;
        const QFontMetricsF& body = frame_.metrics(frame_.body());
        KeyBlankPair pair;
        rows.Rewind();
        while (rows.Next(pair)) {
            texts_.add(pair.from);
            int lines = LineCount(body, pair.from, cellWidths_[0]);
            for (std::size_t t = 0; t < pair.to.size(); ++t) {
                texts_.add(pair.to[t]);
                lines = std::max(lines, LineCount(body, pair.to[t], cellWidths_[t + 1]));
            }
            texts_.add(request_.profiles ? pair.errebi : std::string());
            lines_.push_back(static_cast<std::uint8_t>(std::min(lines, 255)));
            if (numberOrder)
                keys.add(NaturalSortKey(pair.from));
            if (!report.row())
                return false;
        }
        if (numberOrder)
            order_ = SortedOrder(keys);
        return report.finish();
    }

private:
    std::uint32_t rowAt(std::size_t i) const { return order_.empty() ? static_cast<std::uint32_t>(i) : order_[i]; }

    double heightOf(std::uint32_t row) const
    {
        return std::max(frame_.linesHeight(frame_.body(), lines_[row]), thumbRowHeight_);
    }

    QString rangeOf(int page) const
    {
        if (page >= static_cast<int>(pageRows_.pages.size()))
            return {};
        const auto [first, last] = pageRows_.pages[static_cast<std::size_t>(page)];
        return texts_.text(first, 0) + QStringLiteral(" \u2026 ") + texts_.text(last, 0);
    }

public:
    // Lays the pages out (the first walk) or paints them (the second, once
    // the frame paints); both walk the same steps. False when cancelled.
    // NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
    bool walk()
    {
        const bool counting = !frame_.painter() && frame_.pagesStarted() == 0 && pageRows_.pages.empty();
        const double bottom = frame_.bottom();
        int column = columns_;
        double y = bottom;
        int inColumn = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const std::uint32_t row = rowAt(i);
            const double height = heightOf(row);
            if (inColumn > 0 && y + height > bottom) {
                ++column;
                y = bottom;
            }
            if (y >= bottom) {
                if (column >= columns_) {
                    if (counting)
                        pageRows_.start(row);
                    if (!frame_.nextPage(rangeOf(frame_.pagesStarted())))
                        return false;
                    column = 0;
                }
                y = top_ + headHeight_;
                inColumn = 0;
                if (QPainter* p = frame_.painter())
                    drawColumnHead(*p, left(column));
            }
            if (counting)
                pageRows_.row(row);
            if (QPainter* p = frame_.painter())
                drawRow(*p, row, left(column), y, height);
            y += height;
            ++inColumn;
            if (inColumn % RuleEvery == 0)
                frame_.addRowRule(left(column), y, columnWidth_);
        }
        return true;
    }

private:
    double left(int column) const { return column * (columnWidth_ + frame_.mm(ColumnGap)); }

    double cellLeft(double left, std::size_t cell) const
    {
        double x = left + thumbWidth_;
        for (std::size_t c = 0; c < cell; ++c)
            x += cellWidths_[c] + frame_.mm(CellGap);
        return x;
    }

    void drawRow(QPainter& p, std::uint32_t row, double left, double top, double height)
    {
        if (request_.profiles)
            DrawThumbnail(p, frame_,
                thumbnails_.ForBlank(std::string(texts_.at(row, static_cast<int>(cellWidths_.size())))),
                QPointF(left, top + (height - frame_.mm(ThumbnailHeight)) / 2));
        frame_.setFont(p, frame_.body());
        const double firstLine
            = lines_[row] > 1 || !request_.profiles ? top : top + (height - frame_.lineHeight(frame_.body())) / 2;
        const double base = frame_.baseline(frame_.body(), firstLine, frame_.lineHeight(frame_.body()));
        const QFontMetricsF& body = frame_.metrics(frame_.body());
        for (std::size_t cell = 0; cell < cellWidths_.size(); ++cell) {
            const QString text = texts_.text(row, static_cast<int>(cell));
            DrawLines(p, frame_, lines_[row] > 1 ? WrapText(body, text, cellWidths_[cell]) : QStringList { text },
                cellLeft(left, cell), base);
        }
    }

    void drawColumnHead(QPainter& p, double left)
    {
        frame_.setFont(p, frame_.bold());
        const double base = frame_.baseline(frame_.bold(), top_, headHeight_ - frame_.mm(1));
        for (std::size_t cell = 0; cell < cellSuppliers_.size(); ++cell)
            p.drawText(QPointF(cellLeft(left, cell), base), SupplierName(cellSuppliers_[cell]));
        const double rule = top_ + headHeight_ - frame_.mm(0.8);
        p.setPen(QPen(Qt::black, frame_.mm(0.15)));
        p.drawLine(QPointF(left, rule), QPointF(left + columnWidth_, rule));
        p.setPen(Qt::black);
    }

    PageFrame& frame_;
    const ChartRequest& request_;
    const ChartStores& stores_;
    RowTexts texts_; // from, each target, the Errebi number (with profiles)
    std::vector<std::uint8_t> lines_;
    std::vector<std::uint32_t> order_; // empty: the order read
    PageRows pageRows_;
    ProfileThumbnails thumbnails_;
    std::vector<int> cellSuppliers_;
    std::vector<double> cellWidths_;
    double thumbWidth_ = 0, rowHeight_ = 0, thumbRowHeight_ = 0, headHeight_ = 0, top_ = 0, columnWidth_ = 0;
    int columns_ = 1;
};

// One table per vehicle kind (the kinds the window knows, then every other
// kind), each starting on a new page: a band per make, then a line per
// vehicle with its type, years and the blank of each lock.
class VehicleChart {
    // The fields kept of a row.
    enum Field {
        Make,
        Type,
        YearFrom,
        YearTo,
        Kind,
        Blank0,
        Errebi0 = Blank0 + LockCount,
        FieldCount = Errebi0 + LockCount
    };

public:
    VehicleChart(PageFrame& frame, const ChartStores& stores, const ChartRequest& request)
        : frame_(frame)
        , request_(request)
        , stores_(stores)
        , texts_(FieldCount)
        , thumbnails_(request.profiles ? stores.pictures : nullptr)
    {
        rowHeight_ = frame_.lineHeight(frame_.body());
        thumbRowHeight_ = request_.profiles ? frame_.mm(ThumbnailHeight + RowPadding) : 0;
        makeHeight_ = frame_.lineHeight(frame_.bold());
        sectionHeight_ = frame_.lineHeight(frame_.bold()) * 2 + frame_.mm(2);
        top_ = frame_.headerHeight();

        const QFontMetricsF& body = frame_.metrics(frame_.body());
        yearsWidth_ = std::max(body.horizontalAdvance(QStringLiteral("00\u201300")),
                          frame_.metrics(frame_.bold()).horizontalAdvance(ToQString(frame_.texts().years)))
            + frame_.mm(CellGap);
        // The type takes a fifth of the line, the five locks share the rest.
        typeWidth_ = frame_.width() * 0.2;
        lockWidth_ = (frame_.width() - typeWidth_ - yearsWidth_) / LockCount;
    }

    bool read(const ChartReading& reading)
    {
        VehicleRows rows(*stores_.vehicles, *stores_.keyBlanks, request_.to.front());
        ReadingReport report(reading, rows.Total());
        RowTexts keys(1);
        const bool numberOrder = request_.order == ChartOrder::Numbers;
        const QFontMetricsF& body = frame_.metrics(frame_.body());
        std::string key;
        VehicleChartRow row;
        rows.Rewind();
        while (rows.Next(row)) {
            for (const std::string* text : { &row.make, &row.type, &row.yearFrom, &row.yearTo, &row.kind })
                texts_.add(*text);
            int lines = LineCount(body, row.type, typeTextWidth());
            for (const std::string& blank : row.blanks) {
                texts_.add(blank);
                lines = std::max(lines, LineCount(body, blank, blankTextWidth()));
            }
            for (const std::string& errebi : row.errebi)
                texts_.add(request_.profiles ? errebi : std::string());
            lines_.push_back(static_cast<std::uint8_t>(std::min(lines, 255)));
            // Sections in their order, other kinds by kind; then make and type.
            const int section = SectionOfKind(row.kind);
            key.assign(1, static_cast<char>('1' + section));
            if (section == OtherKindsSection)
                AppendNaturalSortKey(key, row.kind);
            key += '\x01';
            if (numberOrder) {
                AppendNaturalSortKey(key, row.make);
                key += '\x01';
                AppendNaturalSortKey(key, row.type);
            }
            keys.add(key);
            if (!report.row())
                return false;
        }
        order_ = SortedOrder(keys);
        return report.finish();
    }

private:
    double typeTextWidth() const { return typeWidth_ - frame_.mm(2 + CellGap); }
    double blankTextWidth() const
    {
        return lockWidth_ - frame_.mm(1) - (request_.profiles ? frame_.mm(ThumbnailWidth + 1) : 0);
    }

    QString makeOf(std::uint32_t row) const
    {
        QString make = texts_.text(row, Make);
        if (SectionOfKind(std::string(texts_.at(row, Kind))) == OtherKindsSection && !texts_.at(row, Kind).empty())
            make += QStringLiteral(" (") + texts_.text(row, Kind) + QLatin1Char(')');
        return make;
    }

    QString rangeOf(int page) const
    {
        if (page >= static_cast<int>(pageRows_.pages.size()))
            return {};
        const auto [first, last] = pageRows_.pages[static_cast<std::size_t>(page)];
        const auto name
            = [&](std::uint32_t row) { return texts_.text(row, Make) + QLatin1Char(' ') + texts_.text(row, Type); };
        return name(first) + QStringLiteral(" \u2026 ") + name(last);
    }

public:
    // Lays the pages out (the first walk) or paints them (the second, once
    // the frame paints); both walk the same steps. False when cancelled.
    bool walk()
    {
        const bool counting = !frame_.painter() && frame_.pagesStarted() == 0 && pageRows_.pages.empty();
        int section = -1;
        QString make;
        double y = 0;
        int inMake = 0;
        for (const std::uint32_t row : order_) {
            const int rowSection = SectionOfKind(std::string(texts_.at(row, Kind)));
            const QString rowMake = makeOf(row);
            const bool newSection = rowSection != section;
            const bool newMake = newSection || rowMake != make;
            const double height = std::max(frame_.linesHeight(frame_.body(), lines_[row]), thumbRowHeight_);
            const double needed = height + (newMake ? makeHeight_ : 0);
            if (newSection || y + needed > frame_.bottom()) {
                if (counting)
                    pageRows_.start(row);
                if (!frame_.nextPage(rangeOf(frame_.pagesStarted())))
                    return false;
                y = top_;
                drawSectionHead(rowSection, y);
                y += sectionHeight_;
                if (!newMake) { // the make goes on from the page before
                    drawMake(rowMake, true, y);
                    y += makeHeight_;
                }
                section = rowSection;
            }
            if (newMake) {
                drawMake(rowMake, false, y);
                y += makeHeight_;
                inMake = 0;
            }
            if (counting)
                pageRows_.row(row);
            drawVehicle(row, y, height);
            y += height;
            make = rowMake;
            if (++inMake % RuleEvery == 0)
                frame_.addRowRule(0, y, frame_.width());
        }
        return true;
    }

private:
    void drawSectionHead(int section, double top)
    {
        QPainter* p = frame_.painter();
        if (!p)
            return;
        const double line = frame_.lineHeight(frame_.bold());
        frame_.setFont(*p, frame_.bold());
        p->drawText(QPointF(0, frame_.baseline(frame_.bold(), top, line)),
            ToQString(frame_.texts().sections[static_cast<std::size_t>(section)]));
        const double base = frame_.baseline(frame_.bold(), top + line, line);
        p->drawText(QPointF(0, base), ToQString(frame_.texts().type));
        p->drawText(QPointF(typeWidth_, base), ToQString(frame_.texts().years));
        // Other kinds have no locks of their own in the window: a car's names.
        const char* kind = section < OtherKindsSection ? VehicleKinds[static_cast<std::size_t>(section)] : "AUTO";
        const QFontMetricsF& bold = frame_.metrics(frame_.bold());
        for (int lock = 0; lock < LockCount; ++lock) {
            const QString name
                = ToQString(vehicle::LockLabelText(frame_.language(), lock + 1, kind).value_or(std::string()));
            // A heading too long for its column is made smaller, never cut.
            const double room = lockWidth_ - frame_.mm(1);
            const double wide = bold.horizontalAdvance(name);
            if (wide > room) {
                p->save();
                p->translate(lockLeft(lock), base);
                p->scale(room / wide, 1);
                p->drawText(QPointF(0, 0), name);
                p->restore();
            } else {
                p->drawText(QPointF(lockLeft(lock), base), name);
            }
        }
        const double rule = top + 2 * line + frame_.mm(0.5);
        p->setPen(QPen(Qt::black, frame_.mm(0.15)));
        p->drawLine(QPointF(0, rule), QPointF(frame_.width(), rule));
        p->setPen(Qt::black);
    }

    void drawMake(const QString& make, bool continued, double top)
    {
        QPainter* p = frame_.painter();
        if (!p)
            return;
        p->fillRect(
            QRectF(0, top + frame_.mm(0.3), frame_.width(), makeHeight_ - frame_.mm(0.6)), QColor(225, 225, 225));
        QString text = make;
        if (continued)
            text += QLatin1Char(' ') + ToQString(frame_.texts().continued);
        frame_.setFont(*p, frame_.bold());
        p->drawText(QPointF(frame_.mm(1), frame_.baseline(frame_.bold(), top, makeHeight_)), text);
    }

    void drawVehicle(std::uint32_t row, double top, double height)
    {
        QPainter* p = frame_.painter();
        if (!p)
            return;
        frame_.setFont(*p, frame_.body());
        const bool wrapped = lines_[row] > 1;
        const double base = frame_.baseline(frame_.body(), top, wrapped ? rowHeight_ : height);
        const QFontMetricsF& body = frame_.metrics(frame_.body());
        const auto lines = [&](const QString& text, double width) {
            return wrapped ? WrapText(body, text, width) : QStringList { text };
        };
        DrawLines(*p, frame_, lines(texts_.text(row, Type), typeTextWidth()), frame_.mm(2), base);
        p->drawText(QPointF(typeWidth_, base),
            texts_.text(row, YearFrom) + QStringLiteral("\u2013") + texts_.text(row, YearTo));
        for (int lock = 0; lock < LockCount; ++lock) {
            double left = lockLeft(lock);
            const std::string_view blank = texts_.at(row, Blank0 + lock);
            if (request_.profiles && !blank.empty()) {
                DrawThumbnail(*p, frame_, thumbnails_.ForBlank(std::string(texts_.at(row, Errebi0 + lock))),
                    QPointF(left, top + (height - frame_.mm(ThumbnailHeight)) / 2));
            }
            if (request_.profiles)
                left += frame_.mm(ThumbnailWidth + 1);
            DrawLines(*p, frame_, lines(ToQString(std::string(blank)), blankTextWidth()), left, base);
        }
    }

    double lockLeft(int lock) const { return typeWidth_ + yearsWidth_ + lock * lockWidth_; }

    PageFrame& frame_;
    const ChartRequest& request_;
    const ChartStores& stores_;
    RowTexts texts_;
    std::vector<std::uint8_t> lines_;
    std::vector<std::uint32_t> order_;
    PageRows pageRows_;
    ProfileThumbnails thumbnails_;
    double rowHeight_ = 0, thumbRowHeight_ = 0, makeHeight_ = 0, sectionHeight_ = 0, top_ = 0;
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
    const ChartAbandon& abandon, const ChartReading& reading)
{
    ChartResult result;
    if (!chart.read(reading)) {
        result.cancelled = true;
        return result;
    }
    chart.walk();
    result.pages = frame.pagesStarted();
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
        const bool walked = chart.walk() || frame.pastRange();
        frame.drawRowRules();
        result.cancelled = !walked || !frame.report(frame.pagesStarted());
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

QString TargetNames(const ChartRequest& request, std::size_t count)
{
    QStringList names;
    for (std::size_t t = 0; t < std::min(count, request.to.size()); ++t)
        names << SupplierName(request.to[t]);
    return names.join(QStringLiteral(", "));
}

} // namespace

QString ChartDocumentTitle(const ChartRequest& request)
{
    if (request.kind == ChartKind::Vehicles)
        return ToQString(ChartTextsFor(Language(request)).vehicles) + QStringLiteral(" \u2192 ")
            + TargetNames(request, 1);
    return SupplierName(request.from) + QStringLiteral(" \u2192 ") + TargetNames(request, request.to.size());
}

ChartResult PaintChart(QPagedPaintDevice& device, const ChartStores& stores, const ChartRequest& request,
    const ChartProgress& progress, const ChartAbandon& abandon, const ChartReading& reading)
{
    const ChartTexts& texts = ChartTextsFor(Language(request));
    const bool demo = IsDemo(stores, request);
    if (request.kind == ChartKind::KeyBlanks) {
        PageFrame frame(
            device, request, demo, ToQString(texts.keyBlankTitle) + QStringLiteral(": ") + ChartDocumentTitle(request));
        KeyBlankChart chart(frame, stores, request);
        return Run(device, frame, chart, progress, abandon, reading);
    }
    PageFrame frame(
        device, request, demo, ToQString(texts.vehicleTitle) + QStringLiteral(": ") + TargetNames(request, 1));
    VehicleChart chart(frame, stores, request);
    return Run(device, frame, chart, progress, abandon, reading);
}

bool ChartHasRows(const ChartStores& stores, const ChartRequest& request)
{
    if (request.kind == ChartKind::KeyBlanks) {
        KeyBlankRows rows(*stores.keyBlanks, request.from, request.to, request.onlyMatched);
        KeyBlankPair pair;
        rows.Rewind();
        return rows.Next(pair);
    }
    VehicleRows rows(*stores.vehicles, *stores.keyBlanks, request.to.front());
    VehicleChartRow row;
    rows.Rewind();
    return rows.Next(row);
}

QPageLayout ChartPageLayout(bool landscape, PaperSize paper)
{
    const QPageSize size(paper == PaperSize::A3 ? QPageSize::A3
            : paper == PaperSize::Letter        ? QPageSize::Letter
                                                : QPageSize::A4);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(PageMargin, PageMargin, PageMargin, PageMargin), QPageLayout::Millimeter);
}

QDate CatalogueDate(const ChartStores& stores, const ChartRequest& request)
{
    QDateTime latest;
    const auto consider = [&](store::Database* db) {
        if (!db)
            return;
        for (const std::string& path : store::StoreDataFiles(db->Path())) {
            const QFileInfo file(QString::fromLocal8Bit(path.c_str()));
            if (file.isFile() && (!latest.isValid() || file.lastModified() > latest))
                latest = file.lastModified();
        }
    };
    consider(stores.keyBlanks);
    if (request.kind == ChartKind::Vehicles)
        consider(stores.vehicles);
    return latest.isValid() ? latest.date() : QDate();
}

} // namespace quintar::chart
