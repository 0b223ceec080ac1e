#include "shell/quintar_application.h"

#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "shell/orderly_shutdown.h"

#include <exception>

namespace quintar {

bool QuintarApplication::notify(QObject* receiver, QEvent* event)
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

void QuintarApplication::endAfter(const char* text)
{
    if (ending_)
        return; // handlers still unwinding after the first error
    ending_ = true;
    Dialogs().message(text, MessageIcon::Stop);
    RequestStop(1);
    if (shutdown_)
        shutdown_->wake();
    else
        exit(1); // before the start window is up there is no state to close
}

} // namespace quintar
