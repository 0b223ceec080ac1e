/*
 * Connects the catalogue windows to chart printing. It builds a ChartRequest from the application
 * settings, asks for options through ChartOptionsDialog, and then runs Qt's print preview, whose
 * paint requests call PrintChart. PrintChart either writes a PDF file directly or paints on the
 * printer through PaintChart, feeding a ChartProgressDialog through its progress and reading
 * callbacks. Store errors are caught here and shown through the dialog service. When set, two
 * process-wide presenters take the place of exec() for the preview and options dialogs.
 */
#include "chart/chart_print.h"

#include "chart/chart_file.h"
#include "chart/chart_options_dialog.h"
#include "chart/chart_texts.h"
#include "platform/dialog_service.h"
#include "shell/app_state.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <QCoreApplication>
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
    // One presenter for the whole process; an empty function means the dialog runs with exec().
    static PreviewPresenter presenter;
    return presenter;
}

OptionsPresenter& Options()
{
    static OptionsPresenter presenter;
    return presenter;
}

int LanguageOf(const AppState& state)
{
    const int language = state.Settings.Language();
    // Settings outside 1..5 fall back to language 2.
    return language >= 1 && language <= 5 ? language : 2;
}

int SupplierOrDefault(int supplier, int fallback)
{
    // Settings that hold no valid supplier, such as -1, give the fallback.
    return supplier >= 0 && supplier < SupplierCount ? supplier : fallback;
}

// The preview paints its pages into pictures; only a real print goes to a
// printer or a file.
bool PaintsPreview(QPrinter& printer)
{
    return printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
}

// A progress dialog for long charts: while the rows are read (shown only
// when that takes a while) and while more than a few pages are painted.
class ChartProgressDialog {
public:
    ChartProgressDialog(QWidget* parent, const ChartRequest& request)
        : parent_(parent)
        , texts_(ChartTextsFor(request.language))
    {
    }

    bool reading(std::int64_t done, std::int64_t total)
    {
        // The first reading call creates the dialog with a minimum duration of 1000 ms, so a short
        // read never shows it.
        if (!dialog_) {
            make(1000);
            dialog_->setLabelText(ToQString(texts_.reading));
        }
        // In steps of a thousandth, so the range fits an int.
        dialog_->setRange(0, 1000);
        // For example, 500 of 2000 rows gives 250; a zero or negative total shows 0.
        dialog_->setValue(total > 0 ? static_cast<int>(1000 * done / total) : 0);
        return !dialog_->wasCanceled();
    }

    bool operator()(int done, int total)
    {
        // Charts of ProgressDialogAbove pages or fewer create no dialog, but a dialog left over
        // from reading still reports its Cancel.
        if (total <= ProgressDialogAbove)
            return !dialog_ || !dialog_->wasCanceled();
        if (!dialog_)
            make(0);
        // The first page call after reading swaps the thousandths range for the page count and
        // shows the dialog at once.
        if (dialog_->maximum() != total) {
            dialog_->setMinimumDuration(0);
            dialog_->setRange(0, total);
        }
        dialog_->setLabelText(ToQString(texts_.page) + QStringLiteral(" %1 / %2").arg(done).arg(total));
        dialog_->setValue(done); // lets the Cancel button be clicked
        return !dialog_->wasCanceled();
    }

private:
    void make(int minimumDuration)
    {
        dialog_ = std::make_unique<QProgressDialog>(parent_);
        dialog_->setWindowTitle(QString::fromLatin1(ProgramTitle));
        dialog_->setCancelButtonText(ToQString(texts_.cancel));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(minimumDuration);
        // When the reading reaches its maximum, the dialog is neither hidden nor reset between
        // reading and painting.
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
    }

    QWidget* parent_;
    const ChartTexts& texts_;
    std::unique_ptr<QProgressDialog> dialog_;
};

ChartRequest WithVersion(ChartRequest request, const ChartStores& stores)
{
    // An empty version and an invalid catalogue date are filled in; values already set are kept.
    if (request.version.isEmpty())
        request.version = QCoreApplication::applicationVersion();
    if (!request.catalogueDate.isValid())
        request.catalogueDate = CatalogueDate(stores, request);
    return request;
}

void ReportFailure(const QString& text)
{
    Dialogs().message(FromQString(text), MessageIcon::Stop);
}

} // namespace

ChartRequest KeyBlankChartRequest(const AppState& state)
{
    ChartRequest request;
    request.kind = ChartKind::KeyBlanks;
    // Missing or invalid settings give from 1 and to 4.
    request.from = SupplierOrDefault(state.Settings.MasterSupplier(), 1);
    int to = SupplierOrDefault(state.Settings.TargetSupplier(), 4);
    if (to == request.from) // as the window's page fill moves it on
        to = (to + 1) % SupplierCount;
    request.to = { to };
    request.language = LanguageOf(state);
    return request;
}

ChartRequest VehicleChartRequest(const AppState& state)
{
    ChartRequest request;
    request.kind = ChartKind::Vehicles;
    // Only the target is set; without a valid setting it falls back to ErrebiSupplier.
    request.to = { SupplierOrDefault(state.Settings.TargetSupplier(), ErrebiSupplier) };
    request.language = LanguageOf(state);
    return request;
}

ChartStores StoresOf(AppState& state)
{
    // The pointers are taken with get(), so state must keep its databases open while the
    // ChartStores is used.
    return { state.KeyBlanks.database.get(), state.Vehicles.database.get(), state.Pictures.database.get() };
}

bool PrintChart(QPrinter& printer, const ChartStores& stores, const ChartRequest& asked, QWidget* parent)
{
    // The progress dialog and both callbacks live only for this call; the lambdas capture it by
    // reference.
    ChartProgressDialog progress(parent, asked);
    const ChartProgress report = [&](int done, int total) { return progress(done, total); };
    const ChartReading reading = [&](std::int64_t done, std::int64_t total) { return progress.reading(done, total); };
    const bool preview = PaintsPreview(printer);
    // The caller's request is copied, so adding the version, date and page ranges never changes
    // it.
    ChartRequest request = WithVersion(asked, stores);
    // The preview shows every page; a print, the pages of the print dialog's range.
    if (!preview && printer.printRange() == QPrinter::PageRange)
        request.pages = printer.pageRanges();
    try {
        // A printer aimed at a PDF file gets the file from WriteChartPdf instead of painting
        // through the printer.
        if (!preview && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            const QString path = printer.outputFileName();
            const WriteResult result = WriteChartPdf(path, printer.pageLayout(), stores, request, report, reading);
            // Only CannotWrite is reported; any status other than Written returns false.
            if (result.status == WriteStatus::CannotWrite)
                ReportFailure(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, result.error));
            return result.status == WriteStatus::Written;
        }
        // The document name and creator are set only on the painted path.
        printer.setDocName(ChartDocumentTitle(request));
        printer.setCreator(ChartCreator(request));
        // While the preview's pages are painted anew, the progress dialog lets
        // events through; the preview must not draw its old pages meanwhile.
        const bool holdUpdates = preview && parent && parent->updatesEnabled();
        if (holdUpdates)
            parent->setUpdatesEnabled(false);
        ChartResult result;
        try {
            // A printer drops a cancelled or failed job instead of sending half of it.
            result = PaintChart(
                printer, stores, request, report,
                [&] {
                    if (!preview)
                        printer.abort();
                },
                reading);
        } catch (...) {
            // Updates are turned back on before rethrowing, so an exception such as a StoreError
            // does not leave the parent unable to repaint.
            if (holdUpdates)
                parent->setUpdatesEnabled(true);
            throw;
        }
        if (holdUpdates)
            parent->setUpdatesEnabled(true);
        // A chart with no pages counts as a failure, as does a cancel.
        return result.pages > 0 && !result.cancelled;
    } catch (const store::StoreError& e) {
        ReportFailure(ToQString(e.what()));
        return false;
    }
}

bool AskChartOptions(QWidget* parent, ChartRequest& request, QPageLayout& layout)
{
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // Any page size other than A3 or Letter maps to A4.
    const PaperSize paper = layout.pageSize().id() == QPageSize::A3 ? PaperSize::A3
        : layout.pageSize().id() == QPageSize::Letter               ? PaperSize::Letter
                                                                    : PaperSize::A4;
    ChartOptionsDialog dialog(parent, request, paper, landscape);
    // When a presenter is set, it answers in place of the modal exec().
    const bool accepted = Options() ? Options()(dialog) : dialog.exec() == QDialog::Accepted;
    // An acceptance with no target, which a presenter can give even though OK is disabled, counts
    // as a cancel; request and layout stay untouched.
    if (!accepted || dialog.targets().empty())
        return false;
    request = dialog.request();
    layout = dialog.pageLayout();
    return true;
}

void ShowChartPreview(
    QWidget* parent, const ChartStores& stores, const ChartRequest& request, const QPageLayout& layout)
{
    try {
        // Checked before the printer is built, so an empty chart shows the nothing-to-print
        // message instead of an empty preview.
        if (!ChartHasRows(stores, request)) {
            Dialogs().message(ChartTextsFor(request.language).nothingToPrint, MessageIcon::Information);
            return;
        }
    } catch (const store::StoreError& e) {
        ReportFailure(ToQString(e.what()));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(ChartDocumentTitle(request));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QString::fromLatin1(ProgramTitle));
    // The lambda captures stores, request and dialog by reference, which is valid because all of
    // them outlive the dialog's exec.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (PrintChart(*target, stores, request, &dialog) || !PaintsPreview(*target))
            return;
        // Cancelled (or failed) while the preview's pages were painted: no
        // preview of half a chart. The first paint comes before the dialog
        // shows, so it never reaches the screen.
        dialog.setAttribute(Qt::WA_DontShowOnScreen, true);
        // Queued so that reject runs once control returns to the event loop, after this paint
        // request has finished.
        QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    if (Presenter())
        Presenter()(dialog);
    else
        dialog.exec();
}

void ShowListPreview(QWidget* parent, const ListChart& list, const QPageLayout& layout)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(list.title);
    printer.setCreator(list.creator);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QString::fromLatin1(ProgramTitle));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (!PaintsPreview(*target) && target->outputFormat() == QPrinter::PdfFormat
            && !target->outputFileName().isEmpty()) {
            // Under a temporary name first, as a chart's PDF.
            const QString path = target->outputFileName();
            const WriteResult result = WriteListPdf(path, target->pageLayout(), list);
            if (result.status == WriteStatus::CannotWrite)
                ReportFailure(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, result.error));
            return;
        }
        // Preview pages and prints that are not PDF files are painted straight onto the target.
        PaintListChart(*target, list);
    });
    if (Presenter())
        Presenter()(dialog);
    else
        dialog.exec();
}

void PrintKeyBlankChart(QWidget* window, AppState& state)
{
    ChartRequest request = KeyBlankChartRequest(state);
    // Portrait on the default paper; the options dialog may change both.
    QPageLayout layout = ChartPageLayout(false);
    // The preview opens only when the options are accepted with at least one target.
    if (AskChartOptions(window, request, layout))
        ShowChartPreview(window, StoresOf(state), request, layout);
}

void PrintVehicleChart(QWidget* window, AppState& state)
{
    ChartRequest request = VehicleChartRequest(state);
    QPageLayout layout = ChartPageLayout(false);
    if (AskChartOptions(window, request, layout))
        ShowChartPreview(window, StoresOf(state), request, layout);
}

PreviewPresenter SetPreviewPresenter(PreviewPresenter presenter)
{
    PreviewPresenter old = std::move(Presenter());
    // Presenter() returns a reference to the static, so this assignment replaces the presenter for
    // every later preview in the process.
    Presenter() = std::move(presenter);
    return old;
}

OptionsPresenter SetOptionsPresenter(OptionsPresenter presenter)
{
    OptionsPresenter old = std::move(Options());
    // Options() is the options dialog's static; assigning through it affects every later
    // AskChartOptions call.
    Options() = std::move(presenter);
    return old;
}

} // namespace quintar::chart
