// quintar: the catalogue program.

#include "keyblank/keyblank_window.h"
#include "platform/directories.h"
#include "platform/qt_dialog_service.h"
#include "shell/start_window.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace {

// An error no handler expected ends the program cleanly: reported in a box
// titled "Quintar II", stores closed, settings written.
class QuintarApplication final : public QApplication {
public:
    using QApplication::QApplication;

    void setStartWindow(quintar::StartWindow* window) { startWindow_ = window; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            endAfter(error.what());
        } catch (...) {
            endAfter("Unbekannter Fehler");
        }
        return false;
    }

private:
    void endAfter(const char* text)
    {
        if (ending_)
            return; // handlers still unwinding after the first error
        ending_ = true;
        quintar::Dialogs().message(text, quintar::MessageIcon::Stop);
        if (startWindow_)
            startWindow_->close();
        if (startWindow_)
            startWindow_->unload(); // also when the close was not delivered
        exit(1); // leaves every event loop, modal ones included
    }

    quintar::StartWindow* startWindow_ = nullptr;
    bool ending_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QuintarApplication app(argc, argv);
    // The program ends with the start window's shutdown, not when the last
    // window happens to close (the start window hides behind the catalogues).
    QApplication::setQuitOnLastWindowClosed(false);
    quintar::QtDialogService dialogs;
    quintar::SetDialogs(&dialogs);

    quintar::StartWindow startWindow(quintar::ProgramDirectory());
    // Catalogue windows: startWindow.setKeyBlankWindowFactory(...), setVehicleWindowFactory(...).
    startWindow.setKeyBlankWindowFactory(
        [](QWidget* parent) { return std::make_unique<quintar::KeyBlankWindow>(parent); });
    QObject::connect(&startWindow, &quintar::StartWindow::unloaded, &app, [] { QCoreApplication::quit(); });
    if (!startWindow.load())
        return 1;
    app.setStartWindow(&startWindow);
    startWindow.show();
    const int status = app.exec();
    app.setStartWindow(nullptr);
    return status;
}
