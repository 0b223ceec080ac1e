// File > Drucken… in both catalogue windows: the caption in the window's
// language, Ctrl+P through the key map, and the window's own chart.

#include "chart/chart_print.h"
#include "chart/chart_support.h"
#include "keyblank/keyblank_window.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "text/win1252.h"
#include "vehicle/vehicle_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

using namespace quintar;
using quintar::test::ChartPairs;
using quintar::test::PdfPages;

namespace {

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue.addKeyBlanks({{{"ERR", "E2"}, {"SIL", "S2"}}, {{"ERR", "E1"}}});
        catalogue.addVehicle({"Fiat", "90", "99", "Uno", {"E2", "", "", "", ""}, "AUTO"});
        catalogue.state().MasterSupplier = ErrebiSupplier;
        catalogue.state().TargetSupplier = 9;
        // The preview saves its chart as a PDF and closes, instead of waiting for the user.
        chart::SetPreviewPresenter([this](QPrintPreviewDialog& dialog) {
            ++previews;
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(QString::fromStdString(pdf));
            dialog.findChild<QPrintPreviewWidget*>()->print();
        });
    }
    void TearDown() override { chart::SetPreviewPresenter({}); }

    template <typename Window>
    void open(Window& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static std::string caption(QWidget& window, const char* item)
    {
        QAction* action = window.findChild<QAction*>(QString::fromUtf8(item));
        EXPECT_NE(action, nullptr) << item;
        return action ? FromQString(action->text()) : std::string();
    }

    static void pressCtrlP(QWidget& window)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_P,
                        Qt::ControlModifier);
    }

    test::CatalogueFixture catalogue;
    test::ScriptedDialogs dialogs;
    test::TempDir out;
    std::string pdf = out.file("chart.pdf");
    int previews = 0;
};

TEST_F(ChartWindowTest, KeyBlankWindowPrintsItsMasterToTargetChart)
{
    KeyBlankWindow window(catalogue.state());
    window.Form_Load();
    open(window);
    QAction* item = window.findChild<QAction*>(QStringLiteral("mm_datei_drucken"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(caption(window, "mm_datei_drucken"), "&Drucken\x85");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    pressCtrlP(window);
    ASSERT_EQ(previews, 1);
    const auto pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][0], "Rohling-Vergleichsliste: Errebi → Silca");
    EXPECT_EQ(ChartPairs(pages, "Errebi Silca"), (std::vector<std::string>{"E1 –", "E2 S2"}));

    // The caption follows the language menu.
    const struct {
        const char* item;
        const char* caption;
    } languages[] = {{"mm_opt_sprache_englisch", "&Print\x85"},
                     {"mm_opt_sprache_franz\xC3\xB6sisch", "Im&primer\x85"},
                     {"mm_opt_sprache_italienisch", "&Stampa\x85"},
                     {"mm_opt_sprache_spanisch", "Im&primir\x85"},
                     {"mm_opt_sprache_deutsch", "&Drucken\x85"}};
    for (const auto& language : languages) {
        QAction* choice = window.findChild<QAction*>(QString::fromUtf8(language.item));
        ASSERT_NE(choice, nullptr) << language.item;
        choice->trigger();
        EXPECT_EQ(caption(window, "mm_datei_drucken"), language.caption);
    }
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
    EXPECT_EQ(pages[0][0], "Fahrzeugliste: Silca");
    EXPECT_EQ(pages[0].back(), "UNO 90–99 S2");

    window.findChild<QAction*>(QStringLiteral("mm_opt_sprache_englisch"))->trigger();
    EXPECT_EQ(caption(window, "mm_datei_drucken"), "&Print\x85");
    window.hide();
}

} // namespace
