// Every label of every window shows its whole text in each of the five
// languages: a text wider or taller than its box is cut on the screen.
// CTest runs this program at 96 dpi and again with QT_SCALE_FACTOR=2.
// Also the start window's colours under a dark desktop theme.

#include "finder/finder_window.h"
#include "maintenance/picture_import_window.h"
#include "shell/app_state.h"
#include "shell/shell_fixture.h"
#include "shell/start_window.h"
#include "store/catalogue_schema.h"
#include "support/catalogue_fixture.h"
#include "support/controls.h"
#include "support/dark_desktop.h"
#include "support/label_fit.h"
#include "support/list_rows.h"
#include "support/scripted_dialogs.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>

namespace quintar {
using test::Find;
using test::ListTexts;
using test::RowRect;
namespace {

// The cut labels of `window`, as one line each, empty when all fit.
std::string Cut(const QWidget& window)
{
    std::string lines;
    for (const std::string& cut : test::CutLabels(window))
        lines += cut + "\n";
    return lines;
}

void Show(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

class CatalogueLabelsTest : public ::testing::Test {
protected:
    CatalogueLabelsTest()
    {
        catalogue.addKeyBlank({ { "BOE", "B1" }, { "ERR", "E1" } });
        // One vehicle of each kind: the lock labels differ by kind.
        for (const char* kind : { "AUTO", "LKW", "MOTORRAD", "BUS" })
            catalogue.addVehicle(
                { std::string("MAKE ") + kind, "90", "24", "TYPE", { "E1", "E1", "E1", "E1", "E1" }, kind });
    }

    test::ScriptedDialogs dialogs;
    test::CatalogueFixture catalogue;
};

TEST_F(CatalogueLabelsTest, KeyBlankWindowWithEveryTargetInEachLanguage)
{
    for (int language = 1; language <= 5; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));
        catalogue.state().Settings.SetLanguage(language);
        KeyBlankWindow window(catalogue.state());
        window.Load();
        Show(window);
        // Every maker's name heads the target's column once.
        for (int step = 0; step < SupplierCount; ++step) {
            EXPECT_EQ(Cut(window), "") << "target " << catalogue.state().Settings.TargetSupplier();
            QTest::mouseClick(window.findChild<QPushButton*>("Command5"), Qt::LeftButton);
        }
        window.hide();
    }
}

TEST_F(CatalogueLabelsTest, VehicleWindowWithEveryLockOfEachKindAndEveryTargetInEachLanguage)
{
    for (int language = 1; language <= 5; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));
        catalogue.state().Settings.SetLanguage(language);
        VehicleWindow window(catalogue.state());
        window.Load();
        Show(window);
        EXPECT_EQ(Cut(window), "");
        QListView* makes = Find<QListView>(window, "List1");
        const QStringList rows = ListTexts(makes);
        for (int row = 0; row < rows.size(); ++row) {
            QTest::mouseClick(makes->viewport(), Qt::LeftButton, {}, RowRect(makes, row).center());
            for (int lock = 1; lock <= 5; ++lock) {
                EXPECT_EQ(Cut(window), "")
                    << rows[row].toStdString() << ", lock " << catalogue.state().Settings.LockPosition();
                QTest::mouseClick(Find<QPushButton>(window, "Command3"), Qt::LeftButton);
            }
        }
        for (int step = 0; step < SupplierCount; ++step) {
            EXPECT_EQ(Cut(window), "") << "target " << catalogue.state().Settings.TargetSupplier();
            QTest::mouseClick(Find<QPushButton>(window, "Command5"), Qt::LeftButton);
        }
        window.hide();
    }
}

TEST_F(CatalogueLabelsTest, FinderAndPictureImportWindows)
{
    for (int language = 1; language <= 5; ++language) {
        catalogue.state().Settings.SetLanguage(language);
        finder::FinderWindow finder(catalogue.state().ForFinder(), 4);
        Show(finder);
        EXPECT_EQ(Cut(finder), "") << "language " << language;
    }
    maintenance::PictureImportWindow pictures(catalogue.state().PictureTable());
    Show(pictures);
    EXPECT_EQ(Cut(pictures), "");
}

// Grows a store by a table of its own, so that its size needs as many
// digits as a real catalogue's.
void Grow(const std::string& path, int bytes)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql
        = "CREATE TABLE PADDING(B BLOB); INSERT INTO PADDING VALUES (zeroblob(" + std::to_string(bytes) + "));";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class StartWindowLabelsTest : public test::ShellFixture { };

TEST_F(StartWindowLabelsTest, SizesOfRealCataloguesFit)
{
    createCatalogueStores();
    Grow(dataFile(schema::KeyBlankStore), 1'500'000); // as "1,552,384 Byte"
    Grow(dataFile(schema::VehicleStore), 1'500'000);
    Grow(dataFile(schema::PictureStore), 25'000'000); // "25,xxx,xxx Byte"
    StartWindow window(programDirectory());
    ASSERT_TRUE(window.load());
    Show(window);
    EXPECT_EQ(Find<QLabel>(window, "Label8")->text().size(), 15)
        << Find<QLabel>(window, "Label8")->text().toStdString();
    EXPECT_EQ(Cut(window), "");
    window.close();
}

// A dark desktop theme: the start window keeps the design's light
// background and black texts, as the catalogue windows do.
TEST_F(StartWindowLabelsTest, DarkDesktopThemeKeepsTheLightBackgroundAndBlackTexts)
{
    const test::DarkDesktopTheme dark;

    createCatalogueStores();
    StartWindow window(programDirectory());
    ASSERT_TRUE(window.load());
    Show(window);
    const QImage shown = window.grab().toImage();
    EXPECT_GE(shown.pixelColor(2, 2).lightness(), 192) << "background";
    // The title "Quintar II" is drawn in black on it.
    const QRect title = Find<QLabel>(window, "Label2")->geometry();
    int black = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            black += shown.pixelColor(x * shown.width() / window.width(), y * shown.height() / window.height())
                         .lightness()
                < 64;
    EXPECT_GT(black, 20);
    for (const QLabel* label : window.findChildren<QLabel*>())
        EXPECT_LT(label->palette().color(QPalette::WindowText).lightness(), 64) << label->objectName().toStdString();
    window.close();
}

} // namespace
} // namespace quintar
