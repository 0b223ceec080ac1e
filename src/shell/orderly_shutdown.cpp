#include "shell/orderly_shutdown.h"

#include "platform/stop_request.h"
#include "shell/start_window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quintar {

namespace {

// Written by the signal handler to wake the event loop.
int wakePipe[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const int savedErrno = errno;
    RequestStop(0);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

// How often a pending stop looks again while something nested still runs.
constexpr int RetryMs = 20;

} // namespace

OrderlyShutdown::OrderlyShutdown(StartWindow& startWindow)
    : startWindow_(startWindow)
{
}

OrderlyShutdown::~OrderlyShutdown() = default;

bool OrderlyShutdown::catchTerminationSignals()
{
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(wakePipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char byte;
        while (::read(wakePipe[0], &byte, 1) > 0) { }
        attempt();
    });
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
    return true;
}

void OrderlyShutdown::wake()
{
    QTimer::singleShot(0, this, [this] { attempt(); });
}

void OrderlyShutdown::attempt()
{
    if (!StopRequested())
        return;
    // A run with per-row events ends by itself at its next row (its window
    // refuses to close meanwhile); the dialogs above the start window are
    // closed, and the outer loop comes back here.
    const bool nested = PerRowEventsActive() || QThread::currentThread()->loopLevel() > 1;
    if (nested) {
        closeInnermostDialog();
        if (!retryPending_) {
            retryPending_ = true;
            QTimer::singleShot(RetryMs, this, [this] {
                retryPending_ = false;
                attempt();
            });
        }
        return;
    }
    startWindow_.close();
    startWindow_.unload(); // also when the close was not delivered
    QCoreApplication::exit(StopExitStatus());
}

void OrderlyShutdown::closeInnermostDialog()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    else if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

} // namespace quintar
