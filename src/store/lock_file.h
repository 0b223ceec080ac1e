#pragma once

// The lock file beside an open store ("QUINTAR.MDB" -> "QUINTAR.LDB"): one
// line "host pid" per open database, so one can see who holds the store.
// It is informational only; SQLite's own locks guard the data, so a file left
// behind by a program that died never stops anyone from opening the store.

#include <string>

namespace quintar::store::detail {

std::string LockFilePathFor(const std::string& storePath);
// Both ignore failures (a read-only folder, a file held by someone else).
void AddLockEntry(const std::string& storePath) noexcept;
void RemoveLockEntry(const std::string& storePath) noexcept;

} // namespace quintar::store::detail
