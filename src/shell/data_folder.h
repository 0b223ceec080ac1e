#pragma once

// Where the stores live. quintar and quintar-admin find the same folder, by
// the first rule that applies:
//  1. --data DIR;
//  2. in a development build, when the program's folder holds the capitals
//     "VB": the demo catalogue of the build tree;
//  3. the program's own folder, when it holds QUINTAR.MDB (a copy run from
//     its folder, the build tree);
//  4. the user's folder, $XDG_DATA_HOME/quintar/ (else ~/.local/share/quintar/).
//     When it is missing, quintar makes it from the installed demo catalogue
//     and quintar-admin with empty stores; one that exists is used as it
//     stands, so a store missing from it is reported, never seeded again.

#include <functional>
#include <stdexcept>
#include <string>

namespace quintar {

struct DataFolderRules {
    std::string requested;                // --data DIR; empty when not given
    std::string programDirectory;         // the folder of the running program
    std::string developmentDataDirectory; // empty in an installed program
};

struct DataFolder {
    DataFolder() = default;
    // A folder used as it stands (--data DIR).
    DataFolder(std::string folder);

    std::string directory;            // ends in "/"
    bool isUserFolder = false;        // rule 4: made at first use
    std::string installedDemoCatalogue; // with rule 4: what quintar copies into a new folder
};

DataFolder FindDataFolder(const DataFolderRules& rules);

// The demo catalogue of an installation: ../share/quintar-demo/ from the
// program's folder, so an installation works under any prefix (with the
// prefix ~/.local, share/quintar/ is the user's own data folder).
std::string InstalledDemoDirectory(const std::string& programDirectory);

// A missing data folder could not be made. what() is the message quintar
// shows; it names the folder.
class DataFolderError : public std::runtime_error {
public:
    DataFolderError(const std::string& folder, const std::string& reason);
    const std::string& folder() const { return folder_; }
    const std::string& reason() const { return reason_; }

private:
    std::string folder_;
    std::string reason_;
};

// Makes `directory` when it does not exist: `fill` fills a new temporary
// folder beside it (its argument, ending in "/"), which is then renamed into
// place, so the folder appears whole or not at all. An existing folder is
// left as it stands. True when the folder was made here. Throws
// DataFolderError when it cannot be made; nothing is left behind then.
bool MakeFolderWhenMissing(const std::string& directory, const std::function<void(const std::string&)>& fill);

// Copies the three catalogue stores of the demo catalogue into `target`.
// Throws std::runtime_error when one is missing or cannot be copied.
void CopyDemoCatalogue(const std::string& demoDirectory, const std::string& target);

} // namespace quintar
