#pragma once

// The user's settings in MOBILARO.INI, read once at start-up and written back
// at shutdown.

#include <string>
#include <string_view>

namespace quintar {

struct AppState;

inline constexpr const char* SettingsFileName = "MOBILARO.INI";

// Start-up's box when the settings file is too large to be read.
inline constexpr const char* SettingsTooLargeMessage
    = "Die Datei MOBILARO.INI ist gr\xF6\xDF"
      "er als 1 MB und wird nicht gelesen; Einstellungen werden nicht gespeichert.";

// Reads Language, TargetSupplier, LockPosition, MasterSupplier (missing keys
// or file give the defaults 2, 4, 1, 1, but a missing language is the
// locale's, LanguageOfLocale) and MaintenanceCode from
// state.WindowsDirectory + "MOBILARO.INI". A number that does not fit a signed
// 16-bit integer gives that setting's default. Also the server of the server
// mode, [DATENBANK] SERVER=. A file larger than MaxProfileFileSize is not read
// (every setting keeps its default) and sets state.SettingsFileTooLarge.
void ReadSettings(AppState& state);

// The interface language (1 English, 2 German, 3 French, 4 Italian, 5
// Spanish) of a locale name such as "fr_CH.UTF-8"; any other language, "C"
// and "POSIX" are German.
int LanguageOfLocaleName(std::string_view name);
// The language of the locale of messages: the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; none is German.
int LanguageOfLocale();

// [DATENBANK] SERVER= of windowsDirectory + "MOBILARO.INI": a PostgreSQL
// connection URI, or "" for the SQLite files of the data folder.
std::string ServerSetting(const std::string& windowsDirectory);

// Writes the four settings and the three fixed dBASE driver entries, in that
// order, to WindowsDirectory() + "MOBILARO.INI". Failures are ignored.
// Nothing is written while state.SettingsFileTooLarge is set.
void WriteSettings(const AppState& state);

} // namespace quintar
