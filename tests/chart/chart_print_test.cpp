// Printing a chart the way the windows do: the preview, "save as PDF" from
// it, and the progress dialog's Cancel.

#include "chart/chart_file.h"
#include "chart/chart_print.h"
#include "chart/chart_support.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace quintar;
using namespace quintar::chart;
using quintar::test::ChartPairs;
using quintar::test::PdfPages;

namespace fs = std::filesystem;

namespace {

// Drives the window-side printing entry points, with the preview and options dialogs replaced by
// test presenters.
class ChartPrintTest : public ::testing::Test {
protected:
    // Builds 2000 blanks so the chart spans several pages: i=0 gives B10000/S0, i=1999 gives
    // B11999/S1999, the ends checked later.
    void SetUp() override
    {
        std::vector<test::KeyBlankNumbers> blanks;
        for (int i = 0; i < 2000; ++i)
            blanks.push_back({ { "BOE", "B" + std::to_string(10000 + i) }, { "SIL", "S" + std::to_string(i) } });
        catalogue.addKeyBlanks(blanks);
        // The key-blank window's supplier settings, which KeyBlankChartRequest reads.
        catalogue.state().Settings.SetMasterSupplier(1);
        catalogue.state().Settings.SetTargetSupplier(9);
        // The print options as they come: the window's chart.
        SetOptionsPresenter([](ChartOptionsDialog&) { return true; });
    }
    // Clears the presenters set during the test, so none of them carries over into the next test.
    void TearDown() override
    {
        SetPreviewPresenter({});
        SetOptionsPresenter({});
    }

    // Lists the output folder's file names, to show that no temporary or partial file is left.
    std::vector<std::string> folder()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Cancels the progress dialog as soon as it shows.
    static void CancelProgressWhenShown()
    {
        // Polls every 5 ms on the event loop, which runs while the printing code shows its
        // progress dialog.
        QTimer::singleShot(5, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
                    progress->cancel();
                    return;
                }
            // No visible progress dialog yet: schedules another check, so it keeps polling until
            // one appears.
            CancelProgressWhenShown();
        });
    }

    // Supplies the catalogue whose stores the charts read.
    test::CatalogueFixture catalogue;
    // Records message-box texts instead of showing them.
    test::ScriptedDialogs dialogs;
    test::TempDir out;
    std::string pdf = out.file("chart.pdf");
};

TEST_F(ChartPrintTest, ThePreviewShowsTheWindowsChartAndSavesItAsPdf)
{
    int previewPages = 0;
    SetPreviewPresenter([&](QPrintPreviewDialog& dialog) {
        QPrinter* printer = dialog.printer();
        // A file name left from an earlier save must not be written by the preview.
        printer->setOutputFormat(QPrinter::PdfFormat);
        // Sets a file name before the preview paints, to prove painting writes nothing under it.
        printer->setOutputFileName(QString::fromStdString(pdf));
        dialog.show();
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        // Forces the pages to be laid out now; processEvents lets the painting finish before
        // pageCount is read.
        preview->updatePreview();
        QApplication::processEvents();
        previewPages = preview->pageCount();
        EXPECT_FALSE(fs::exists(pdf));

        // "Save as PDF": the preview prints to the file, in the layout chosen there.
        preview->setLandscapeOrientation();
        // Prints through the preview's printer into the PDF, as the preview's save action does.
        preview->print();
        dialog.close();
    });
    PrintKeyBlankChart(nullptr, catalogue.state());

    const auto pages = PdfPages(pdf);
    // 2000 rows do not fit on one page.
    EXPECT_GE(previewPages, 2);
    ASSERT_GE(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "Rohling-Vergleichsliste: Börkey → Silca");
    const auto pairs = ChartPairs(pages, "Börkey Silca");
    // Every blank appears once, in Börkey order, across all pages.
    ASSERT_EQ(pairs.size(), 2000u);
    EXPECT_EQ(pairs.front(), "B10000 S0");
    EXPECT_EQ(pairs.back(), "B11999 S1999");
    const test::ProgramRun info = test::RunProgram("pdfinfo", { pdf });
    // 842 x 595 is A4 with width over height, the landscape orientation chosen in the preview.
    EXPECT_NE(info.out.find("842 x 595 pts (A4)"), std::string::npos) << info.out;
    // Only the finished chart is in the folder.
    EXPECT_EQ(folder(), std::vector<std::string> { "chart.pdf" });
}

TEST_F(ChartPrintTest, CancellingTheProgressLeavesNoFileUnderTheChosenName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // The stores are taken once and reused by all three PrintChart calls below.
    const ChartStores stores = StoresOf(catalogue.state());

    // Armed before the call, because PrintChart runs its progress dialog and returns only after it
    // ends.
    CancelProgressWhenShown();
    // A cancelled print returns false.
    EXPECT_FALSE(PrintChart(printer, stores, KeyBlankChartRequest(catalogue.state()), nullptr));
    EXPECT_EQ(folder(), std::vector<std::string> {});

    // An older chart under the name stays as it was.
    std::ofstream(pdf) << "older chart";
    CancelProgressWhenShown();
    EXPECT_FALSE(PrintChart(printer, stores, KeyBlankChartRequest(catalogue.state()), nullptr));
    EXPECT_EQ(folder(), std::vector<std::string> { "chart.pdf" });
    // 11 bytes is the length of "older chart", so the cancelled print did not touch the existing
    // file.
    EXPECT_EQ(fs::file_size(pdf), 11u);

    // A folder that is not there: reported, nothing written.
    catalogue.addVehicle({ "Fiat", "90", "99", "Uno", { "E1", "", "", "", "" }, "AUTO" });
    printer.setOutputFileName(QString::fromStdString(out.file("gone/chart.pdf")));
    EXPECT_FALSE(PrintChart(printer, stores, VehicleChartRequest(catalogue.state()), nullptr));
    // The unwritable path is reported in exactly one message box.
    ASSERT_EQ(dialogs.boxTexts().size(), 1u);
    EXPECT_NE(dialogs.boxTexts()[0].find("kann nicht geschrieben werden"), std::string::npos) << dialogs.boxTexts()[0];
    EXPECT_EQ(folder(), std::vector<std::string> { "chart.pdf" });
}

// Checks that preview and PDF break pages alike and that a print honours the dialog's page range.
TEST_F(ChartPrintTest, ThePreviewBreaksThePagesAsThePdfAndAPrintHoldsTheDialogsPageRange)
{
    // Types and numbers of all lengths, so any difference in the row
    // heights of preview and print would add up to another page count.
    for (int i = 0; i < 900; ++i)
        catalogue.addVehicle({ "Make " + std::to_string(i / 40), "90", "99",
            std::string(static_cast<std::size_t>(4 + i % 20), 'W') + std::to_string(i),
            { "B" + std::to_string(10000 + i % 50), "", "", "", "" }, i % 7 == 0 ? "LKW" : "AUTO" });
    int previewPages = 0;
    SetPreviewPresenter([&](QPrintPreviewDialog& dialog) {
        QPrinter* printer = dialog.printer();
        dialog.show();
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        preview->updatePreview();
        QApplication::processEvents();
        // The preview's page count is the whole chart's, before any range is applied.
        previewPages = preview->pageCount();
        // The print dialog's range: pages 2 to 3.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setPrintRange(QPrinter::PageRange);
        // Only pages 2 and 3 are to be printed.
        printer->setFromTo(2, 3);
        preview->print();
        dialog.close();
    });
    // The footer and title checks below expect this language's texts.
    catalogue.state().Settings.SetLanguage(1);
    ShowChartPreview(nullptr, StoresOf(catalogue.state()), VehicleChartRequest(catalogue.state()));

    const auto pages = PdfPages(pdf);
    // The page range yields exactly two pages.
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_GE(previewPages, 10);
    const std::string count = " / " + std::to_string(previewPages);
    // Printed pages keep their numbers and the whole chart's total, e.g. "Page 2 / N" with N the
    // preview's count.
    EXPECT_NE(pages[0][1].find("Page 2" + count), std::string::npos) << pages[0][1];
    EXPECT_NE(pages[1][1].find("Page 3" + count), std::string::npos) << pages[1][1];
    const test::ProgramRun info = test::RunProgram("pdfinfo", { pdf });
    EXPECT_NE(info.out.find("Title:           Vehicles → Silca\n"), std::string::npos) << info.out;

    // The whole chart from the command line's writer has as many pages.
    const auto whole = WriteChartPdf(QString::fromStdString(out.file("whole.pdf")), ChartPageLayout(false),
        StoresOf(catalogue.state()), VehicleChartRequest(catalogue.state()));
    // The command line's writer lays out the same chart into the same number of pages as the
    // preview.
    EXPECT_EQ(whole.pages, previewPages);
}

TEST_F(ChartPrintTest, CancellingWhileThePreviewIsPaintedShowsNoPreview)
{
    bool timedOut = false;
    int result = -1;
    SetPreviewPresenter([&](QPrintPreviewDialog& dialog) {
        // A guard: if the cancel does not stop the preview, the dialog is rejected after 5 seconds
        // and timedOut is set.
        QTimer::singleShot(5000, &dialog, [&] {
            timedOut = true;
            dialog.reject();
        });
        // Cancels the progress dialog shown while the preview's pages are painted.
        CancelProgressWhenShown();
        result = dialog.exec();
    });
    ShowChartPreview(nullptr, StoresOf(catalogue.state()), KeyBlankChartRequest(catalogue.state()));
    // The dialog was rejected by the cancel, not by the guard.
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(ChartPrintTest, NothingToPrintIsSaidInsteadOfAnEmptyPreview)
{
    bool previewed = false;
    SetPreviewPresenter([&](QPrintPreviewDialog&) { previewed = true; });
    catalogue.state().Settings.SetLanguage(4);
    // With no vehicles the preview presenter is never called; a message box says so in the set
    // language.
    PrintVehicleChart(nullptr, catalogue.state()); // no vehicles
    EXPECT_FALSE(previewed);
    EXPECT_EQ(dialogs.boxTexts(), std::vector<std::string> { "Niente da stampare." });
}

TEST(ChartRequests, FollowTheWindowsSettings)
{
    // A default state with only the settings below changed.
    AppState state;
    state.Settings.SetMasterSupplier(9);
    // Master and target are the same supplier; the request moves the target to 10, the next
    // supplier number after 9.
    state.Settings.SetTargetSupplier(9); // the key-blank window moves the target on
    state.Settings.SetLanguage(3);
    const ChartRequest keyBlanks = KeyBlankChartRequest(state);
    EXPECT_EQ(keyBlanks.kind, ChartKind::KeyBlanks);
    EXPECT_EQ(keyBlanks.from, 9);
    EXPECT_EQ(keyBlanks.to, std::vector<int> { 10 });
    EXPECT_EQ(keyBlanks.language, 3);
    const ChartRequest vehicles = VehicleChartRequest(state);
    EXPECT_EQ(vehicles.kind, ChartKind::Vehicles);
    // The vehicle chart takes the target setting unchanged, 9.
    EXPECT_EQ(vehicles.to, std::vector<int> { 9 });
}

} // namespace
