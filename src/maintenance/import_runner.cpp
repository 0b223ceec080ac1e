#include "maintenance/import_runner.h"

#include "finder/number_index.h"
#include "maintenance/file_names.h"
#include "maintenance/import_engine.h"
#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "store/demo_marker.h"
#include "store/open_store_files.h"
#include "store/server_store.h"
#include "text/win1252.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QProgressDialog>
#include <QWidget>

#include <chrono>
#include <climits>
#include <iostream>

namespace quintar::maintenance {

std::string ProgressTitle(std::int64_t done, std::int64_t total)
{
    return " " + std::to_string(done) + "/ " + std::to_string(total);
}

BusyWindow::BusyWindow(QWidget& window, const std::vector<QWidget*>& disabled)
    : window_(window)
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

namespace {

constexpr std::chrono::milliseconds ProgressBoxStep { 50 };

bool MarkedAsDemo(const OpenStore& store)
{
    return store.isOpen() && HasDemoMarker(*store.database);
}

// The one question on a demo store, in place of the confirmation and of the
// delete-all's own; true on Yes.
bool ConfirmReplacingDemo(const std::string& fileTitle, bool keyBlanks, bool vehicles)
{
    std::string what;
    if (keyBlanks && vehicles)
        what = "Demo-Schl\xFC"
               "sselrohlinge und -Fahrzeuge";
    else if (keyBlanks)
        what = "Demo-Schl\xFC"
               "sselrohlinge";
    else
        what = "Demo-Fahrzeuge";
    Dialogs().beep();
    MessageBoxRequest question;
    question.text = "Der Katalog enth\xE4lt die Demo-Daten. Sollen die " + what + " gel\xF6scht und dann die Daten aus "
        + fileTitle + " importiert werden? Die Bilder der Demo bleiben erhalten.";
    question.title = "Preisliste";
    question.icon = MessageIcon::Exclamation;
    question.buttons = MessageButtons::YesNo;
    question.defaultButton = MessageAnswer::No;
    return Dialogs().messageBox(question) == MessageAnswer::Yes;
}

// Empties each marked catalogue as the delete-all does; the marker goes with
// it. False after a failure, which is reported.
bool EmptyDemo(const CatalogueStores& stores, bool keyBlanks, bool vehicles)
{
    std::string failure;
    {
        Hourglass hourglass;
        const finder::NumberIndexPause pause; // the store is replaced under a rebuild
        for (const Catalogue catalogue : { Catalogue::KeyBlanks, Catalogue::Vehicles }) {
            if (!(catalogue == Catalogue::KeyBlanks ? keyBlanks : vehicles))
                continue;
            OpenStore& store = stores.Of(catalogue);
            try {
                DropTableAndCompact(store, catalogue);
                // A server's table is emptied in place: its marker is removed here.
                if (HasDemoMarker(*store.database))
                    store.database->DeleteTableDef(DemoMarkerTableName);
            } catch (const std::exception& e) {
                failure = std::string("Der Datenbestand konnte nicht gel\xF6scht werden: ") + e.what();
                break;
            }
        }
    }
    if (failure.empty())
        return true;
    Dialogs().messageBox({ failure, ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, MessageAnswer::Ok });
    return false;
}

} // namespace

CatalogueImportRun RunCatalogueImport(
    QWidget& window, const CatalogueStores& stores, Catalogue catalogue, const std::vector<QWidget*>& frames)
{
    CatalogueImportRun run;
    OpenFileRequest request;
    request.title = "Import Datei";
    request.filterName = "dBase (*.DBF)";
    request.filterPattern = "*.DBF";
    request.defaultExtension = "DBF";
    request.initialDirectory = stores.folder;
    const std::optional<std::string> path = Dialogs().openFile(request);
    if (!path)
        return run;
    const std::string title = FileTitle1252(*path);
    if (title.empty())
        return run;
    if (store::IsOpenStoreFile(*path)) {
        Dialogs().messageBox({ ImportError(title, 0, OpenStoreFileReason).what(), ProgramTitle,
            MessageIcon::Exclamation, MessageButtons::Ok, MessageAnswer::Ok });
        return run;
    }

    // The demo's invented numbers never stand beside a real list.
    const bool demoKeyBlanks = MarkedAsDemo(stores.keyBlanks);
    const bool demoVehicles = MarkedAsDemo(stores.vehicles);
    if (catalogue == Catalogue::KeyBlanks ? demoKeyBlanks : demoVehicles) {
        if (!ConfirmReplacingDemo(title, demoKeyBlanks, demoVehicles))
            return run;
        run.demoEmptied = true;
        if (!EmptyDemo(stores, demoKeyBlanks, demoVehicles) || !stores.Of(catalogue).isOpen())
            return run;
    } else {
        MessageBoxRequest confirm;
        confirm.text = "Datenimport aus " + title + " duchf\xFChren?";
        confirm.title = "Preisliste";
        confirm.icon = MessageIcon::Question;
        confirm.buttons = MessageButtons::YesNo;
        confirm.defaultButton = MessageAnswer::No;
        if (Dialogs().messageBox(confirm) != MessageAnswer::Yes)
            return run;
    }

    OpenStore& store = stores.Of(catalogue);
    store::Table& target = *store.table;
    const QString windowTitle = window.windowTitle();
    std::string failure;
    ImportResult result;
    bool cancelled = false;
    {
        BusyWindow busy(window, frames);
        // Cancel stops after the row in hand; the box shows itself once the
        // import takes a moment.
        QProgressDialog progressBox(ToQString("Datenimport aus " + title), QStringLiteral("Abbrechen"), 0, 0, &window);
        progressBox.setObjectName(QStringLiteral("importProgress"));
        progressBox.setWindowTitle(ToQString(ProgramTitle));
        progressBox.setWindowModality(Qt::WindowModal);
        progressBox.setAutoClose(false);
        progressBox.setAutoReset(false);
        progressBox.setMinimumDuration(500);
        // The rows keep the number index current themselves; a rebuild waits.
        const finder::NumberIndexPause pause;
        try {
            // Nothing else adds rows meanwhile, so the table's count is
            // followed here rather than counted again after every row.
            std::int64_t rows = target.RecordCount();
            // On a server, no delete-all or push of another counter meanwhile.
            const store::ServerImportLock importing(*store.database);
            auto boxShown = std::chrono::steady_clock::now() - ProgressBoxStep;
            const ProgressCallback progress = [&](std::int64_t done, std::int64_t total) {
                window.setWindowTitle(ToQString(ProgressTitle(++rows, total)));
                // The box's bar by time: each step lets events through itself.
                const auto now = std::chrono::steady_clock::now();
                if (now - boxShown >= ProgressBoxStep) {
                    boxShown = now;
                    progressBox.setMaximum(static_cast<int>(std::min<std::int64_t>(total, INT_MAX)));
                    progressBox.setValue(static_cast<int>(std::min<std::int64_t>(done, INT_MAX)));
                }
                QCoreApplication::processEvents();
            };
            const CancelCheck cancel = [&] { return cancelled = progressBox.wasCanceled(); };
            const BatchCommits batches = BatchCommits::ByTime(*store.database);
            if (catalogue == Catalogue::KeyBlanks)
                result = ImportKeyBlanks(*path, target, progress, &batches, cancel);
            else
                result = ImportVehicles(*path, target, progress, &batches, cancel);
        } catch (const ImportError& e) {
            failure = e.what();
        } catch (const std::exception& e) {
            failure = "Import aus " + title + " abgebrochen: " + e.what();
        }
    }
    window.setWindowTitle(windowTitle);
    if (!failure.empty()) {
        Dialogs().messageBox(
            { failure, ProgramTitle, MessageIcon::Exclamation, MessageButtons::Ok, MessageAnswer::Ok });
        return run;
    }
    if (result.stopped && cancelled && !StopRequested()) {
        Dialogs().messageBox({ "Import aus " + title + " abgebrochen: " + StoppedImportNote(result) + ".", ProgramTitle,
            MessageIcon::Information, MessageButtons::Ok, MessageAnswer::Ok });
        return run;
    }
    if (result.stopped) {
        std::cerr << StoppedImportNote(result) << std::endl;
        RaiseStopExitStatus(); // the program ends with the import cut short: a failure
        return run;
    }
    run.imported = true;
    return run;
}

} // namespace quintar::maintenance
