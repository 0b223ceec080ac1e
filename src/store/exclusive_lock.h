#pragma once

// Sole access to a store's file while it is swapped for another: taken with
// our own connections closed, it succeeds only when no other connection has
// the store open (an open connection in WAL mode keeps a shared lock on the
// file, even while idle), and no connection can begin meanwhile.

#include <string>

namespace quintar::store {

class ExclusiveStoreLock {
public:
    // Throws StoreError (Locked) when another connection holds the store; the
    // message names the live holders from the store's lock file, and names
    // its other entries (other hosts, ended programs) as such; ReadOnly when
    // the file may not be written.
    explicit ExclusiveStoreLock(const std::string& storePath);
    ~ExclusiveStoreLock();
    ExclusiveStoreLock(const ExclusiveStoreLock&) = delete;
    ExclusiveStoreLock& operator=(const ExclusiveStoreLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace quintar::store
