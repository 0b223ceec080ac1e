#include "windows/text_box_edit.h"

#include <QFocusEvent>

namespace quintar {

namespace {
// Focus changes that are no enter or leave of the user's: a menu or pop-up,
// the menu bar's Alt, another program's window.
bool Passing(const QEvent& event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || reason == Qt::MenuBarFocusReason;
}
} // namespace

bool TextBoxEdit::Entered(const QEvent& event)
{
    if (event.type() != QEvent::FocusIn || open_)
        return false;
    open_ = true;
    return true;
}

bool TextBoxEdit::Left(const QEvent& event)
{
    if (event.type() != QEvent::FocusOut || !open_ || Passing(event))
        return false;
    open_ = false;
    return true;
}

bool TextBoxEdit::End()
{
    const bool was = open_;
    open_ = false;
    return was;
}

} // namespace quintar
