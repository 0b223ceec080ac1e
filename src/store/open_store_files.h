#pragma once

// The SQLite stores this process holds open, so that nothing outside the
// store opens one of their files: closing any descriptor of a file drops all
// of the process's POSIX locks on it, and SQLite's shared WAL index (-shm)
// then looks unused to the next program, which rebuilds it under this one.

#include <string>

namespace quintar::store {

// True when `path` names a file of a store this process holds open (the
// database, its -wal, -shm and journal, its lock file), compared by device
// and inode, so another spelling or a link counts too. Such a file is never
// to be opened outside the store.
bool IsOpenStoreFile(const std::string& path);

namespace detail {
// Counted: a store opened twice stays listed until closed twice.
void AddOpenStore(const std::string& path);
void RemoveOpenStore(const std::string& path) noexcept;
} // namespace detail

} // namespace quintar::store
