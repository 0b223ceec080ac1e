#pragma once

// The user's actions in one catalogue window. Before each (a key, a click,
// the wheel) the window may bring its page up to date, so other counters'
// changes show before the action acts on the page. A server lost under an
// action ends only that action: it is reported in one message, and the
// window stays as it was (a note being typed stays in its box).

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace quintar {

class UserActions final : public QObject {
public:
    // `before` runs before each key, click or wheel turn, with the control
    // it goes to; false drops the input (the person chose to stay where
    // they were).
    explicit UserActions(std::function<bool(QWidget& control, const QEvent& event)> before);

    // Runs an action (a handler): a lost server ends it and is reported,
    // once for all the handlers one input runs. Any other error goes on to
    // the program's general handler.
    void Run(const std::function<void()>& action);
    // The same as a handler to connect to a signal.
    std::function<void()> Guarded(std::function<void()> action);

    // An input event on `control`, one of the window's: true when it is
    // dropped (the rest of a dropped click goes with it).
    bool Drops(QWidget& control, const QEvent& event);

private:
    std::function<bool(QWidget&, const QEvent&)> before_;
    bool lostReported_ = false;
    bool droppingMouse_ = false; // a press was dropped: so are its drag and release
};

} // namespace quintar
