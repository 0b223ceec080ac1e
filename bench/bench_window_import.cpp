// The key-blank window's import as a whole process, for a side-by-side
// timing with quintar-admin import-keyblanks on the same price list: the
// program as app/main.cpp sets it up on DATA, the key-blank window opened,
// "Daten Import" run on FILE.DBF (chosen and confirmed), then the program ends.
//
//   bench_window_import DATA FILE.DBF
//
// Time it from outside, beside the command line, e.g. with /usr/bin/time -v:
//   quintar-admin --data D1 create; quintar-admin --data D2 create
//   QT_QPA_PLATFORM=offscreen build/bench/bench_window_import D1 PREISE.DBF
//   build/app/quintar-admin --data D2 import-keyblanks PREISE.DBF

#include "shell/orderly_shutdown.h"
#include "shell/quintar_application.h"
#include "shell/start_window.h"
#include "support/importing_dialogs.h"
#include "windows/keyblank_window.h"

#include <QPointer>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: bench_window_import DATA FILE.DBF" << std::endl;
        return 2;
    }
    quintar::QuintarApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    quintar::test::ImportingDialogs dialogs(argv[2]);
    quintar::SetDialogs(&dialogs);

    quintar::StartWindow startWindow { quintar::DataFolder(argv[1]) };
    QPointer<quintar::KeyBlankWindow> window;
    startWindow.setKeyBlankWindowFactory([&window](quintar::AppState& state, QWidget* parent) {
        auto made = std::make_unique<quintar::KeyBlankWindow>(state, parent);
        window = made.get();
        // Once shown: the import, then the window closes and the program ends.
        QTimer::singleShot(0, made.get(), [&window] {
            window->importCatalogue();
            window->reject();
        });
        return made;
    });
    QObject::connect(&startWindow, &quintar::StartWindow::unloaded, &app, [] { QCoreApplication::exit(0); });
    quintar::OrderlyShutdown shutdown(startWindow);
    if (!startWindow.load())
        return 1;
    app.setShutdown(&shutdown);
    startWindow.show();
    // The key-blank window is modal: once it closes, the start window is closed too.
    QTimer::singleShot(0, &startWindow, [&startWindow] {
        startWindow.Command1_Click();
        startWindow.Command3_Click();
    });
    const int status = app.exec();
    app.setShutdown(nullptr);
    quintar::SetDialogs(nullptr);
    return status;
}
