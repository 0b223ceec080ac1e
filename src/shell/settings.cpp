/*
 * Loads the user settings, the maintenance code and the server address from the settings file in
 * the Windows directory at start-up, and writes the settings and fixed driver entries back at
 * shutdown. ReadSettings must run before WriteSettings, because it sets the size flag that stops
 * writing. When the file holds no language, the language comes from the environment's message
 * locale through LanguageOfLocaleName.
 */
#include "shell/settings.h"

#include "platform/directories.h"
#include "platform/profile.h"
#include "shell/app_state.h"

#include <array>
#include <cstdlib>

namespace quintar {

void ReadSettings(AppState& state)
{
    const std::string path = state.WindowsDirectory + SettingsFileName;
    state.SettingsFileTooLarge = ProfileFileTooLarge(path);
    // Until a language is stored, the first start speaks the desktop's.
    const char* const missing = "\x01";
    // A file too large to read counts as holding a language, so the locale is asked only when the
    // file could be read and lacks the key.
    const bool languageStored
        = state.SettingsFileTooLarge || GetPrivateProfileString("WINDOW", "SPRACHE", missing, path) != missing;
    UserSettings& settings = state.Settings;
    settings.SetLanguage(languageStored ? GetPrivateProfileInt("WINDOW", "SPRACHE", UserSettings::DefaultLanguage, path)
                                        : LanguageOfLocale());
    settings.SetTargetSupplier(
        GetPrivateProfileInt("MOBILARO", "AKT_ANBIETER", UserSettings::DefaultTargetSupplier, path));
    settings.SetLockPosition(GetPrivateProfileInt("MOBILARO", "AKT_FELD", UserSettings::DefaultLockPosition, path));
    settings.SetMasterSupplier(
        GetPrivateProfileInt("QUINTAR", "FEST_ANBIETER", UserSettings::DefaultMasterSupplier, path));
    state.MaintenanceCode = GetPrivateProfileString("QUINTAR", "MaintenanceCode", "", path);
    state.Server = ServerSetting(state.WindowsDirectory);
}

int LanguageOfLocaleName(std::string_view name)
{
    // The language part ends at the first '_', '.' or '@': "fr_CH.UTF-8" gives "fr", found at
    // index 2, so 3; a name without these characters is compared whole.
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    static constexpr std::array<std::string_view, 5> Codes { "en", "de", "fr", "it", "es" };
    for (std::size_t i = 0; i < Codes.size(); ++i)
        if (language == Codes[i])
            return static_cast<int>(i) + 1;
    return 2;
}

int LanguageOfLocale()
{
    // The locale of messages, as the C library takes it.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        // An empty variable is skipped like an unset one: LC_ALL="" with LANG=it_IT gives 4.
        if (value && *value)
            return LanguageOfLocaleName(value);
    }
    return 2;
}

std::string ServerSetting(const std::string& windowsDirectory)
{
    // Read from the file on each call, with no use of the settings kept in state; an empty value
    // selects the folder stores.
    return GetPrivateProfileString("DATENBANK", "SERVER", "", windowsDirectory + SettingsFileName);
}

void WriteSettings(const AppState& state)
{
    // A file we did not read is not ours to change, even if it shrank meanwhile.
    if (state.SettingsFileTooLarge)
        return;
    const std::string path = WindowsDirectory() + SettingsFileName;
    WritePrivateProfileString("WINDOW", "SPRACHE", ProfileNumber(state.Settings.Language()), path);
    WritePrivateProfileString("MOBILARO", "AKT_ANBIETER", ProfileNumber(state.Settings.TargetSupplier()), path);
    WritePrivateProfileString("MOBILARO", "AKT_FELD", ProfileNumber(state.Settings.LockPosition()), path);
    WritePrivateProfileString("QUINTAR", "FEST_ANBIETER", ProfileNumber(state.Settings.MasterSupplier()), path);
    // The driver entries are written on every save, whatever the file held before.
    WritePrivateProfileString("Installable ISAMs", "dBASE III", "C:\\WINDOWS\\SYSTEM\\xbs110.dll", path);
    WritePrivateProfileString("Installable ISAMs", "dBASE IV", "C:\\WINDOWS\\SYSTEM\\xbs110.dll", path);
    WritePrivateProfileString("dBASE ISAM", "Deleted", "On", path);
}

} // namespace quintar
