#include "shell/settings.h"

#include "platform/directories.h"
#include "platform/profile.h"
#include "shell/app_state.h"

#include <cstdint>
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
    state.Language = readSetting("WINDOW", "SPRACHE", 2, path);
    state.TargetSupplier = readSetting("MOBILARO", "AKT_ANBIETER", 4, path);
    state.LockPosition = readSetting("MOBILARO", "AKT_FELD", 1, path);
    state.MasterSupplier = readSetting("QUINTAR", "FEST_ANBIETER", 1, path);
    state.MaintenanceCode = GetPrivateProfileString("QUINTAR", "MaintenanceCode", "", path);
    state.Server = ServerSetting(state.WindowsDirectory);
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
