#include "maintenance/import_runner.h"

#include "finder/number_index.h"
#include "maintenance/file_names.h"
#include "maintenance/import_engine.h"
#include "platform/dialog_service.h"
#include "shell/app_state.h"
#include "store/server_store.h"
#include "text/win1252.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QWidget>

#include <iostream>

namespace quintar::maintenance {

std::string ProgressTitle(std::int64_t done, std::int64_t total)
{
    return " " + std::to_string(done) + "/ " + std::to_string(total);
}

BusyWindow::BusyWindow(QWidget& window, const std::vector<QWidget*>& disabled) : window_(window)
{
    std::vector<QWidget*> widgets = disabled;
    if (QMenuBar* menuBar = window.findChild<QMenuBar*>())
        widgets.push_back(menuBar);
    for (QWidget* widget : widgets) {
        if (widget && widget->isEnabled()) {
            widget->setEnabled(false);
            disabled_.emplace_back(widget);
        }
    }
    qApp->installEventFilter(this);
}

BusyWindow::~BusyWindow()
{
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& widget : disabled_)
        if (widget)
            widget->setEnabled(true);
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != &window_ && !window_.isAncestorOf(widget)))
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken here, so no menu shortcut fires; the key itself is dropped below.
        event->accept();
        return true;
    case QEvent::Close:
        event->ignore();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool RunCatalogueImport(QWidget& window, Catalogue catalogue, const std::vector<QWidget*>& frames)
{
    AppState& state = State();
    OpenFileRequest request;
    request.title = "Import Datei";
    request.filterName = "dBase (*.DBF)";
    request.filterPattern = "*.DBF";
    request.defaultExtension = "DBF";
    request.initialDirectory = state.DataDirectory;
    const std::optional<std::string> path = Dialogs().openFile(request);
    if (!path)
        return false;
    const std::string title = FileTitle1252(*path);
    if (title.empty())
        return false;

    MessageBoxRequest confirm;
    confirm.text = "Datenimport aus " + title + " duchf\xFChren?";
    confirm.title = "Preisliste";
    confirm.icon = MessageIcon::Question;
    confirm.buttons = MessageButtons::YesNo;
    confirm.defaultButton = MessageAnswer::No;
    if (Dialogs().messageBox(confirm) != MessageAnswer::Yes)
        return false;

    store::Table& target = catalogue == Catalogue::KeyBlanks ? state.KeyBlankTable() : state.VehicleTable();
    const QString windowTitle = window.windowTitle();
    std::string failure;
    ImportResult result;
    {
        BusyWindow busy(window, frames);
        // The rows keep the number index current themselves; a rebuild waits.
        const finder::NumberIndexPause pause;
        try {
            // Nothing else adds rows meanwhile, so the table's count is
            // followed here rather than counted again after every row.
            std::int64_t rows = target.RecordCount();
            // On a server, no delete-all or push of another counter meanwhile.
            const store::ServerImportLock importing(catalogue == Catalogue::KeyBlanks ? *state.KeyBlanks.database
                                                                                      : *state.Vehicles.database);
            const ProgressCallback progress = [&](std::int64_t, std::int64_t total) {
                window.setWindowTitle(ToQString(ProgressTitle(++rows, total)));
                QCoreApplication::processEvents();
            };
            if (catalogue == Catalogue::KeyBlanks)
                result = ImportKeyBlanks(*path, target, progress);
            else
                result = ImportVehicles(*path, target, progress);
        } catch (const ImportError& e) {
            failure = e.what();
        } catch (const std::exception& e) {
            failure = "Import aus " + title + " abgebrochen: " + e.what();
        }
    }
    window.setWindowTitle(windowTitle);
    if (!failure.empty()) {
        Dialogs().messageBox({failure, ProgramTitle, MessageIcon::Exclamation, MessageButtons::Ok, MessageAnswer::Ok});
        return false;
    }
    if (result.stopped) {
        std::cerr << StoppedImportNote(result) << std::endl;
        return false;
    }
    return true;
}

} // namespace quintar::maintenance
