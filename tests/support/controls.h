#pragma once

// A window's control by its object name, as the window's documentation
// names it ("List1", "Command12", "mm_datei_löschen"). A missing control
// ends the program with its name, so a test never reads through null.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace quintar::test {

template <typename Control> Control* Find(const QObject& window, const char* name)
{
    auto* control = window.findChild<Control*>(QString::fromUtf8(name));
    if (!control)
        qFatal("no control named %s", name);
    return control;
}

} // namespace quintar::test
