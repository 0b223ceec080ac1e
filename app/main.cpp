// quintar: the catalogue program.

#include "keyblank/keyblank_window.h"
#include "platform/directories.h"
#include "platform/qt_dialog_service.h"
#include "shell/start_window.h"
#include "vehicle/vehicle_window.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <exception>
#include <memory>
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

} // namespace

int main(int argc, char** argv)
{
    QuintarApplication app(argc, argv);
    // The program ends with the start window's shutdown, not when the last
    // window happens to close (the start window hides behind the catalogues).
    QApplication::setQuitOnLastWindowClosed(false);
    quintar::QtDialogService dialogs;
    quintar::SetDialogs(&dialogs);

    quintar::StartWindow startWindow(quintar::ProgramDirectory());
    // Catalogue windows: startWindow.setKeyBlankWindowFactory(...), setVehicleWindowFactory(...).
    startWindow.setKeyBlankWindowFactory(
        [](QWidget* parent) { return std::make_unique<quintar::KeyBlankWindow>(parent); });
    startWindow.setVehicleWindowFactory(
        [](QWidget* parent) { return std::make_unique<quintar::VehicleWindow>(parent); });
    QObject::connect(&startWindow, &quintar::StartWindow::unloaded, &app, [] { QCoreApplication::exit(0); });
    if (!startWindow.load())
        return 1;
    app.setStartWindow(&startWindow);
    const auto signalNotifier = endOnTerminationSignals(startWindow);
    startWindow.show();
    const int status = app.exec();
    app.setStartWindow(nullptr);
    return status;
}
