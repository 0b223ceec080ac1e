#pragma once

// Where the stores live. quintar and quintar-admin find the same folder, by
// the first rule that applies:
//  1. --data DIR;
//  2. in a development build, when the program's folder holds the capitals
//     "VB": the demo catalogue of the build tree;
//  3. the program's own folder, when it holds QUINTAR.MDB (a copy run from
//     its folder, the build tree);
//  4. the user's folder, $XDG_DATA_HOME/quintar/ (else ~/.local/share/quintar/).
//     When it is missing, or holds none of the three catalogue stores (a
//     user emptied it), quintar fills it from the installed demo catalogue
//     and quintar-admin's commands that write with empty stores; its commands
//     that only read never make it. One that holds some of the stores is used
//     as it stands, so a store missing from it is reported, never seeded
//     again.
// With a server set ([DATENBANK] SERVER= of MOBILARO.INI) none of this
// applies: no data folder is needed or made.

#include <functional>
#include <stdexcept>
#include <string>

namespace quintar {

struct DataFolderRules {
    std::string requested; // --data DIR; empty when not given
    std::string programDirectory; // the folder of the running program
    std::string developmentDataDirectory; // empty in an installed program
};

struct DataFolder {
    DataFolder() = default;
    // A folder used as it stands (--data DIR).
    DataFolder(std::string folder);

    std::string directory; // ends in "/"
    bool isUserFolder = false; // rule 4: made at first use
    std::string installedDemoCatalogue; // with rule 4: what quintar copies into a new folder
};

DataFolder FindDataFolder(const DataFolderRules& rules);

// The demo catalogue of an installation: ../share/quintar-demo/ from the
// program's folder, so an installation works under any prefix (with the
// prefix ~/.local, share/quintar/ is the user's own data folder).
std::string InstalledDemoDirectory(const std::string& programDirectory);

// A missing data folder could not be made, or an emptied one not filled.
// what() is the message quintar shows; it names the folder.
class DataFolderError : public std::runtime_error {
public:
    DataFolderError(const std::string& folder, const std::string& reason);
    // "Konnte den Katalog nicht in den Ordner *...* legen!" for a folder that exists.
    static DataFolderError NotFilled(const std::string& folder, const std::string& reason);
    const std::string& folder() const { return folder_; }
    const std::string& reason() const { return reason_; }

private:
    DataFolderError(const std::string& message, const std::string& folder, const std::string& reason);
    std::string folder_;
    std::string reason_;
};

// Makes `directory` when it does not exist: `fill` fills a new temporary
// folder beside it (its argument, ending in "/"), which is then renamed into
// place, so the folder appears whole or not at all. An existing folder is
// left as it stands. True when the folder was made here. Throws
// DataFolderError when it cannot be made; nothing is left behind then.
bool MakeFolderWhenMissing(const std::string& directory, const std::function<void(const std::string&)>& fill);

// The user's folder made or filled by `fill` (as MakeFolderWhenMissing
// gives it a folder): made when it is missing; when it exists but holds none
// of QUINTAR.MDB, MOBILARO.MDB and PICTURE.MDB, the stores are made in a
// temporary folder inside it and each is put in place without replacing
// what another program put there meanwhile. Anything else in it (NOTIZ.MDB)
// stays. True when the stores were made here. Throws DataFolderError.
bool MakeUserFolder(const std::string& directory, const std::function<void(const std::string&)>& fill);

// Which of the three catalogue stores are in the folder.
enum class CatalogueStores { All, Some, None };
CatalogueStores CatalogueStoresIn(const std::string& directory);

// Puts the file `made` at `path` unless something is there already (it
// never replaces). True when `path` is then an ordinary file: ours, or the
// one another program put there first.
bool PlaceWithoutReplacing(const std::string& made, const std::string& path);

// Copies the three catalogue stores of the demo catalogue into `target`.
// Throws std::runtime_error when one is missing or cannot be copied.
void CopyDemoCatalogue(const std::string& demoDirectory, const std::string& target);

} // namespace quintar
