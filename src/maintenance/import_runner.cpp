#include "maintenance/import_runner.h"

#include "finder/number_index.h"
#include "maintenance/file_names.h"
#include "maintenance/import_engine.h"
#include "maintenance/sheet_import.h"
#include "maintenance/sheet_preview_dialog.h"
#include "platform/dialog_service.h"
#include "platform/stop_request.h"
#include "store/catalogue_schema.h"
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
#include <functional>
#include <iostream>
#include <optional>
#include <utility>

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
// Rows of a list the preview shows as they will be stored.
constexpr std::size_t PreviewRows = 12;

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

// The file dialog of both imports: dBASE first, as it always was, then the
// spreadsheets; the file's kind is told by its content afterwards.
std::optional<std::string> ChooseImportFile(const std::string& folder)
{
    OpenFileRequest request;
    request.title = "Import Datei";
    request.filters = { { "dBase (*.DBF)", "*.DBF" }, { "Tabellen (*.XLSX, *.ODS, *.CSV)", "*.XLSX *.ODS *.CSV" },
        { "Excel (*.XLSX)", "*.XLSX" }, { "OpenDocument (*.ODS)", "*.ODS" }, { "CSV (*.CSV)", "*.CSV" },
        { "Alle Dateien (*.*)", "*" } };
    request.defaultExtension = "DBF";
    request.initialDirectory = folder;
    return Dialogs().openFile(request);
}

void Report(const std::string& text, MessageIcon icon)
{
    Dialogs().messageBox({ text, ProgramTitle, icon, MessageButtons::Ok, MessageAnswer::Ok });
}

// The question before a dBASE import; on a demo store the one question
// that empties it first. True to go on.
bool ConfirmDbaseImport(
    const CatalogueStores& stores, Catalogue catalogue, const std::string& title, CatalogueImportRun& run)
{
    // The demo's invented numbers never stand beside a real list.
    const bool demoKeyBlanks = MarkedAsDemo(stores.keyBlanks);
    const bool demoVehicles = MarkedAsDemo(stores.vehicles);
    if (catalogue == Catalogue::KeyBlanks ? demoKeyBlanks : demoVehicles) {
        if (!ConfirmReplacingDemo(title, demoKeyBlanks, demoVehicles))
            return false;
        run.demoEmptied = true;
        return EmptyDemo(stores, demoKeyBlanks, demoVehicles) && stores.Of(catalogue).isOpen();
    }
    MessageBoxRequest confirm;
    confirm.text = "Datenimport aus " + title + " duchf\xFChren?";
    confirm.title = "Preisliste";
    confirm.icon = MessageIcon::Question;
    confirm.buttons = MessageButtons::YesNo;
    confirm.defaultButton = MessageAnswer::No;
    return Dialogs().messageBox(confirm) == MessageAnswer::Yes;
}

// The rows of an import, given the progress to report, the batches to
// commit in and the cancel to ask; true when they stopped early.
using ImportRowsStep = std::function<bool(const ProgressCallback&, const BatchCommits&, const CancelCheck&)>;

// How the title counts: the table's rows (the dBASE import), or the list's
// rows read of `total`.
struct TitleCount {
    bool tableRows = true;
    std::int64_t total = 0;
};

struct RowsOutcome {
    std::string failure; // the message, after a failure
    bool stopped = false;
    bool cancelled = false; // by the progress box
};

// Runs `rows` with the window busy: the progress in its title and in a
// window-modal box with Cancel, rows committed in batches of about 150 ms,
// the number index kept by the rows themselves.
RowsOutcome ImportRows(QWidget& window, OpenStore& store, const std::vector<QWidget*>& frames, const std::string& title,
    TitleCount count, const ImportRowsStep& rows)
{
    RowsOutcome outcome;
    const QString windowTitle = window.windowTitle();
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
            std::int64_t counted = count.tableRows ? store.table->RecordCount() : 0;
            // On a server, no delete-all or push of another counter meanwhile.
            const store::ServerImportLock importing(*store.database);
            auto boxShown = std::chrono::steady_clock::now() - ProgressBoxStep;
            const ProgressCallback progress = [&](std::int64_t done, std::int64_t total) {
                window.setWindowTitle(ToQString(ProgressTitle(++counted, count.tableRows ? total : count.total)));
                // The box's bar by time: each step lets events through itself.
                const auto now = std::chrono::steady_clock::now();
                if (now - boxShown >= ProgressBoxStep) {
                    boxShown = now;
                    progressBox.setMaximum(static_cast<int>(std::min<std::int64_t>(total, INT_MAX)));
                    progressBox.setValue(static_cast<int>(std::min<std::int64_t>(done, INT_MAX)));
                }
                QCoreApplication::processEvents();
            };
            const CancelCheck cancel = [&] { return outcome.cancelled = progressBox.wasCanceled(); };
            outcome.stopped = rows(progress, BatchCommits::ByTime(*store.database), cancel);
        } catch (const ImportError& e) {
            outcome.failure = e.what();
        } catch (const std::exception& e) {
            outcome.failure = "Import aus " + title + " abgebrochen: " + e.what();
        }
    }
    window.setWindowTitle(windowTitle);
    return outcome;
}

// Says how an import ended: a failure, a Cancel with the rows stored, or a
// stop request (the program is ending, a failure) on standard error. True
// when the whole file is in.
bool Settle(const RowsOutcome& outcome, const std::string& title, const std::string& storedNote)
{
    if (!outcome.failure.empty()) {
        Report(outcome.failure, MessageIcon::Exclamation);
        return false;
    }
    if (outcome.stopped && outcome.cancelled && !StopRequested()) {
        Report("Import aus " + title + " abgebrochen: " + storedNote + ".", MessageIcon::Information);
        return false;
    }
    if (outcome.stopped) {
        std::cerr << storedNote << std::endl;
        RaiseStopExitStatus(); // the program ends with the import cut short: a failure
        return false;
    }
    return true;
}

CatalogueImportRun RunDbaseImport(QWidget& window, const CatalogueStores& stores, Catalogue catalogue,
    const std::vector<QWidget*>& frames, const std::string& path, const std::string& title)
{
    CatalogueImportRun run;
    if (!ConfirmDbaseImport(stores, catalogue, title, run))
        return run;
    OpenStore& store = stores.Of(catalogue);
    ImportResult result;
    const RowsOutcome outcome = ImportRows(window, store, frames, title, {},
        [&](const ProgressCallback& progress, const BatchCommits& batches, const CancelCheck& cancel) {
            result = catalogue == Catalogue::KeyBlanks ? ImportKeyBlanks(path, *store.table, progress, &batches, cancel)
                                                       : ImportVehicles(path, *store.table, progress, &batches, cancel);
            return result.stopped;
        });
    run.imported = Settle(outcome, title, StoppedImportNote(result));
    return run;
}

// A cursor of its own on the notes, for notes that follow their blank's
// replaced number; none when the notes are unavailable.
class NotesCursor {
public:
    explicit NotesCursor(const OpenStore* notes)
    {
        if (notes && notes->isOpen())
            table_ = notes->database->OpenTable(schema::NotesTableName);
    }
    ~NotesCursor()
    {
        if (table_)
            table_->Close();
    }
    NotesCursor(const NotesCursor&) = delete;
    NotesCursor& operator=(const NotesCursor&) = delete;
    store::Table* get() const { return table_.get(); }

private:
    std::unique_ptr<store::Table> table_;
};

// The preview in place of the confirmation: its Import gives the options
// (and their counts), its Cancel nothing.
std::optional<std::pair<SheetImportOptions, SheetImportReport>> PreviewSheet(QWidget& window, OpenStore& store,
    Catalogue catalogue, const std::string& path, const std::string& title, bool demo)
{
    const SheetPreviewDialog::DryRun dryRun = [&](SheetImportOptions options) {
        options.dryRun = true;
        options.asIfEmpty = demo;
        options.sampleRows = PreviewRows;
        const Hourglass hourglass;
        return ImportSheet(path, *store.database, *store.table, options);
    };
    SheetImportOptions options;
    options.kind = catalogue == Catalogue::KeyBlanks ? ListKind::KeyBlanks : ListKind::Vehicles;
    SheetImportReport report;
    try {
        report = dryRun(options);
    } catch (const ImportError& e) {
        Report(e.what(), MessageIcon::Exclamation);
        return std::nullopt;
    } catch (const std::exception& e) {
        Report("Import aus " + title + " abgebrochen: " + e.what(), MessageIcon::Exclamation);
        return std::nullopt;
    }
    SheetPreviewDialog preview(&window, title, options, report, dryRun, demo);
    if (Dialogs().runDialog(preview) != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(preview.options(), preview.report());
}

CatalogueImportRun RunSheetImport(QWidget& window, const CatalogueStores& stores, Catalogue catalogue,
    const std::vector<QWidget*>& frames, const std::string& path, const std::string& title)
{
    CatalogueImportRun run;
    const bool demoKeyBlanks = MarkedAsDemo(stores.keyBlanks);
    const bool demoVehicles = MarkedAsDemo(stores.vehicles);
    const bool demo = catalogue == Catalogue::KeyBlanks ? demoKeyBlanks : demoVehicles;
    OpenStore& store = stores.Of(catalogue);
    auto chosen = PreviewSheet(window, store, catalogue, path, title, demo);
    if (!chosen)
        return run;
    SheetImportOptions& options = chosen->first;
    const SheetImportReport& planned = chosen->second;
    if (demo) {
        if (!ConfirmReplacingDemo(title, demoKeyBlanks, demoVehicles))
            return run;
        run.demoEmptied = true;
        if (!EmptyDemo(stores, demoKeyBlanks, demoVehicles) || !store.isOpen())
            return run;
    }
    SheetImportReport result;
    RowsOutcome outcome;
    try {
        const NotesCursor notes(options.overwrite ? stores.notes : nullptr);
        options.notes = notes.get();
        outcome = ImportRows(window, store, frames, title, { false, planned.rowsRead },
            [&](const ProgressCallback& progress, const BatchCommits& batches, const CancelCheck& cancel) {
                result = ImportSheet(path, *store.database, *store.table, options, progress, &batches, cancel);
                return result.stopped;
            });
    } catch (const std::exception& e) {
        outcome.failure = "Import aus " + title + " abgebrochen: " + e.what();
    }
    ImportResult stored;
    stored.rowsStored = result.rowsCommitted;
    stored.sourceRows = planned.added + planned.updated;
    run.imported = Settle(outcome, title, StoppedImportNote(stored));
    if (run.imported)
        Report(SheetImportSummary(title, result, options.overwrite), MessageIcon::Information);
    return run;
}

} // namespace

CatalogueImportRun RunCatalogueImport(
    QWidget& window, const CatalogueStores& stores, Catalogue catalogue, const std::vector<QWidget*>& frames)
{
    const std::optional<std::string> path = ChooseImportFile(stores.folder);
    if (!path)
        return {};
    const std::string title = FileTitle1252(*path);
    if (title.empty())
        return {};
    if (store::IsOpenStoreFile(*path)) {
        Report(ImportError(title, 0, OpenStoreFileReason).what(), MessageIcon::Exclamation);
        return {};
    }
    if (IsDbaseFile(*path))
        return RunDbaseImport(window, stores, catalogue, frames, *path, title);
    return RunSheetImport(window, stores, catalogue, frames, *path, title);
}

} // namespace quintar::maintenance
