#pragma once

// Ends the program when a stop is requested (platform/stop_request.h): by a
// termination signal or after an error no handler expected. The shutdown
// runs from the outermost event loop only: a run that processes events per
// row is left to stop at its next row boundary, and the dialogs and windows
// shown modally above the start window are closed one by one, innermost
// first, until nothing is nested any more.

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace quintar {

class StartWindow;

class OrderlyShutdown : public QObject {
public:
    explicit OrderlyShutdown(StartWindow& startWindow);
    ~OrderlyShutdown() override;

    // SIGTERM (logout, shutdown), SIGINT and SIGHUP request a stop with
    // status 0; the handler only sets the request and wakes the loop.
    // False when the wake-up pipe cannot be made.
    bool catchTerminationSignals();

    // Looks for a request soon; call after RequestStop outside a signal handler.
    void wake();

private:
    void attempt();
    void closeInnermostDialog();

    StartWindow& startWindow_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool retryPending_ = false;
};

} // namespace quintar
