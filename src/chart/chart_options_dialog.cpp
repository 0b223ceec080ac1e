/*
 * Builds the chart options dialog from a ChartRequest and reads the chosen options back into a
 * copy of it. The target list has one row per supplier, with the row index equal to the supplier
 * index. checkOrder_ mirrors the checked rows in the order they were checked. Both clicks and
 * checkTarget reach targetChanged through itemChanged, which keeps checkOrder_ within maxTargets_
 * and enables OK only while it holds a target. request(), paper(), landscape() and targets() read
 * the controls' current state.
 */
#include "chart/chart_options_dialog.h"

#include "chart/chart_texts.h"
#include "platform/dialog_service.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quintar::chart {

ChartOptionsDialog::ChartOptionsDialog(QWidget* parent, const ChartRequest& request, PaperSize paper, bool landscape)
    : QDialog(parent)
    , request_(request)
    , maxTargets_(request.kind == ChartKind::KeyBlanks ? MaxTargets : 1)
{
    const ChartTexts& texts = ChartTextsFor(request.language);
    setWindowTitle(ToQString(texts.optionsTitle));
    setObjectName(QStringLiteral("chartOptions"));

    paperBox_ = new QComboBox(this);
    paperBox_->setObjectName(QStringLiteral("paperBox"));
    paperBox_->addItem(QStringLiteral("A4"), static_cast<int>(PaperSize::A4));
    paperBox_->addItem(QStringLiteral("A3"), static_cast<int>(PaperSize::A3));
    paperBox_->addItem(QStringLiteral("Letter"), static_cast<int>(PaperSize::Letter));
    paperBox_->setCurrentIndex(paperBox_->findData(static_cast<int>(paper)));

    landscapeBox_ = new QCheckBox(ToQString(texts.landscape), this);
    landscapeBox_->setObjectName(QStringLiteral("landscapeBox"));
    landscapeBox_->setChecked(landscape);

    fontSizeBox_ = new QDoubleSpinBox(this);
    fontSizeBox_->setObjectName(QStringLiteral("fontSizeBox"));
    fontSizeBox_->setRange(MinFontSize, MaxFontSize);
    fontSizeBox_->setDecimals(1);
    fontSizeBox_->setSingleStep(0.5);
    fontSizeBox_->setSuffix(QStringLiteral(" pt"));
    // The spin box's range clamps a request font size outside MinFontSize..MaxFontSize.
    fontSizeBox_->setValue(request.fontSize);

    orderBox_ = new QComboBox(this);
    orderBox_->setObjectName(QStringLiteral("orderBox"));
    orderBox_->addItem(ToQString(texts.numberOrder), static_cast<int>(ChartOrder::Numbers));
    orderBox_->addItem(ToQString(texts.storedOrder), static_cast<int>(ChartOrder::Stored));
    orderBox_->setCurrentIndex(orderBox_->findData(static_cast<int>(request.order)));

    targetList_ = new QListWidget(this);
    targetList_->setObjectName(QStringLiteral("targetList"));
    // Rows are added in supplier order, so row s is supplier s; the loop below and targetChanged
    // look items up by that index.
    for (int s = 0; s < SupplierCount; ++s) {
        auto* item = new QListWidgetItem(ToQString(Suppliers()[static_cast<std::size_t>(s)].displayName), targetList_);
        item->setData(Qt::UserRole, s);
        // The from numbering cannot be its own target: its row is hidden and cannot be checked.
        const bool isFrom = request.kind == ChartKind::KeyBlanks && s == request.from;
        item->setFlags(isFrom ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setHidden(isFrom);
        item->setCheckState(Qt::Unchecked);
    }
    // Checks the request's targets in their order, skipping out-of-range indices, the from row and
    // any beyond maxTargets_; on a vehicle chart with to = {5, 2}, for example, only 5 is checked
    // if both are valid suppliers.
    for (int s : request.to)
        if (static_cast<int>(checkOrder_.size()) < maxTargets_ && s >= 0 && s < SupplierCount
            && (targetList_->item(s)->flags() & Qt::ItemIsUserCheckable)) {
            targetList_->item(s)->setCheckState(Qt::Checked);
            checkOrder_.push_back(s);
        }
    // Connected only after the initial checks, so those checks do not pass through targetChanged.
    connect(targetList_, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { targetChanged(targetList_->row(item)); });

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("buttons"));
    buttons_->button(QDialogButtonBox::Ok)->setText(ToQString(texts.ok));
    buttons_->button(QDialogButtonBox::Cancel)->setText(ToQString(texts.cancel));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(ToQString(texts.paper), paperBox_);
    form->addRow(QString(), landscapeBox_);
    form->addRow(ToQString(texts.fontSize), fontSizeBox_);
    form->addRow(ToQString(texts.order), orderBox_);
    form->addRow(ToQString(maxTargets_ > 1 ? texts.targets : texts.target), targetList_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    // With no usable target in the request, OK starts disabled until one is checked.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!checkOrder_.empty());
}

// Setting the check state emits itemChanged when the state actually changes, so the same limits as
// a click apply.
void ChartOptionsDialog::checkTarget(int supplier, bool checked)
{
    if (supplier >= 0 && supplier < SupplierCount)
        targetList_->item(supplier)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void ChartOptionsDialog::targetChanged(int row)
{
    QListWidgetItem* item = targetList_->item(row);
    const int supplier = item->data(Qt::UserRole).toInt();
    // known is where the supplier already sits in checkOrder_, or end() when it is not there.
    const auto known = std::find(checkOrder_.begin(), checkOrder_.end(), supplier);
    // A newly checked row is replaced, refused or appended, depending on maxTargets_ and how many
    // rows are already checked.
    if (item->checkState() == Qt::Checked && known == checkOrder_.end()) {
        if (maxTargets_ == 1 && !checkOrder_.empty()) {
            // One target: the new one takes the place of the old.
            const int old = checkOrder_.front();
            checkOrder_.clear();
            checkOrder_.push_back(supplier);
            // Blocks itemChanged so that unchecking the old row does not re-enter this method.
            const QSignalBlocker block(targetList_);
            targetList_->item(old)->setCheckState(Qt::Unchecked);
        } else if (static_cast<int>(checkOrder_.size()) >= maxTargets_) {
            const QSignalBlocker block(targetList_);
            item->setCheckState(Qt::Unchecked);
            Dialogs().beep();
        } else {
            checkOrder_.push_back(supplier);
        }
    } else if (item->checkState() != Qt::Checked && known != checkOrder_.end()) {
        checkOrder_.erase(known);
    }
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!checkOrder_.empty());
}

std::vector<int> ChartOptionsDialog::targets() const
{
    return checkOrder_;
}

ChartRequest ChartOptionsDialog::request() const
{
    // Starts from the constructor's request, so every field except fontSize, order and to passes
    // through unchanged.
    ChartRequest request = request_;
    request.fontSize = fontSizeBox_->value();
    request.order = static_cast<ChartOrder>(orderBox_->currentData().toInt());
    // An empty checkOrder_ keeps the original targets instead of clearing them.
    if (!checkOrder_.empty())
        request.to = checkOrder_;
    return request;
}

PaperSize ChartOptionsDialog::paper() const
{
    // The combo box stores the paper as int item data, so the cast reverses the constructor's
    // static_cast.
    return static_cast<PaperSize>(paperBox_->currentData().toInt());
}

bool ChartOptionsDialog::landscape() const
{
    return landscapeBox_->isChecked();
}

} // namespace quintar::chart
