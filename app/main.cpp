// quintar: the catalogue program.
//   quintar [--data DIR] [Qt options]; quintar --version | --help; see quintar(1).

#include "platform/directories.h"
#include "platform/display_check.h"
#include "platform/qt_dialog_service.h"
#include "program_build.h"
#include "shell/app_state.h"
#include "shell/orderly_shutdown.h"
#include "shell/quintar_application.h"
#include "shell/start_window.h"
#include "text/win1252.h"
#include "windows/keyblank_window.h"
#include "windows/vehicle_window.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage = "usage: quintar [--data DIR] [Qt options]\n"
                              "       quintar --version | --help\n"
                              "  --data DIR  folder of the stores (default: the program's folder when it holds\n"
                              "              QUINTAR.MDB, else $XDG_DATA_HOME/quintar/, see quintar(1))\n";

// Our own options, taken out of argv before Qt sees the rest, so --version
// and --help work without a display. Nothing when the program ends here with
// `status`.
std::optional<std::string> takeOwnOptions(int& argc, char** argv, int& status)
{
    std::string requested;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--version") == 0) {
            std::cout << "quintar " << quintar::ProgramVersion() << "\n";
            status = 0;
            return std::nullopt;
        }
        if (std::strcmp(argument, "--help") == 0) {
            std::cout << Usage;
            status = 0;
            return std::nullopt;
        }
        if (std::strcmp(argument, "--data") == 0 || std::strncmp(argument, "--data=", 7) == 0) {
            const char* value = argument[6] == '=' ? argument + 7 : (i + 1 < argc ? argv[++i] : "");
            if (!*value) {
                std::cerr << "quintar: --data needs a folder\n" << Usage;
                status = 2;
                return std::nullopt;
            }
            requested = value;
            continue;
        }
        rest.push_back(argv[i]);
    }
    argc = static_cast<int>(rest.size());
    for (int i = 0; i < argc; ++i)
        argv[i] = rest[static_cast<std::size_t>(i)];
    argv[argc] = nullptr;
    return requested;
}

constexpr const char* NoDisplay = "quintar: no display found; quintar needs a desktop session (DISPLAY or "
                                  "WAYLAND_DISPLAY naming a running display server)\n";

// While Qt starts: a fatal message then is a window system that could not be
// started after all (a platform whose display answered but whose plugin is
// missing), said in one line instead of Qt's abort.
bool startingQt = false;
QtMessageHandler qtMessageHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && startingQt) {
        std::cerr << "quintar: the window system could not be started: "
                  << message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData() << "\n";
        std::_Exit(2);
    }
    qtMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const std::optional<std::string> requested = takeOwnOptions(argc, argv, status);
    if (!requested)
        return status;
    // Qt aborts when no platform can start: without a display that is said first.
    if (!quintar::DisplayReachable(quintar::RequestedPlatforms(argc, argv))) {
        std::cerr << NoDisplay;
        return 2;
    }
    qtMessageHandler = qInstallMessageHandler(onQtMessage);
    startingQt = true;
    quintar::QuintarApplication app(argc, argv);
    startingQt = false;
    // Whatever Qt did not take is no option of ours either.
    if (const QStringList left = QCoreApplication::arguments(); left.size() > 1) {
        std::cerr << "quintar: unknown option \"" << left[1].toLocal8Bit().constData() << "\"\n" << Usage;
        return 2;
    }
    QCoreApplication::setApplicationVersion(QString::fromStdString(quintar::ProgramVersion()));
    // The desktop entry and icon of an installation.
    QGuiApplication::setDesktopFileName("org.quintar.Quintar");
    QApplication::setWindowIcon(QIcon::fromTheme("org.quintar.Quintar"));
    // The program ends with the start window's shutdown, not when the last
    // window happens to close (the start window hides behind the catalogues).
    QApplication::setQuitOnLastWindowClosed(false);
    quintar::QtDialogService dialogs;
    quintar::SetDialogs(&dialogs);

    quintar::StartWindow startWindow(
        quintar::FindDataFolder({ *requested, quintar::ProgramDirectory(), quintar::DevelopmentDataDirectory() }));
    // Catalogue windows: startWindow.setKeyBlankWindowFactory(...), setVehicleWindowFactory(...).
    startWindow.setKeyBlankWindowFactory([](quintar::AppState& state, QWidget* parent) {
        return std::make_unique<quintar::KeyBlankWindow>(state, parent);
    });
    startWindow.setVehicleWindowFactory([&startWindow](quintar::AppState& state, QWidget* parent) {
        auto window = std::make_unique<quintar::VehicleWindow>(state, parent);
        // A blank chosen in its finder: the key-blank window opens next on it.
        QObject::connect(window.get(), &quintar::VehicleWindow::blankChosen, &startWindow,
            [&startWindow](int numbering, quintar::store::Bookmark row) {
                startWindow.showKeyBlankWindowNext([numbering, row](QDialog& next) {
                    if (auto* keyBlanks = qobject_cast<quintar::KeyBlankWindow*>(&next))
                        keyBlanks->ShowChosenBlank(numbering, row);
                });
            });
        return window;
    });
    QObject::connect(&startWindow, &quintar::StartWindow::unloaded, &app, [] { QCoreApplication::exit(0); });
    // Signals and fatal errors end the program like "&Ende", from the
    // outermost loop. Caught before the start-up, so a signal during it ends
    // the program cleanly as soon as the loop runs.
    quintar::OrderlyShutdown shutdown(startWindow);
    shutdown.catchTerminationSignals();
    // Why the program cannot start goes to a terminal or the session's log
    // too, in one line, before the message box says it.
    QObject::connect(&startWindow, &quintar::StartWindow::loadFailed, [&startWindow] {
        std::cerr << "quintar: " << quintar::ToQString(startWindow.loadError()).simplified().toLocal8Bit().constData()
                  << std::endl;
    });
    if (!startWindow.load())
        return 1;
    app.setShutdown(&shutdown);
    // A stale number index is rebuilt in the background once start-up is over.
    QTimer::singleShot(0, [] { quintar::State().IndexUpkeep.Start(); });
    startWindow.show();
    status = app.exec();
    app.setShutdown(nullptr);
    return status;
}
