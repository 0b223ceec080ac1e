#pragma once

// A store's file as a whole, for replacing one store with another: SQLite
// keeps a store's unwritten pages and its shared index in files beside it
// (-wal, -shm, -journal), which go with the store wherever it goes.

#include <string>
#include <vector>

namespace quintar::store {

// The files that hold the store's rows at `path`: the store file and its
// write-ahead log, where the latest changes may still be.
std::vector<std::string> StoreDataFiles(const std::string& path);

// Removes the store file at `path` with the files beside it. A missing file
// is no failure; one that cannot be removed throws StoreError.
void RemoveStoreFile(const std::string& path);

// For a store just written and closed: checks that all of it is in the file
// itself and forces the file to disk. Throws StoreError.
void SealStoreFile(const std::string& path);

// Puts the sealed store file `replacement` in the place of the closed store
// at `path`, in one rename: the file under that name is always either the
// whole old store or the whole new one. Another program that holds the old
// store open, even idle, makes this throw StoreError (Locked); so does one
// that opens it meanwhile. Then forces the folder to disk, as far as the
// system allows.
void ReplaceStoreFile(const std::string& path, const std::string& replacement);

} // namespace quintar::store
