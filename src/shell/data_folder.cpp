/*
 * Finds the data folder by the header's rules, in order, and makes or fills it so other processes
 * never see it half made: contents are built in a temporary folder on the same file system,
 * flushed to disk, then moved in by rename, the whole folder at once or store by store without
 * replacing. Failures become DataFolderError, naming the folder, after the temporary folder is
 * removed. CopyDemoCatalogue has the shape of a fill step: it copies the three stores into the
 * folder it is given.
 */
#include "shell/data_folder.h"

#include "platform/directories.h"
#include "store/catalogue_schema.h"
#include "text/win1252.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace quintar {

namespace fs = std::filesystem;

namespace {

// Appends "/" when missing, so "a" becomes "a/" and "" becomes "/".
std::string withSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

std::string withoutSlash(std::string directory)
{
    // Strips trailing slashes but keeps a lone "/": "a//" becomes "a", "/" stays "/".
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

// Flushes a file or folder to the disk, so a folder renamed into place holds
// what was copied into it even after a power cut.
void syncToDisk(const std::string& path, bool directory)
{
    // O_DIRECTORY makes the open fail unless the path is a folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        throw std::runtime_error(std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw std::runtime_error(std::strerror(error));
}

const char* const CatalogueStoreFiles[] = { schema::KeyBlankStore, schema::VehicleStore, schema::PictureStore };

} // namespace

DataFolder::DataFolder(std::string folder)
    : directory(withSlash(std::move(folder)))
{
}

DataFolder FindDataFolder(const DataFolderRules& rules)
{
    if (!rules.requested.empty())
        return DataFolder(rules.requested);
    const std::string program = withSlash(rules.programDirectory);
    // Rule 2 applies only with a development folder set and "VB" anywhere in the program's path.
    if (!rules.developmentDataDirectory.empty() && program.find("VB") != std::string::npos)
        return DataFolder(rules.developmentDataDirectory);
    if (FileExists(program + schema::KeyBlankStore))
        return DataFolder(program);
    // Rule 4: the folder is only found here, not made; the demo path is kept for whoever makes it.
    DataFolder user(UserDataDirectory());
    user.isUserFolder = true;
    user.installedDemoCatalogue = InstalledDemoDirectory(program);
    return user;
}

std::string InstalledDemoDirectory(const std::string& programDirectory)
{
    return withSlash(programDirectory) + "../share/quintar-demo/";
}

DataFolderError::DataFolderError(const std::string& folder, const std::string& reason)
    : DataFolderError("Konnte Ordner *" + PathText(folder) + "* nicht anlegen!", folder, reason)
{
}

DataFolderError::DataFolderError(const std::string& message, const std::string& folder, const std::string& reason)
    : std::runtime_error(message + "\n" + PathText(reason))
    , folder_(folder)
    , reason_(reason)
{
}

DataFolderError DataFolderError::NotFilled(const std::string& folder, const std::string& reason)
{
    return DataFolderError("Konnte den Katalog nicht in den Ordner *" + PathText(folder) + "* legen!", folder, reason);
}

bool MakeFolderWhenMissing(const std::string& directory, const std::function<void(const std::string&)>& fill)
{
    // Without the trailing slash, parent_path is the folder's parent and filename its own name.
    const fs::path target = withoutSlash(directory);
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // existing and is left alone.
    const fs::file_status status = fs::symlink_status(target, ec);
    // A missing target is the expected case; any other failure to look is fatal.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw DataFolderError(directory, ec.message());
    if (fs::exists(status))
        return false;

    const fs::path parent = target.parent_path();
    fs::create_directories(parent, ec);
    if (ec)
        throw DataFolderError(directory, ec.message());
    // Example: target /d/quintar gives /d/.quintar.XXXXXX, a hidden sibling in the same parent, so
    // the rename below stays on one file system.
    std::string pattern = (parent / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw DataFolderError(directory, std::strerror(errno));
    const std::string temporary = name.data();

    try {
        // Every regular file the fill wrote is flushed, then the folder itself, before the rename
        // makes them visible.
        fill(temporary + "/");
        for (const fs::directory_entry& entry : fs::directory_iterator(temporary))
            if (entry.is_regular_file())
                syncToDisk(entry.path().string(), false);
        syncToDisk(temporary, true);
    } catch (const std::exception& error) {
        // Cleanup errors are ignored so the first failure is the one reported.
        fs::remove_all(temporary, ec);
        throw DataFolderError(directory, error.what());
    }
    // Fails with EEXIST or ENOTEMPTY when a non-empty folder is already there.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        fs::remove_all(temporary, ec);
        // Another program made the folder in the meantime: it is whole too.
        if ((error == EEXIST || error == ENOTEMPTY) && fs::is_directory(target, ec))
            return false;
        throw DataFolderError(directory, std::strerror(error));
    }
    try {
        // Flushing the parent records the rename itself.
        syncToDisk(parent.string(), true);
    } catch (const std::exception&) {
        // The folder is in place; only its durability is in doubt.
    }
    return true;
}

CatalogueStores CatalogueStoresIn(const std::string& directory)
{
    int present = 0;
    for (const char* store : CatalogueStoreFiles)
        present += FileExists(withSlash(directory) + store) ? 1 : 0;
    return present == 3 ? CatalogueStores::All : present == 0 ? CatalogueStores::None : CatalogueStores::Some;
}

bool PlaceWithoutReplacing(const std::string& made, const std::string& path)
{
    // RENAME_NOREPLACE fails with EEXIST rather than overwrite.
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot rename without replacing can still link.
    if ((errno == EINVAL || errno == ENOSYS) && ::link(made.c_str(), path.c_str()) == 0)
        return true;
    // errno is from the last call tried; EEXIST with something at path means another program
    // placed it first.
    return errno == EEXIST && FileExists(path);
}

bool MakeUserFolder(const std::string& directory, const std::function<void(const std::string&)>& fill)
{
    if (MakeFolderWhenMissing(directory, fill))
        return true;
    const std::string folder = withSlash(directory);
    std::error_code ec;
    // Only an existing folder with none of the three stores is filled; one with some is used as it
    // stands.
    if (!fs::is_directory(folder, ec) || CatalogueStoresIn(folder) != CatalogueStores::None)
        return false;

    // Made whole inside the folder (the same file system, so each store is
    // renamed into place), then placed one by one: another program filling
    // the folder at the same moment places the same stores, and who comes
    // second keeps the first one's.
    std::string pattern = folder + ".stores.XXXXXX";
    // mkdtemp replaces the Xs in pattern itself, so pattern then names the folder made.
    if (!::mkdtemp(pattern.data()))
        throw DataFolderError::NotFilled(folder, std::strerror(errno));
    const std::string temporary = pattern + "/";
    try {
        fill(temporary);
        for (const char* store : CatalogueStoreFiles) {
            // Each store reaches the disk before it becomes visible in the folder.
            syncToDisk(temporary + store, false);
            if (!PlaceWithoutReplacing(temporary + store, folder + store))
                throw std::runtime_error(folder + store + ": " + std::strerror(errno));
        }
        // Then the folder, recording its new entries.
        syncToDisk(folder, true);
    } catch (const std::exception& error) {
        fs::remove_all(temporary, ec);
        throw DataFolderError::NotFilled(folder, error.what());
    }
    // Removes the temporary folder with whatever is still in it, including names left behind where
    // a store was placed by link.
    fs::remove_all(temporary, ec);
    return true;
}

void CopyDemoCatalogue(const std::string& demoDirectory, const std::string& target)
{
    for (const char* store : CatalogueStoreFiles) {
        const std::string source = withSlash(demoDirectory) + store;
        if (!FileExists(source))
            throw std::runtime_error("the demo catalogue " + source + " is missing");
        const fs::path copy = fs::path(withSlash(target) + store);
        std::error_code ec;
        // copy_file with default options fails when the target exists, so a store is never
        // overwritten.
        fs::copy_file(source, copy, ec);
        if (!ec)
            fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        if (ec)
            throw std::runtime_error("cannot copy " + source + ": " + ec.message());
    }
}

} // namespace quintar
