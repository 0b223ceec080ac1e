/*
 * Lists the labels of a window whose text LabelTextFits rejects, each with the measurements that
 * show why.
 */
#include "support/label_fit.h"

#include "platform/label_fit.h"

#include <QFontMetrics>
#include <QLabel>

namespace quintar::test {

std::vector<std::string> CutLabels(const QWidget& window)
{
    std::vector<std::string> cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // Skips labels with no text, labels hidden relative to window, and labels LabelTextFits
        // accepts.
        if (label->text().isEmpty() || !label->isVisibleTo(&window) || LabelTextFits(*label))
            continue;
        const QFontMetrics metrics(label->font());
        // Compares the text width in the label's font with its contents rectangle, e.g. "Label1
        // "Text" at 8.000000 pt needs 120 px, has 100x13".
        cut.push_back(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\" at "
            + std::to_string(label->font().pointSizeF()) + " pt needs "
            + std::to_string(metrics.horizontalAdvance(label->text())) + " px, has "
            + std::to_string(label->contentsRect().width()) + "x" + std::to_string(label->contentsRect().height()));
    }
    return cut;
}

} // namespace quintar::test
