#include "chart/chart_print.h"

#include "chart/chart_file.h"
#include "chart/chart_texts.h"
#include "platform/dialog_service.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QWidget>

#include <memory>

namespace quintar::chart {

namespace {

PreviewPresenter& Presenter()
{
    static PreviewPresenter presenter;
    return presenter;
}

int LanguageOf(const AppState& state)
{
    return state.Language >= 1 && state.Language <= 5 ? state.Language : 2;
}

int SupplierOrDefault(int supplier, int fallback)
{
    return supplier >= 0 && supplier < SupplierCount ? supplier : fallback;
}

// The preview paints its pages into pictures; only a real print goes to a
// printer or a file.
bool PaintsPreview(QPrinter& printer)
{
    return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
}

// A progress dialog for long charts, made when the page count is known.
class ChartProgressDialog {
public:
    ChartProgressDialog(QWidget* parent, const ChartRequest& request) : parent_(parent), texts_(ChartTextsFor(request.language)) {}

    bool operator()(int done, int total)
    {
        if (total <= ProgressDialogAbove)
            return true;
        if (!dialog_) {
            dialog_ = std::make_unique<QProgressDialog>(parent_);
            dialog_->setWindowTitle(QString::fromLatin1(ProgramTitle));
            dialog_->setCancelButtonText(ToQString(texts_.cancel));
            dialog_->setWindowModality(Qt::WindowModal);
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setRange(0, total);
        }
        dialog_->setLabelText(ToQString(texts_.page) + QStringLiteral(" %1 / %2").arg(done).arg(total));
        dialog_->setValue(done); // lets the Cancel button be clicked
        return !dialog_->wasCanceled();
    }

private:
    QWidget* parent_;
    const ChartTexts& texts_;
    std::unique_ptr<QProgressDialog> dialog_;
};

void ReportFailure(const QString& text)
{
    Dialogs().message(FromQString(text), MessageIcon::Stop);
}

} // namespace

ChartRequest KeyBlankChartRequest(const AppState& state)
{
    ChartRequest request;
    request.kind = ChartKind::KeyBlanks;
    request.from = SupplierOrDefault(state.MasterSupplier, 1);
    request.to = SupplierOrDefault(state.TargetSupplier, 4);
    if (request.to == request.from) // as the window's page fill moves it on
        request.to = (request.to + 1) % SupplierCount;
    request.language = LanguageOf(state);
    return request;
}

ChartRequest VehicleChartRequest(const AppState& state)
{
    ChartRequest request;
    request.kind = ChartKind::Vehicles;
    request.to = SupplierOrDefault(state.TargetSupplier, ErrebiSupplier);
    request.language = LanguageOf(state);
    return request;
}

ChartStores StoresOf(AppState& state)
{
    return {state.KeyBlanks.database.get(), state.Vehicles.database.get(), state.Pictures.database.get()};
}

bool PrintChart(QPrinter& printer, const ChartStores& stores, const ChartRequest& request, QWidget* parent)
{
    ChartProgressDialog progress(parent, request);
    const ChartProgress report = [&](int done, int total) { return progress(done, total); };
    const bool preview = PaintsPreview(printer);
    try {
        if (!preview && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            const QString path = printer.outputFileName();
            const WriteResult result = WriteChartPdf(path, printer.pageLayout(), stores, request, report);
            if (result.status == WriteStatus::CannotWrite)
                ReportFailure(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, result.error));
            return result.status == WriteStatus::Written;
        }
        // While the preview's pages are painted anew, the progress dialog lets
        // events through; the preview must not draw its old pages meanwhile.
        const bool holdUpdates = preview && parent && parent->updatesEnabled();
        if (holdUpdates)
            parent->setUpdatesEnabled(false);
        ChartResult result;
        try {
            // A printer drops a cancelled or failed job instead of sending half of it.
            result = PaintChart(printer, stores, request, report, [&] {
                if (!preview)
                    printer.abort();
            });
        } catch (...) {
            if (holdUpdates)
                parent->setUpdatesEnabled(true);
            throw;
        }
        if (holdUpdates)
            parent->setUpdatesEnabled(true);
        return result.pages > 0 && !result.cancelled;
    } catch (const store::StoreError& e) {
        ReportFailure(ToQString(e.what()));
        return false;
    }
}

void ShowChartPreview(QWidget* parent, const ChartStores& stores, const ChartRequest& request)
{
    try {
        if (!ChartHasRows(stores, request)) {
            Dialogs().message(ChartTextsFor(request.language).nothingToPrint, MessageIcon::Information);
            return;
        }
    } catch (const store::StoreError& e) {
        ReportFailure(ToQString(e.what()));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ChartPageLayout(false));
    printer.setDocName(QStringLiteral("Quintar II"));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QString::fromLatin1(ProgramTitle));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { PrintChart(*target, stores, request, &dialog); });
    if (Presenter())
        Presenter()(dialog);
    else
        dialog.exec();
}

void PrintKeyBlankChart(QWidget* window, AppState& state)
{
    ShowChartPreview(window, StoresOf(state), KeyBlankChartRequest(state));
}

void PrintVehicleChart(QWidget* window, AppState& state)
{
    ShowChartPreview(window, StoresOf(state), VehicleChartRequest(state));
}

PreviewPresenter SetPreviewPresenter(PreviewPresenter presenter)
{
    PreviewPresenter old = std::move(Presenter());
    Presenter() = std::move(presenter);
    return old;
}

} // namespace quintar::chart
