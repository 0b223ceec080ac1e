#pragma once

// Another program holding a lock on a SQLite store (store_lock_holder), for
// the paths where a second program on the same folder keeps the stores busy.

#include <QProcess>

#include <string>

namespace quintar::test {

// A second process holding a store's lock from its making until release()
// or its end: a write transaction (readers go on, writers wait), or with
// Exclusive a lock that keeps even readers out (to be had only while nobody
// else has the store open).
class StoreLockHolder {
public:
    enum class Mode { Write, Exclusive };
    explicit StoreLockHolder(const std::string& storePath, Mode mode = Mode::Write);
    ~StoreLockHolder();
    StoreLockHolder(const StoreLockHolder&) = delete;
    StoreLockHolder& operator=(const StoreLockHolder&) = delete;

    // Whether the other process said it holds the lock.
    bool locked() const { return locked_; }
    // Lets go: the other process ends its transaction and exits.
    void release();

private:
    QProcess process_;
    bool locked_ = false;
};

} // namespace quintar::test
