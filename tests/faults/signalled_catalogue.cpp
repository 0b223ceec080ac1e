// The catalogue program as app/main.cpp sets it up, on a given data folder,
// with the key-blank window open and its import under way, for the signal
// tests. It prints one line when the moment to signal it has come:
//   signalled_catalogue DATA import FILE.DBF   "importing" once the import stores rows
//   signalled_catalogue DATA dialog            "dialog" while the import's file dialog is open

#include "keyblank/keyblank_window.h"
#include "platform/qt_dialog_service.h"
#include "shell/orderly_shutdown.h"
#include "shell/quintar_application.h"
#include "shell/start_window.h"
#include "support/importing_dialogs.h"

#include <QFileDialog>
#include <QTimer>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string data = argv[1];
    const bool importing = std::strcmp(argv[2], "import") == 0;
    quintar::QuintarApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<quintar::DialogService> dialogs;
    if (importing && argc > 3)
        dialogs = std::make_unique<quintar::test::ImportingDialogs>(argv[3]);
    else
        dialogs = std::make_unique<quintar::QtDialogService>();
    quintar::SetDialogs(dialogs.get());

    quintar::StartWindow startWindow{quintar::DataFolder(data)};
    QPointer<quintar::KeyBlankWindow> window;
    startWindow.setKeyBlankWindowFactory([&window](quintar::AppState& state, QWidget* parent) {
        auto made = std::make_unique<quintar::KeyBlankWindow>(state, parent);
        window = made.get();
        return made;
    });
    QObject::connect(&startWindow, &quintar::StartWindow::unloaded, &app, [] { QCoreApplication::exit(0); });
    quintar::OrderlyShutdown shutdown(startWindow);
    shutdown.catchTerminationSignals();
    if (!startWindow.load())
        return 1;
    app.setShutdown(&shutdown);
    startWindow.show();

    QTimer::singleShot(0, &startWindow, [&startWindow] { startWindow.Command1_Click(); });
    bool started = false;
    bool told = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window && !started) {
            started = true;
            QTimer::singleShot(0, window, [&window] { window->mm_datei_import_Click(); });
        }
        const bool moment = importing ? window && window->windowTitle().contains('/')
                                      : qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        if (moment && !told) {
            told = true;
            std::cout << (importing ? "importing" : "dialog") << std::endl;
        }
    });
    watch.start(5);
    const int status = app.exec();
    app.setShutdown(nullptr);
    quintar::SetDialogs(nullptr);
    return status;
}
