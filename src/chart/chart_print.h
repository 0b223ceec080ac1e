#pragma once

// Printing a chart from the windows: Qt's print preview, from which the user
// prints or saves a PDF, and a progress dialog with Cancel for long charts.

#include "chart/chart.h"
#include "chart/list_chart.h"

#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace quintar {
struct AppState;
}

namespace quintar::chart {

// The key-blank window's chart: MasterSupplier -> TargetSupplier in the
// setting's language; the vehicle window's: TargetSupplier's vehicle chart.
ChartRequest KeyBlankChartRequest(const AppState& state);
ChartRequest VehicleChartRequest(const AppState& state);
// The open stores of the process.
ChartStores StoresOf(AppState& state);

// The catalogue windows' "&Drucken…" (Ctrl+P): the print options, then
// the print preview of the window's chart, from the window's settings and stores.
void PrintKeyBlankChart(QWidget* window, AppState& state);
void PrintVehicleChart(QWidget* window, AppState& state);

class ChartOptionsDialog;
// Asks for the print options; false when the user cancelled. Changes
// `request` and `layout` to the options chosen.
bool AskChartOptions(QWidget* parent, ChartRequest& request, QPageLayout& layout);

// Opens the print preview of the chart (modal) on paper of `layout`; a chart
// without rows gets a message instead. Cancelling the progress while the
// preview's pages are painted closes the preview.
void ShowChartPreview(QWidget* parent, const ChartStores& stores, const ChartRequest& request,
    const QPageLayout& layout = ChartPageLayout(false));

// The print preview of a plain list (the stock's reorder list), from which
// it is printed or saved as a PDF like a chart. The list has rows.
void ShowListPreview(QWidget* parent, const ListChart& list, const QPageLayout& layout = ChartPageLayout(false));

// The preview's paint request, and the print itself: paints the chart on
// `printer`, only the pages of its page range (the preview all of them). A
// printer that prints to a PDF file gets the file written
// under a temporary name and renamed when whole, so a cancelled or failed
// write leaves nothing under the chosen name. Charts of more than a few
// pages show a progress dialog with Cancel. False when cancelled or failed
// (a failure is reported through the dialog service).
bool PrintChart(QPrinter& printer, const ChartStores& stores, const ChartRequest& request, QWidget* parent);

// How the preview dialog is shown; tests put a presenter here that answers
// it without blocking. An empty one restores exec(). Returns the old one.
using PreviewPresenter = std::function<void(QPrintPreviewDialog&)>;
PreviewPresenter SetPreviewPresenter(PreviewPresenter presenter);

// How the options dialog is shown: the answer is whether it was accepted.
// Tests put one here that sets the options and answers without blocking; an
// empty one restores exec(). Returns the old one.
using OptionsPresenter = std::function<bool(ChartOptionsDialog&)>;
OptionsPresenter SetOptionsPresenter(OptionsPresenter presenter);

// Charts longer than this many pages show the progress dialog.
inline constexpr int ProgressDialogAbove = 3;

} // namespace quintar::chart
