#pragma once

// Where the program finds its stores and its settings file, and the file
// tests the other parts use. Directories always end in "/".

#include <cstdint>
#include <optional>
#include <string>

namespace quintar {

// The folder of the running program file.
std::string ProgramDirectory();

// The user's data folder (shell/data_folder.h says when it is used):
// $XDG_DATA_HOME/quintar/, else ~/.local/share/quintar/. Not created here.
std::string UserDataDirectory();

// The per-user configuration folder that holds MOBILARO.INI:
// $XDG_CONFIG_HOME/quintar/, else ~/.config/quintar/. Created when missing.
std::string WindowsDirectory();

// True when the path names an existing ordinary file (or a link to one);
// directories, missing paths and any error give false.
bool FileExists(const std::string& path);

// The length in bytes of an ordinary file, or nothing.
std::optional<std::uint64_t> FileLength(const std::string& path);

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

} // namespace quintar
