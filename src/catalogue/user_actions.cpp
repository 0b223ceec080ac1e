#include "catalogue/user_actions.h"

#include "platform/dialog_service.h"
#include "store/server_store.h"
#include "store/store.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quintar {

UserActions::UserActions(QWidget& window, std::function<bool(QWidget&, const QEvent&)> before)
    : window_(window)
    , before_(std::move(before))
{
    // Application-wide: a click reaches a list's viewport or a button, never
    // the window itself.
    qApp->installEventFilter(this);
}

UserActions::~UserActions()
{
    qApp->removeEventFilter(this);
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

bool UserActions::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        if (!watched->isWidgetType())
            break;
        auto* control = static_cast<QWidget*>(watched);
        if (control->window() != &window_ || !window_.isVisible())
            break;
        bool goOn = true;
        Run([&] { goOn = before_(*control, *event); });
        const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (mouse)
            droppingMouse_ = !goOn;
        if (!goOn)
            return true;
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The rest of a dropped click (a drag, the release) is dropped with it.
        if (droppingMouse_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_) {
            if (event->type() == QEvent::MouseButtonRelease)
                droppingMouse_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quintar
