#pragma once

// The user's settings in MOBILARO.INI, read once at start-up and written back
// at shutdown.

#include <string>

namespace quintar {

struct AppState;

inline constexpr const char* SettingsFileName = "MOBILARO.INI";

// Reads Language, TargetSupplier, LockPosition, MasterSupplier (missing keys
// or file give the defaults 2, 4, 1, 1) and MaintenanceCode from
// state.WindowsDirectory + "MOBILARO.INI". A number that does not fit a signed
// 16-bit integer gives that setting's default. Also the server of the server
// mode, [DATENBANK] SERVER=.
void ReadSettings(AppState& state);

// [DATENBANK] SERVER= of windowsDirectory + "MOBILARO.INI": a PostgreSQL
// connection URI, or "" for the SQLite files of the data folder.
std::string ServerSetting(const std::string& windowsDirectory);

// Writes the four settings and the three fixed dBASE driver entries, in that
// order, to WindowsDirectory() + "MOBILARO.INI". Failures are ignored.
void WriteSettings(const AppState& state);

} // namespace quintar
