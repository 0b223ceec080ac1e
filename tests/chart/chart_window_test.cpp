// File > Drucken… in both catalogue windows: the caption in the window's
// language, Ctrl+P through the key map, and the window's own chart.

#include "chart/chart_options_dialog.h"
#include "chart/chart_print.h"
#include "chart/chart_support.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

using namespace quintar;
using quintar::test::ChartPairs;
using quintar::test::PdfPages;

namespace {

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two rows: E2 with Silca's S2, and E1 with only an Errebi cell. The master-to-target
        // chart therefore prints E1 with a dash, as in "E1 –".
        catalogue.addKeyBlanks({ { { "ERR", "E2" }, { "SIL", "S2" } }, { { "ERR", "E1" } } });
        // The vehicle's first key field is E2, so the vehicle chart resolves it to S2 for the
        // target, giving "UNO 90–99 S2".
        catalogue.addVehicle({ "Fiat", "90", "99", "Uno", { "E2", "", "", "", "" }, "AUTO" });
        catalogue.state().Settings.SetMasterSupplier(ErrebiSupplier);
        // Target 9 is the supplier the charts title as Silca, and the options dialog shows its row
        // 9 checked.
        catalogue.state().Settings.SetTargetSupplier(9);
        // The options as the user sets them, then the preview.
        chart::SetOptionsPresenter([this](chart::ChartOptionsDialog& dialog) {
            // Each options dialog records its title, so a test can compare the titles of several
            // Ctrl+P presses in order.
            optionsTitles.push_back(FromQString(dialog.windowTitle()));
            // With no `options` callback the dialog counts as accepted unchanged, and Ctrl+P goes
            // straight on to the preview.
            return options ? options(dialog) : true;
        });
        // The preview saves its chart as a PDF and closes, instead of waiting for the user.
        chart::SetPreviewPresenter([this](QPrintPreviewDialog& dialog) {
            // This counts previews; a cancelled options dialog must leave the count unchanged.
            ++previews;
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(QString::fromStdString(pdf));
            // Printing through the preview widget writes the PDF at `pdf` synchronously, so
            // PdfPages can read it right after the key press.
            dialog.findChild<QPrintPreviewWidget*>()->print();
        });
    }
    void TearDown() override
    {
        // Clearing both presenters keeps later code from calling lambdas that captured this
        // destroyed fixture.
        chart::SetPreviewPresenter({});
        chart::SetOptionsPresenter({});
    }

    // The window must be active before a key is sent, or pressCtrlP would have no focused widget
    // to deliver to. The ASSERT only returns from this helper.
    template <typename Window> void open(Window& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A missing action is recorded as a failure and yields "", so a loop over languages keeps
    // going.
    static std::string caption(QWidget& window, const char* item)
    {
        QAction* action = window.findChild<QAction*>(QString::fromUtf8(item));
        EXPECT_NE(action, nullptr) << item;
        return action ? FromQString(action->text()) : std::string();
    }

    // The key goes to the focused widget, as a real key press would, so it passes through the
    // window's key map. It falls back to the window itself when nothing has focus.
    static void pressCtrlP(QWidget& window)
    {
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_P, Qt::ControlModifier);
    }

    test::CatalogueFixture catalogue;
    test::ScriptedDialogs dialogs;
    test::TempDir out;
    // This depends on `out` being declared, and so built, before `pdf`.
    std::string pdf = out.file("chart.pdf");
    int previews = 0;
    // Empty means accept the dialog as it opens. A test sets this to change the options or to
    // cancel.
    std::function<bool(chart::ChartOptionsDialog&)> options;
    std::vector<std::string> optionsTitles;
};

TEST_F(ChartWindowTest, KeyBlankWindowPrintsItsMasterToTargetChart)
{
    KeyBlankWindow window(catalogue.state());
    window.Load();
    open(window);
    QAction* item = window.findChild<QAction*>(QStringLiteral("mm_datei_drucken"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(caption(window, "mm_datei_drucken"), "&Drucken\x85");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // The one preview writes a single page. Its first text line is the title, and its pair rows
    // are sorted with E1 before E2.
    pressCtrlP(window);
    ASSERT_EQ(previews, 1);
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "Rohling-Vergleichsliste: Errebi → Silca");
    EXPECT_EQ(ChartPairs(pages, "Errebi Silca"), (std::vector<std::string> { "E1 –", "E2 S2" }));

    // The caption follows the language menu.
    const struct {
        const char* item;
        const char* caption;
    } languages[] = { { "mm_opt_sprache_englisch", "&Print\x85" },
        { "mm_opt_sprache_franz\xC3\xB6sisch", "Im&primer\x85" }, { "mm_opt_sprache_italienisch", "&Stampa\x85" },
        { "mm_opt_sprache_spanisch", "Im&primir\x85" }, { "mm_opt_sprache_deutsch", "&Drucken\x85" } };
    // German comes last, so the window ends in the language it opened with.
    for (const auto& language : languages) {
        QAction* choice = window.findChild<QAction*>(QString::fromUtf8(language.item));
        ASSERT_NE(choice, nullptr) << language.item;
        choice->trigger();
        EXPECT_EQ(caption(window, "mm_datei_drucken"), language.caption);
    }
    window.hide();
}

TEST_F(ChartWindowTest, CtrlPAsksForPaperFontOrderAndTargetsInTheWindowsLanguage)
{
    catalogue.addKeyBlanks({ { { "ERR", "E10" }, { "SIL", "S10" }, { "JMA", "J10" } } });
    KeyBlankWindow window(catalogue.state());
    window.Load();
    open(window);

    // Cancel in every language: no preview.
    options = [](chart::ChartOptionsDialog&) { return false; };
    const char* const items[] = { "mm_opt_sprache_englisch", "mm_opt_sprache_deutsch",
        "mm_opt_sprache_franz\xC3\xB6sisch", "mm_opt_sprache_italienisch", "mm_opt_sprache_spanisch" };
    for (const char* item : items) {
        window.findChild<QAction*>(QString::fromUtf8(item))->trigger();
        pressCtrlP(window);
    }
    EXPECT_EQ(optionsTitles,
        (std::vector<std::string> {
            "Print chart", "Liste drucken", "Imprimer la liste", "Stampa elenco", "Imprimir lista" }));
    EXPECT_EQ(previews, 0);

    // A3, 12 pt, the stored order, Silca and Jma: the preview prints that chart.
    options = [this](chart::ChartOptionsDialog& dialog) {
        // Rows of the target list are indexed by supplier number.
        EXPECT_TRUE(dialog.targetList()->item(9)->checkState() == Qt::Checked); // the window's target
        EXPECT_TRUE(dialog.targetList()->item(ErrebiSupplier)->isHidden()); // the window's master
        dialog.paperBox()->setCurrentIndex(dialog.paperBox()->findText(QStringLiteral("A3")));
        dialog.fontSizeBox()->setValue(12);
        dialog.orderBox()->setCurrentIndex(1);
        dialog.checkTarget(5, true);
        // Targets 9 and 5 are already checked, so 10, 11 and 12 bring the count to five. Checking
        // 13 and 14 is refused, and each refusal beeps, giving the two beeps below.
        for (int s = 10; s < 15; ++s) // a sixth target is refused
            dialog.checkTarget(s, true);
        // Targets keep the order they were checked in, with the window's own target first.
        EXPECT_EQ(dialog.targets(), (std::vector<int> { 9, 5, 10, 11, 12 }));
        EXPECT_EQ(dialogs.beeps, 2);
        // Unchecking these leaves 9 and 5, which the title prints as "Silca, Jma".
        dialog.checkTarget(10, false);
        dialog.checkTarget(11, false);
        dialog.checkTarget(12, false);
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        // The Ok button is in Spanish because Spanish was the last language chosen in the cancel
        // loop above.
        EXPECT_EQ(dialog.buttons()->button(QDialogButtonBox::Ok)->text().toStdString(), "Aceptar");
        return dialog.result() == QDialog::Accepted;
    };
    pressCtrlP(window);
    ASSERT_EQ(previews, 1);
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "Tabla de equivalencias de llaves: Errebi → Silca, Jma"); // Spanish, chosen last
    // Stored order: E10 between E1 and E2.
    EXPECT_EQ(ChartPairs(pages, "Errebi Silca Jma"), (std::vector<std::string> { "E1 – –", "E10 S10 J10", "E2 S2 –" }));
    // pdfinfo names the page size, so "(A3)" confirms the paper chosen in the dialog.
    const test::ProgramRun info = test::RunProgram("pdfinfo", { pdf });
    EXPECT_NE(info.out.find("(A3)"), std::string::npos) << info.out;
    window.hide();
}

TEST_F(ChartWindowTest, VehicleWindowPrintsItsTargetsVehicleChart)
{
    VehicleWindow window(catalogue.state());
    window.Load();
    open(window);
    EXPECT_EQ(caption(window, "mm_datei_drucken"), "&Drucken\x85");

    pressCtrlP(window); // through the key map, which takes every other key
    ASSERT_EQ(previews, 1);
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // The vehicle chart's title names only the target supplier.
    EXPECT_EQ(pages[0][0], "Fahrzeugliste: Silca");
    EXPECT_EQ(pages[0].back(), "UNO 90–99 S2");

    window.findChild<QAction*>(QStringLiteral("mm_opt_sprache_englisch"))->trigger();
    EXPECT_EQ(caption(window, "mm_datei_drucken"), "&Print\x85");
    window.hide();
}

} // namespace
