#include "store/exclusive_lock.h"

#include "store/lock_file.h"
#include "store/store.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace quintar::store {

namespace {

// SQLite's lock bytes in the database file: the pending byte, the reserved
// byte and the 510 bytes readers take a shared lock on.
constexpr off_t PendingByte = 0x40000000;
constexpr off_t LockBytes = 512;
// The "dead man switch" byte of the WAL index (-shm): every open WAL
// connection holds a shared lock on it.
constexpr off_t WalIndexAliveByte = 128;

// Open-file-description locks: ours alone, kept until this descriptor
// closes, whatever other descriptors of the process do.
bool WriteLock(int fd, off_t start, off_t length)
{
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::string HostName()
{
    char buffer[256] = {};
    return ::gethostname(buffer, sizeof buffer - 1) == 0 ? buffer : "localhost";
}

// "host pid" lines of the lock file, each described for the message.
std::string Holders(const std::string& storePath)
{
    std::ifstream in(detail::LockFilePathFor(storePath));
    const std::string host = HostName();
    std::string live, others;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string entryHost;
        long pid = 0;
        if (!(fields >> entryHost >> pid))
            continue;
        const std::string who = entryHost + " (Prozess " + std::to_string(pid) + ")";
        if (entryHost != host)
            others += (others.empty() ? "" : ", ") + who + " auf einem anderen Rechner";
        else if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            others += (others.empty() ? "" : ", ") + who + " beendet";
        else
            live += (live.empty() ? "" : ", ") + who;
    }
    std::string text;
    if (!live.empty())
        text += ": " + live;
    if (!others.empty())
        text += "; im Sperrvermerk au\xDF"
                "erdem: "
            + others;
    return text;
}

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

ExclusiveStoreLock::ExclusiveStoreLock(const std::string& storePath)
{
    fd_ = ::open(storePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        // A store we may read but not write: say so, not that it cannot be opened.
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            throw StoreError("Datenbank schreibgesch\xFCtzt: " + FileName(storePath), StoreErrorKind::ReadOnly);
        throw StoreError("Datei kann nicht ge\xF6"
                         "ffnet werden: "
                + FileName(storePath),
            errno == ENOENT ? StoreErrorKind::NotFound : StoreErrorKind::Io);
    }
    bool had = WriteLock(fd_, PendingByte, LockBytes);
    if (had) {
        const int index = ::open((storePath + "-shm").c_str(), O_RDWR | O_CLOEXEC);
        if (index >= 0) {
            had = WriteLock(index, WalIndexAliveByte, 1);
            ::close(index); // an open-file-description lock goes with its descriptor
        }
    }
    if (!had) {
        ::close(fd_);
        fd_ = -1;
        throw StoreError("Die Datenbank " + FileName(storePath) + " wird von einem anderen Programm benutzt"
                + Holders(storePath) + ".",
            StoreErrorKind::Locked);
    }
}

ExclusiveStoreLock::~ExclusiveStoreLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace quintar::store
