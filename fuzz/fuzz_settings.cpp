// The settings file as anyone may have edited it. Start-up reads it, shutdown
// writes the settings back: after that write the four settings read again as
// they were written, and the user's own lines stay in the file.

#include "fuzz_files.h"
#include "platform/directories.h"
#include "platform/profile.h"
#include "shell/app_state.h"
#include "shell/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // WriteSettings asks for the configuration folder itself.
    ::setenv("XDG_CONFIG_HOME", quintar::fuzz::ScratchDir().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quintar::AppState state;
    state.WindowsDirectory = quintar::WindowsDirectory();
    const std::string path = state.WindowsDirectory + quintar::SettingsFileName;
    quintar::fuzz::WriteWholeFile(path, data, size);

    quintar::ReadSettings(state);
    quintar::GetPrivateProfileString("Installable ISAMs", "dBASE IV", "", path);

    // Values a user may have set by hand, some out of every range.
    const std::string maintenanceCode = state.MaintenanceCode;
    state.Settings.SetLanguage(static_cast<int>(size % 7) - 1);
    state.Settings.SetMasterSupplier(-32768);
    state.Settings.SetTargetSupplier(32767);
    state.Settings.SetLockPosition(static_cast<std::int16_t>(size));
    quintar::WriteSettings(state);

    // A file too large to be a settings file is neither read nor replaced.
    if (size > quintar::MaxProfileFileSize) {
        if (ReadAll(path) != std::string(reinterpret_cast<const char*>(data), size))
            std::abort();
    } else if (size + 512 < quintar::MaxProfileFileSize) {
        quintar::AppState after;
        after.WindowsDirectory = state.WindowsDirectory;
        quintar::ReadSettings(after);
        const quintar::UserSettings& read = after.Settings;
        const quintar::UserSettings& written = state.Settings;
        if (read.Language() != written.Language() || read.MasterSupplier() != written.MasterSupplier()
            || read.TargetSupplier() != written.TargetSupplier() || read.LockPosition() != written.LockPosition())
            std::abort();
        if (after.MaintenanceCode != maintenanceCode)
            std::abort(); // a line the program does not write changed
    }
    return 0;
}
