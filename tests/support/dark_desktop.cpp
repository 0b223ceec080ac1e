/*
 * Swaps the application palette for a dark one while the object lives, keeping the palette found
 * at construction and restoring it in the destructor.
 */
#include "support/dark_desktop.h"

#include <QApplication>
#include <QColor>

namespace quintar::test {

DarkDesktopTheme::DarkDesktopTheme()
    : desktop_(QApplication::palette())
{
    // Starts from the desktop palette so the roles not set here keep their colours.
    QPalette dark = desktop_;
    for (auto role : { QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase })
        dark.setColor(role, QColor(0x20, 0x20, 0x20));
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(role, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(dark);
}

DarkDesktopTheme::~DarkDesktopTheme()
{
    QApplication::setPalette(desktop_);
}

} // namespace quintar::test
