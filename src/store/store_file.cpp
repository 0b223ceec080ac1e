#include "store/store_file.h"

#include "store/exclusive_lock.h"
#include "store/store.h"
#include "text/win1252.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quintar::store {

namespace {

namespace fs = std::filesystem;

std::string FileTitle(const std::string& path)
{
    return PathText(fs::path(path).filename().string());
}

// A write-ahead log with pages in it: pages not yet in the store file.
bool HoldsData(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec) && fs::file_size(path, ec) > 0;
}

void Sync(const std::string& path, bool directory)
{
    const int fd = ::open(path.c_str(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        throw StoreError("Datei kann nicht ge\xF6"
                         "ffnet werden: "
            + FileTitle(path));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw StoreError("Datei kann nicht gesichert werden: " + FileTitle(path));
}

std::string FolderOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

std::vector<std::string> StoreDataFiles(const std::string& path)
{
    return { path, path + "-wal" };
}

void RemoveStoreFile(const std::string& path)
{
    // A stale log left beside it would be replayed into whatever file later
    // carries the store's name.
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        std::error_code ec;
        fs::remove(path + suffix, ec);
        if (ec)
            throw StoreError(
                "Datei kann nicht gel\xF6scht werden: " + FileTitle(path + suffix) + " (" + ec.message() + ")");
    }
}

void SealStoreFile(const std::string& path)
{
    if (HoldsData(path + "-wal"))
        throw StoreError("Datei wurde nicht vollst\xE4ndig geschrieben: " + FileTitle(path));
    Sync(path, false);
}

void ReplaceStoreFile(const std::string& path, const std::string& replacement)
{
    {
        // With our connections closed, sole access to the file, held across
        // the swap: another program that has the store open, even idle,
        // keeps it from us, and no one opens the old file meanwhile.
        const ExclusiveStoreLock sole(path);
        if (HoldsData(path + "-wal"))
            throw StoreError("Die Datenbank " + FileTitle(path) + " wird von einem anderen Programm benutzt.",
                StoreErrorKind::Locked);
        for (const char* suffix : { "-wal", "-shm" }) {
            std::error_code ec;
            fs::remove(path + suffix, ec);
        }
        std::error_code ec;
        fs::rename(replacement, path, ec); // one atomic step: old store or new, never neither
        if (ec)
            throw StoreError(
                "Datei kann nicht umbenannt werden: " + FileTitle(replacement) + " (" + ec.message() + ")");
    }
    try {
        Sync(FolderOf(path), true);
    } catch (const StoreError&) {
        // The rename stands either way; only its durability waits for the system.
    }
}

} // namespace quintar::store
