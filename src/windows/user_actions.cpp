#include "windows/user_actions.h"

#include "platform/dialog_service.h"
#include "store/server_store.h"
#include "store/store.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quintar {

UserActions::UserActions(std::function<bool(QWidget&, const QEvent&)> before)
    : before_(std::move(before))
{
}

void UserActions::Run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const store::ServerLost& error) {
        // One user action may run several handlers (a note saved as the
        // focus leaves its box, then the click): one message for them all,
        // until the program waits for the next input again.
        if (lostReported_)
            return;
        lostReported_ = true;
        Dialogs().message(error.what(), MessageIcon::Stop);
        // Once the program waits for input again, the next action tries the
        // server anew.
        QTimer::singleShot(0, this, [this] {
            lostReported_ = false;
            store::ForgetServerFailures();
        });
    }
}

std::function<void()> UserActions::Guarded(std::function<void()> action)
{
    return [this, action = std::move(action)] { Run(action); };
}

bool UserActions::Drops(QWidget& control, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        bool goOn = true;
        Run([&] { goOn = before_(control, event); });
        if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick)
            droppingMouse_ = !goOn;
        return !goOn;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (!droppingMouse_)
            return false;
        if (event.type() == QEvent::MouseButtonRelease)
            droppingMouse_ = false;
        return true;
    default:
        return false;
    }
}

} // namespace quintar
