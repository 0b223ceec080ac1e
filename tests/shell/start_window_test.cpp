#include "look/logo_artwork.h"
#include "shell/app_state.h"
#include "shell/start_window.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace quintar {
namespace {

using StartWindowTest = test::ShellFixture;

QString fromLatin1(const char* text)
{
    return QString::fromLatin1(text);
}

QImage cellImage(int cell)
{
    return LogoStrip(LogoAnimation::Columns, LogoAnimation::Rows, LogoAnimation::CellWidth, LogoAnimation::CellHeight)
        .copy(LogoAnimation::cellLeft(cell), LogoAnimation::cellTop(cell), LogoAnimation::CellWidth,
            LogoAnimation::CellHeight)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage shownImage(const StartWindow& window)
{
    return window.Picture1->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(StartWindowTest, LoadFillsTheWindowAndClosingShutsDown)
{
    createCatalogueStores();
    StartWindow window(programDirectory());
    bool unloaded = false;
    QObject::connect(&window, &StartWindow::unloaded, [&] { unloaded = true; });
    ASSERT_TRUE(window.load());

    EXPECT_EQ(window.windowTitle(), fromLatin1("Quintar II f\xFCr Windows 95,98,NT"));
    EXPECT_EQ(window.Text1->text(), QString());
    EXPECT_TRUE(window.Label6->text().endsWith(" Byte"));
    EXPECT_TRUE(window.Label7->text().endsWith(" Byte"));
    EXPECT_TRUE(window.Label8->text().endsWith(" Byte"));
    EXPECT_EQ(window.size(), QSize(440, 234));
    EXPECT_EQ(window.Command1->geometry(), QRect(8, 184, 137, 41));
    EXPECT_EQ(window.Command3->text(), "&Ende");
    EXPECT_EQ(window.Picture1->size(), QSize(66, 61));
    ASSERT_TRUE(HasState());
    EXPECT_EQ(State().Settings.Language(), 2);

    window.close();
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(HasState());
    EXPECT_FALSE(window.isLoaded());
    EXPECT_NE(readSettings().find("Deleted=On"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dataFile("QUINTAR.LDB")));
}

TEST_F(StartWindowTest, ASettingsFileOverOneMegabyteIsReportedOnceAndNeverWritten)
{
    createCatalogueStores();
    const std::string huge = "[WINDOW]\nSPRACHE= 3\n;" + std::string(3u << 19, 'x') + "\n";
    writeSettings(huge);
    StartWindow window(programDirectory());
    ASSERT_TRUE(window.load());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
        "Die Datei MOBILARO.INI ist gr\xF6\xDF"
        "er als 1 MB und wird nicht gelesen; "
        "Einstellungen werden nicht gespeichert.");
    EXPECT_EQ(dialogs.boxes[0].title, "Quintar II");
    EXPECT_EQ(dialogs.boxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(State().Settings.Language(), 2);

    // A change during the run is not stored, the file is left as it was.
    State().Settings.SetLanguage(5);
    window.close();
    EXPECT_EQ(readSettings(), huge);

    // Nor is it stored when the file shrank during the run: it was never read.
    dialogs.clear();
    StartWindow second(programDirectory());
    ASSERT_TRUE(second.load());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    writeSettings("[WINDOW]\nSPRACHE= 3\n");
    State().Settings.SetLanguage(5);
    second.close();
    EXPECT_EQ(readSettings(), "[WINDOW]\nSPRACHE= 3\n");
}

TEST_F(StartWindowTest, MissingStoreIsReportedAndEverythingOpenedIsClosed)
{
    createCatalogueStores();
    std::filesystem::remove(dataFile("MOBILARO.MDB"));
    StartWindow window(programDirectory());
    EXPECT_FALSE(window.load());

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_FALSE(dialogs.boxes[0].text.empty());
    EXPECT_EQ(dialogs.boxes[0].title, "Quintar II");
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_FALSE(HasState());
    EXPECT_FALSE(window.isLoaded());
    EXPECT_FALSE(std::filesystem::exists(dataFile("MOBILARO.MDB")));
    for (const char* lockFile : { "PICTURE.LDB", "NOTIZ.LDB" })
        EXPECT_FALSE(std::filesystem::exists(dataFile(lockFile))) << lockFile;
}

// The server mode loads libpq at start-up; when it cannot, the start-up
// says so in its one box and ends cleanly.
TEST_F(StartWindowTest, WithoutLibpqTheServerModeIsOneBoxNamingTheLibrary)
{
    createCatalogueStores();
    writeSettings("[DATENBANK]\nSERVER=postgresql:///quintar?host=%2Ftmp%2Fno-server-here\n");
    const std::string missing = data.file("libpq-missing.so.5");
    ::setenv("QUINTAR_LIBPQ", missing.c_str(), 1);
    StartWindow window(programDirectory());
    EXPECT_FALSE(window.load());
    ::unsetenv("QUINTAR_LIBPQ");

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Bibliothek " + missing + " (Paket libpq5)"), std::string::npos)
        << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].icon, MessageIcon::Stop);
    EXPECT_FALSE(HasState());
}

TEST_F(StartWindowTest, EscapeEndsLikeEnde)
{
    createCatalogueStores();
    StartWindow window(programDirectory());
    ASSERT_TRUE(window.load());
    window.show();
    bool ended = false;
    QObject::connect(&window, &StartWindow::unloaded, [&] { ended = true; });
    // The key goes to the focused button first; it does not take Esc.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.Command1, &escape);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(HasState());
    EXPECT_NE(readSettings().find("SPRACHE= 2"), std::string::npos);
}

TEST_F(StartWindowTest, LogoShowsTheNextCellOnEveryTickAndRunsOnlyWhileActive)
{
    createCatalogueStores();
    StartWindow window(programDirectory());
    ASSERT_TRUE(window.load());
    EXPECT_EQ(shownImage(window), cellImage(0));
    EXPECT_NE(cellImage(0), cellImage(9)); // the artwork does move
    window.Timer1_Timer();
    EXPECT_EQ(shownImage(window), cellImage(1));
    for (int tick = 2; tick <= 18; ++tick)
        window.Timer1_Timer();
    EXPECT_EQ(window.animation().cell(), 0); // the 18th tick
    EXPECT_EQ(shownImage(window), cellImage(0));

    EXPECT_EQ(window.Timer1->interval(), 50);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EXPECT_TRUE(window.Timer1->isActive());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_FALSE(window.Timer1->isActive());
    window.close();
}

TEST_F(StartWindowTest, CatalogueButtonsShowTheirWindowModallyAndTheStartWindowComesBack)
{
    createCatalogueStores();
    StartWindow window(programDirectory());
    ASSERT_TRUE(window.load());
    window.show();

    QWidget* factoryParent = nullptr;
    window.setVehicleWindowFactory([&](AppState&, QWidget* parent) {
        factoryParent = parent;
        auto dialog = std::make_unique<QDialog>(parent);
        dialog->setObjectName("VehicleWindow");
        return dialog;
    });
    const struct {
        QPushButton* button;
        const char* expectedWindow; // objectName; "" for the stand-in
    } cases[] = { { window.Command1, "" }, { window.Command2, "VehicleWindow" } };
    for (const auto& c : cases) {
        dialogs.clear();
        QString shownName = "none";
        bool startHiddenMeanwhile = false;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            ASSERT_NE(shown, nullptr);
            shownName = shown->objectName();
            modal = shown->isModal();
            startHiddenMeanwhile = !window.isVisible();
            static_cast<QDialog*>(shown)->reject();
        });
        c.button->click();
        EXPECT_EQ(shownName, fromLatin1(c.expectedWindow));
        EXPECT_TRUE(modal);
        EXPECT_TRUE(window.isVisible()); // back after the catalogue window closed
        ASSERT_FALSE(dialogs.pointers.empty());
        EXPECT_EQ(dialogs.pointers.front(), MousePointer::Hourglass);
        if (c.expectedWindow[0] == '\0') {
            EXPECT_TRUE(startHiddenMeanwhile); // the stand-in hides it like a catalogue window
            EXPECT_EQ(dialogs.pointers.back(), MousePointer::Arrow);
        }
    }
    EXPECT_EQ(factoryParent, &window);
    window.close();
}

} // namespace
} // namespace quintar
