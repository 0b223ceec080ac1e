#pragma once

// The process-wide state: settings, supplier names, the maintenance code and
// the four stores with their shared cursors; what one window alone needs
// lives in that window. One AppState is created at start-up and destroyed at
// shutdown; windows get it from their factories and own none of it.

#include "finder/finder_sources.h"
#include "shell/user_settings.h"
#include "store/open_store.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quintar {

using store::OpenStore;

struct AppState {
    // Directories end in "/".
    std::string DataDirectory;
    std::string WindowsDirectory;

    std::array<std::string, SupplierCount> SupplierNames;

    // Read at start-up, written at shutdown, used as they stand.
    UserSettings Settings;

    bool NotesUnavailable = false;
    // LAGER.MDB could not be made: no stock for the run.
    bool StockUnavailable = false;
    // MOBILARO.INI was too large to be read: the settings are not written back.
    bool SettingsFileTooLarge = false;

    OpenStore KeyBlanks; // KeyBlankTable on QUINTAR.MDB
    OpenStore Vehicles; // VehicleTable on MOBILARO.MDB
    OpenStore Pictures; // PictureTable on PICTURE.MDB
    OpenStore Notes; // NotesTable on NOTIZ.MDB (absent while NotesUnavailable)

    // LAGER.MDB, the shop's stock (stock/stock.h works on it); null while
    // StockUnavailable.
    std::unique_ptr<store::Database> Stock;

    store::Table& KeyBlankTable() { return *KeyBlanks.table; }
    store::Table& VehicleTable() { return *Vehicles.table; }
    store::Table& PictureTable() { return *Pictures.table; }
    store::Table& NotesTable() { return *Notes.table; }

    // Keeps KeyBlanks' number index up to date in the background, whichever
    // database KeyBlanks holds.
    finder::NumberIndexUpkeep IndexUpkeep { KeyBlanks };
    // What a finder opened now reads.
    finder::FinderSources ForFinder()
    {
        return { IndexUpkeep, KeyBlanks, Pictures, SupplierNames, Settings.Language() };
    }

    // From MOBILARO.INI; empty when not set, and then nothing unlocks.
    std::string MaintenanceCode;

    // [DATENBANK] SERVER= of MOBILARO.INI: the PostgreSQL server's URI, or
    // empty for the SQLite files in DataDirectory.
    std::string Server;
};

// The state of the running program. Only valid while one is installed.
AppState& State();
bool HasState();
// Installs `state` (not owned) as the process's state; nullptr removes it.
void SetState(AppState* state);

} // namespace quintar
