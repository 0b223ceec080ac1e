#pragma once

// Start-up and shutdown of the program, without the start window's widgets:
// the start window's load and unload call these.

#include "shell/data_folder.h"
#include "store/store.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quintar {

struct AppState;

// The texts of the three size labels, for QUINTAR.MDB, MOBILARO.MDB and PICTURE.MDB.
using StoreSizeTexts = std::array<std::string, 3>;

// Fills `state`: supplier names, WindowsDirectory, the settings (a settings
// file too large to read is reported once). With [DATENBANK] SERVER= set,
// the stores are those on that server (StartupOnServer), no data folder is
// made or used, and the size labels say "Server". Otherwise DataDirectory:
// the user's folder is made, or filled when it holds no catalogue store,
// from the installed demo catalogue (DataFolderError when it cannot be);
// the catalogue stores must be there (RequireCatalogueStores) before
// NOTIZ.MDB and LAGER.MDB are made when they are missing (each reporting
// once and going on without notes or stock when it cannot). Then it measures the three catalogue stores and
// opens the four stores with their shared cursors. Throws store::StoreError
// when a store or table cannot be opened; what was opened by then stays in
// `state` for Shutdown to close.
StoreSizeTexts Startup(AppState& state, const DataFolder& dataFolder);
StoreSizeTexts StartupOnServer(AppState& state);

// Makes the store `storeName` in `directory` (ending in "/") with the tables
// `createTables` appends, unless it is there; safe against another program
// doing the same at the same moment. True when the store is there after it.
bool MakeStoreWhenMissing(
    const std::string& directory, const char* storeName, const std::function<void(store::Database&)>& createTables);

// Throws store::StoreError (not found) when the folder does not exist, holds
// none of the three catalogue stores, or lacks one (named as opening it
// would name it).
void RequireCatalogueStores(const std::string& dataDirectory);

// Throws std::runtime_error naming the folder and the server mode when the
// data folder lies on a network file system: SQLite stores there could be
// corrupted by a second counter.
void RefuseNetworkDataFolder(const std::string& dataDirectory);

// Closes cursors and stores, deletes left-over lock files and writes the
// settings. Every step that fails is skipped. Safe to call more than once.
void Shutdown(AppState& state);

// A size label: the length of the file grouped by threes ("1.234.567 Byte";
// a file of 0 bytes gives " Byte"), or "NA" when the file is missing.
std::string StoreSizeText(const std::string& path);
std::string FormatByteCount(std::uint64_t bytes, const std::string& thousandsSeparator);
// The locale's thousands separator as a Windows-1252 text.
std::string LocaleThousandsSeparator();

} // namespace quintar
