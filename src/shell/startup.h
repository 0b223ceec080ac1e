#pragma once

// Start-up and shutdown of the program, without the start window's widgets:
// the start window's load and unload call these.

#include "shell/data_folder.h"

#include <array>
#include <cstdint>
#include <string>

namespace quintar {

struct AppState;

// The texts of the three size labels, for QUINTAR.MDB, MOBILARO.MDB and PICTURE.MDB.
using StoreSizeTexts = std::array<std::string, 3>;

// Fills `state`: supplier names, DataDirectory (the user's folder is made
// from the installed demo catalogue when it is missing; DataFolderError when
// it cannot be), WindowsDirectory, the settings (a settings file too large to read is
// reported once); creates NOTIZ.MDB when it is missing
// (reporting once and going on without notes when it cannot), measures the
// three catalogue stores, then opens the four stores with their shared
// cursors. Throws store::StoreError when a store or table cannot be opened;
// what was opened by then stays in `state` for Shutdown to close.
// With [DATENBANK] SERVER= set, the stores are those on that server
// (StartupOnServer), and the size labels say "Server".
StoreSizeTexts Startup(AppState& state, const DataFolder& dataFolder);
StoreSizeTexts StartupOnServer(AppState& state);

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
