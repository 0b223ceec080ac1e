#include "shell/settings.h"

#include "platform/directories.h"
#include "platform/profile.h"
#include "shell/app_state.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace quintar {

namespace {

std::int16_t readSetting(const char* section, const char* key, std::int16_t defaultValue, const std::string& path)
{
    const int value = GetPrivateProfileInt(section, key, defaultValue, path);
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        return defaultValue;
    return static_cast<std::int16_t>(value);
}

} // namespace

void ReadSettings(AppState& state)
{
    const std::string path = state.WindowsDirectory + SettingsFileName;
    state.SettingsFileTooLarge = ProfileFileTooLarge(path);
    // Until a language is stored, the first start speaks the desktop's.
    const char* const missing = "\x01";
    const bool languageStored =
        state.SettingsFileTooLarge || GetPrivateProfileString("WINDOW", "SPRACHE", missing, path) != missing;
    state.Language = languageStored ? readSetting("WINDOW", "SPRACHE", 2, path) : LanguageOfLocale();
    state.TargetSupplier = readSetting("MOBILARO", "AKT_ANBIETER", 4, path);
    state.LockPosition = readSetting("MOBILARO", "AKT_FELD", 1, path);
    state.MasterSupplier = readSetting("QUINTAR", "FEST_ANBIETER", 1, path);
    state.MaintenanceCode = GetPrivateProfileString("QUINTAR", "MaintenanceCode", "", path);
    state.Server = ServerSetting(state.WindowsDirectory);
}

int LanguageOfLocaleName(std::string_view name)
{
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    static constexpr std::array<std::string_view, 5> Codes{"en", "de", "fr", "it", "es"};
    for (std::size_t i = 0; i < Codes.size(); ++i)
        if (language == Codes[i])
            return static_cast<int>(i) + 1;
    return 2;
}

std::int16_t LanguageOfLocale()
{
    // The locale of messages, as the C library takes it.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return static_cast<std::int16_t>(LanguageOfLocaleName(value));
    }
    return 2;
}

std::string ServerSetting(const std::string& windowsDirectory)
{
    return GetPrivateProfileString("DATENBANK", "SERVER", "", windowsDirectory + SettingsFileName);
}

void WriteSettings(const AppState& state)
{
    // A file we did not read is not ours to change, even if it shrank meanwhile.
    if (state.SettingsFileTooLarge)
        return;
    const std::string path = WindowsDirectory() + SettingsFileName;
    WritePrivateProfileString("WINDOW", "SPRACHE", ProfileNumber(state.Language), path);
    WritePrivateProfileString("MOBILARO", "AKT_ANBIETER", ProfileNumber(state.TargetSupplier), path);
    WritePrivateProfileString("MOBILARO", "AKT_FELD", ProfileNumber(state.LockPosition), path);
    WritePrivateProfileString("QUINTAR", "FEST_ANBIETER", ProfileNumber(state.MasterSupplier), path);
    WritePrivateProfileString("Installable ISAMs", "dBASE III", "C:\\WINDOWS\\SYSTEM\\xbs110.dll", path);
    WritePrivateProfileString("Installable ISAMs", "dBASE IV", "C:\\WINDOWS\\SYSTEM\\xbs110.dll", path);
    WritePrivateProfileString("dBASE ISAM", "Deleted", "On", path);
}

} // namespace quintar
