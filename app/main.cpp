// quintar: the catalogue program.
//   quintar [--data DIR] [Qt options]; quintar --version | --help; see quintar(1).

#include "keyblank/keyblank_window.h"
#include "platform/directories.h"
#include "platform/qt_dialog_service.h"
#include "program_build.h"
#include "shell/start_window.h"
#include "vehicle/vehicle_window.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An error no handler expected ends the program cleanly: reported in a box
// titled "Quintar II", stores closed, settings written.
class QuintarApplication final : public QApplication {
public:
    using QApplication::QApplication;

    void setStartWindow(quintar::StartWindow* window) { startWindow_ = window; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            endAfter(error.what());
        } catch (...) {
            endAfter("Unbekannter Fehler");
        }
        return false;
    }

private:
    void endAfter(const char* text)
    {
        if (ending_)
            return; // handlers still unwinding after the first error
        ending_ = true;
        quintar::Dialogs().message(text, quintar::MessageIcon::Stop);
        if (startWindow_)
            startWindow_->close();
        if (startWindow_)
            startWindow_->unload(); // also when the close was not delivered
        exit(1); // leaves every event loop, modal ones included
    }

    quintar::StartWindow* startWindow_ = nullptr;
    bool ending_ = false;
};

// SIGTERM (logout, shutdown), SIGINT and SIGHUP end the program like "&Ende":
// the handler only wakes the event loop, which closes the start window.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> endOnTerminationSignals(quintar::StartWindow& startWindow)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &startWindow, [&startWindow] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        startWindow.close();
        startWindow.unload();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return notifier;
}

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
    std::vector<char*> rest{argv[0]};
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

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const std::optional<std::string> requested = takeOwnOptions(argc, argv, status);
    if (!requested)
        return status;
    QuintarApplication app(argc, argv);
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

    quintar::StartWindow startWindow(quintar::FindDataFolder(
        {*requested, quintar::ProgramDirectory(), quintar::DevelopmentDataDirectory()}));
    // Catalogue windows: startWindow.setKeyBlankWindowFactory(...), setVehicleWindowFactory(...).
    startWindow.setKeyBlankWindowFactory(
        [](QWidget* parent) { return std::make_unique<quintar::KeyBlankWindow>(parent); });
    startWindow.setVehicleWindowFactory(
        [](QWidget* parent) { return std::make_unique<quintar::VehicleWindow>(parent); });
    QObject::connect(&startWindow, &quintar::StartWindow::unloaded, &app, [] { QCoreApplication::exit(0); });
    // Set before the start-up, so a signal during it ends the program cleanly too.
    const auto signalNotifier = endOnTerminationSignals(startWindow);
    if (!startWindow.load())
        return 1;
    app.setStartWindow(&startWindow);
    startWindow.show();
    status = app.exec();
    app.setStartWindow(nullptr);
    return status;
}
