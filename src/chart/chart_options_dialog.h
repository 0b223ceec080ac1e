#pragma once

// The print options the catalogue windows ask for before the preview:
// paper, orientation, font size, order and the target numberings (up to
// five on a key-blank chart, one on a vehicle chart), in the window's language.

#include "chart/chart.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QListWidget;

namespace quintar::chart {

class ChartOptionsDialog : public QDialog {
public:
    // Starts from `request` (its targets checked) and `paper`.
    ChartOptionsDialog(
        QWidget* parent, const ChartRequest& request, PaperSize paper = PaperSize::A4, bool landscape = false);

    // The request with the options chosen.
    ChartRequest request() const;
    PaperSize paper() const;
    bool landscape() const;
    QPageLayout pageLayout() const { return ChartPageLayout(landscape(), paper()); }

    // The controls, by object name: paperBox, landscapeBox, fontSizeBox,
    // orderBox, targetList (a checkable row per numbering, by supplier
    // index; the from numbering has none), buttons.
    QComboBox* paperBox() const { return paperBox_; }
    QCheckBox* landscapeBox() const { return landscapeBox_; }
    QDoubleSpinBox* fontSizeBox() const { return fontSizeBox_; }
    QComboBox* orderBox() const { return orderBox_; }
    QListWidget* targetList() const { return targetList_; }
    QDialogButtonBox* buttons() const { return buttons_; }
    // Checks the numbering `supplier` as a target (as a click on its row does).
    void checkTarget(int supplier, bool checked);
    std::vector<int> targets() const;

private:
    void targetChanged(int row);

    ChartRequest request_;
    int maxTargets_;
    std::vector<int> checkOrder_; // the targets in the order they were checked
    QComboBox* paperBox_;
    QCheckBox* landscapeBox_;
    QDoubleSpinBox* fontSizeBox_;
    QComboBox* orderBox_;
    QListWidget* targetList_;
    QDialogButtonBox* buttons_;
};

} // namespace quintar::chart
