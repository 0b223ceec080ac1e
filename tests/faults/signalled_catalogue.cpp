// The catalogue program as app/main.cpp sets it up, on a given data folder,
// with the key-blank window open and its import under way, for the signal
// tests. It prints one line when the moment to signal it has come:
//   signalled_catalogue DATA import FILE.DBF   "importing" once the import stores rows
//   signalled_catalogue DATA import FILE.DBF dialog
//                                              the same, FILE.DBF chosen in the import's
//                                              own file dialog (typed into its name
//                                              box) once it has listed DATA
//   signalled_catalogue DATA dialog            "dialog" while the import's file dialog is open
// Or it looks a number up in the finder window (Ctrl+F, TEXT typed) and
// prints each message box as "box: TEXT" and, a second later, the rows found
// as "found: NUMBER", then "done" (its end is then the test's to ask for):
//   signalled_catalogue DATA find TEXT

#include "finder/finder_window.h"
#include "platform/qt_dialog_service.h"
#include "shell/orderly_shutdown.h"
#include "shell/quintar_application.h"
#include "shell/start_window.h"
#include "support/importing_dialogs.h"
#include "windows/keyblank_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Every box on stdout, answered with its default button.
class PrintingDialogs final : public quintar::DialogService {
public:
    void beep() override { }
    void setMousePointer(quintar::MousePointer) override { }
    quintar::MessageAnswer messageBox(const quintar::MessageBoxRequest& request) override
    {
        std::cout << "box: " << request.text << std::endl;
        return request.defaultButton;
    }
    std::optional<std::string> openFile(const quintar::OpenFileRequest&) override { return std::nullopt; }
};

// The import's file dialog, Qt's own as the program shows it, given `file`
// once it has had time to list its folder (names, icons and types are
// fetched in a thread of its own); every box as ImportingDialogs answers it.
class FileDialogImporting final : public quintar::DialogService {
public:
    explicit FileDialogImporting(std::string file)
        : file_(std::move(file))
        , boxes_(file_)
    {
    }
    void beep() override { }
    void setMousePointer(quintar::MousePointer) override { }
    quintar::MessageAnswer messageBox(const quintar::MessageBoxRequest& request) override
    {
        return boxes_.messageBox(request);
    }
    std::optional<std::string> openFile(const quintar::OpenFileRequest& request) override
    {
        QTimer::singleShot(1500, [file = QString::fromLocal8Bit(file_.c_str())] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!name)
                return;
            // Typed into its name box, as a user would, and Enter.
            name->setFocus();
            QTest::keyClicks(name, file);
            QTest::keyClick(name, Qt::Key_Return);
        });
        return files_.openFile(request);
    }

private:
    std::string file_;
    quintar::test::ImportingDialogs boxes_;
    quintar::QtDialogService files_;
};

// Ctrl+F in the window; `text` typed into the finder once it is up.
void Find(quintar::KeyBlankWindow& window, const QString& text)
{
    QTimer::singleShot(0, [text] {
        auto* finder = qobject_cast<quintar::finder::FinderWindow*>(QApplication::activeModalWidget());
        if (!finder)
            return;
        QTest::keyClicks(finder->findChild<QLineEdit*>("Text1"), text);
        QTimer::singleShot(1000, finder, [finder] {
            QAbstractItemModel* model = finder->findChild<QTreeView*>("List1")->model();
            for (int r = 0; r < model->rowCount(); ++r)
                std::cout << "found: " << model->index(r, 1).data().toString().toStdString() << std::endl;
            std::cout << "done" << std::endl;
        });
    });
    window.findChild<QAction*>("mm_datei_finden")->trigger(); // Ctrl+F
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string data = argv[1];
    const bool importing = std::strcmp(argv[2], "import") == 0;
    const bool finding = std::strcmp(argv[2], "find") == 0 && argc > 3;
    quintar::QuintarApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<quintar::DialogService> dialogs;
    if (importing && argc > 4 && std::strcmp(argv[4], "dialog") == 0)
        dialogs = std::make_unique<FileDialogImporting>(argv[3]);
    else if (importing && argc > 3)
        dialogs = std::make_unique<quintar::test::ImportingDialogs>(argv[3]);
    else if (finding)
        dialogs = std::make_unique<PrintingDialogs>();
    else
        dialogs = std::make_unique<quintar::QtDialogService>();
    quintar::SetDialogs(dialogs.get());

    quintar::StartWindow startWindow { quintar::DataFolder(data) };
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
    QString lastTitle;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window && !started && (!finding || window->isActiveWindow())) {
            started = true;
            if (finding)
                QTimer::singleShot(0, window, [&window, &argv] { Find(*window, QString::fromLocal8Bit(argv[3])); });
            else
                QTimer::singleShot(0, window, [&window] { window->importCatalogue(); });
        }
        if (finding)
            return;
        const bool moment = importing ? window && window->windowTitle().contains('/')
                                      : qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        if (moment && !told) {
            told = true;
            std::cout << (importing ? "importing" : "dialog") << std::endl;
        }
        if (importing && window && window->windowTitle() != lastTitle) {
            lastTitle = window->windowTitle();
            std::cout << "title " << lastTitle.toStdString() << std::endl; // " done/ total" while importing
        }
    });
    watch.start(5);
    const int status = app.exec();
    app.setShutdown(nullptr);
    quintar::SetDialogs(nullptr);
    return status;
}
