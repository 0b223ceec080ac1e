#pragma once

#include <QEvent>

namespace quintar {

// One text box's edit: entered when the user moves into it, left when the
// user moves out by mouse, Tab or Backtab, or the window itself moves the
// focus. A menu or pop-up opening, or another program taking the focus, is
// neither: the edit goes on when the focus comes back.
class TextBoxEdit {
public:
    // True when `event` begins an edit.
    bool Entered(const QEvent& event);
    // True when `event` ends the edit.
    bool Left(const QEvent& event);
    // Ends the edit without a focus change (the window closes); true when one was open.
    bool End();
    bool Open() const { return open_; }

private:
    bool open_ = false;
};

} // namespace quintar
