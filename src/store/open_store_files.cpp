#include "store/open_store_files.h"

#include "store/lock_file.h"

#include <map>
#include <mutex>

#include <sys/stat.h>

namespace quintar::store {

namespace {

std::mutex openStoresMutex;
// Never destroyed: a store kept in a static object closes at exit, perhaps
// after this file's statics would have gone.
std::map<std::string, int>& OpenStores()
{
    static auto* stores = new std::map<std::string, int>;
    return *stores;
}

} // namespace

namespace detail {

void AddOpenStore(const std::string& path)
{
    const std::lock_guard lock(openStoresMutex);
    ++OpenStores()[path];
}

void RemoveOpenStore(const std::string& path) noexcept
{
    const std::lock_guard lock(openStoresMutex);
    auto& stores = OpenStores();
    const auto it = stores.find(path);
    if (it != stores.end() && --it->second <= 0)
        stores.erase(it);
}

} // namespace detail

bool IsOpenStoreFile(const std::string& path)
{
    // stat, never open: looking must not cost the locks it protects.
    struct stat candidate { };
    if (::stat(path.c_str(), &candidate) != 0)
        return false;
    const std::lock_guard lock(openStoresMutex);
    for (const auto& [store, count] : OpenStores()) {
        for (const std::string& file :
            { store, store + "-wal", store + "-shm", store + "-journal", detail::LockFilePathFor(store) }) {
            struct stat own { };
            if (::stat(file.c_str(), &own) == 0 && own.st_dev == candidate.st_dev && own.st_ino == candidate.st_ino)
                return true;
        }
    }
    return false;
}

} // namespace quintar::store
