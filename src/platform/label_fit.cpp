/*
 * Shrinks label fonts until their text fits. Fits measures plain text against the contents box
 * less the margin. FitLabelText always starts from the point size stored on the label at its first
 * call, so refitting after a text change can also grow the font back.
 */
#include "platform/label_fit.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <climits>

namespace quintar {

namespace {

constexpr const char* PlacedSizeProperty = "quintarPlacedPointSize";
constexpr double SmallestPointSize = 5.0;

bool Fits(const QLabel& label, const QFont& font)
{
    const QString text = label.text();
    // Empty and rich text are not measured and always count as fitting.
    if (text.isEmpty() || label.textFormat() == Qt::RichText)
        return true;
    const QFontMetrics metrics(font);
    const int margin = label.margin();
    const QRect box = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label.wordWrap()) {
        const QRect needed = metrics.boundingRect(QRect(0, 0, box.width(), INT_MAX), Qt::TextWordWrap, text);
        return needed.width() <= box.width() && needed.height() <= box.height();
    }
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) // an italic's overhang counts
        width = std::max({ width, metrics.horizontalAdvance(line), metrics.boundingRect(line).right() + 1 });
    return width <= box.width() && static_cast<int>(lines.size()) * metrics.height() <= box.height();
}

} // namespace

bool LabelTextFits(const QLabel& label)
{
    return Fits(label, label.font());
}

void FitLabelText(QLabel& label)
{
    QVariant placed = label.property(PlacedSizeProperty);
    if (!placed.isValid()) {
        placed = label.font().pointSizeF();
        label.setProperty(PlacedSizeProperty, placed);
    }
    if (placed.toDouble() <= 0)
        return; // a font sized in pixels is left as it is
    QFont font = label.font();
    font.setPointSizeF(placed.toDouble());
    // Shrinking from 9 points takes at most 16 steps; the loop stops at 5.0 even if the text still
    // does not fit.
    while (!Fits(label, font) && font.pointSizeF() - 0.25 >= SmallestPointSize)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    if (font != label.font())
        label.setFont(font);
}

void FitLabelTexts(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>())
        FitLabelText(*label);
}

} // namespace quintar
