#pragma once

// The hidden "Import" item of the two catalogue windows, and what every
// maintenance run that lets events through needs from its window.

#include "maintenance/rebuild.h"
#include "platform/stop_request.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace quintar::maintenance {

// " 124/ 305": each count after one blank, as the progress title shows it.
std::string ProgressTitle(std::int64_t done, std::int64_t total);

// Keeps a window out of the user's reach while a run processes events once
// per row: the given widgets and the window's menu bar are disabled, and
// keys, mouse clicks and close requests to the window are ignored, so no
// other command (closing the window included) can start half-way. Everything
// is put back when the object goes away. Meanwhile a stop request waits for
// the run to return (see PerRowEvents).
class BusyWindow : public QObject {
public:
    BusyWindow(QWidget& window, const std::vector<QWidget*>& disabled);
    ~BusyWindow() override;
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::vector<QPointer<QWidget>> disabled_;
    PerRowEvents perRowEvents_;
};

// What a window import did, for the window to show.
struct CatalogueImportRun {
    bool imported = false; // the whole file is in
    // The demo's tables were emptied first (the stores were replaced): the
    // window shows its page anew.
    bool demoEmptied = false;
};

// "Daten Import" / "&Import": the file dialog, the confirmation, then every
// row of the chosen dBASE file appended to the catalogue's table, the
// progress in the window's title and in a window-modal box with Cancel, the
// window's `frames` disabled meanwhile. Rows are committed in batches of
// about 150 ms. On a store marked as the demo one question takes the place
// of the confirmation: the demo's key blanks and vehicles are emptied first
// (its pictures stay), or nothing happens.
// A failure is reported naming the file and the reason; the title and the
// frames are put back in every case, and rows stored before stay. Cancel
// ends the import after the row in hand and says how many rows are stored;
// a stop request does too, writing "n von m Zeilen gespeichert" to standard
// error.
CatalogueImportRun RunCatalogueImport(
    QWidget& window, const CatalogueStores& stores, Catalogue catalogue, const std::vector<QWidget*>& frames);

} // namespace quintar::maintenance
