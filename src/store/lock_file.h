#pragma once

// The lock file beside an open store ("QUINTAR.MDB" -> "QUINTAR.LDB"): one
// line "host pid" per open database, so one can see who holds the store.
// It is informational only; SQLite's own locks guard the data, so a file left
// behind by a program that died never stops anyone from opening the store.

#include <string>
#include <vector>

namespace quintar::store::detail {

std::string LockFilePathFor(const std::string& storePath);
// Both ignore failures (a read-only folder, a file held by someone else).
void AddLockEntry(const std::string& storePath) noexcept;
void RemoveLockEntry(const std::string& storePath) noexcept;
// The entries ("host pid") of the other programs that hold the store open,
// without this process's and those of ended programs on this host.
std::vector<std::string> OtherLockEntries(const std::string& storePath);

} // namespace quintar::store::detail
