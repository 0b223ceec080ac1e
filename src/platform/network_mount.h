#pragma once

// Whether a folder lies on a network file system, where SQLite stores must
// not be shared: WAL needs shared memory on one host and network file locks
// are unreliable.

#include <string>

namespace quintar {

// The type of the network file system that holds `path` (an absolute path
// without "." or ".." parts), or "" when it is local. `mountInfo` is the text
// of /proc/self/mountinfo: the deepest mount point that holds the path
// decides. Local FUSE file systems (fuseblk, ...) count as local.
std::string NetworkFileSystemType(const std::string& mountInfo, const std::string& path);

// The same for a folder of this machine, from /proc/self/mountinfo; "" when
// the table cannot be read.
std::string NetworkFileSystemOf(const std::string& folder);

// The message that refuses SQLite stores in `folder` on a file system of
// type `type`, pointing to the server mode. `folder` and the result are
// Windows-1252 texts.
std::string NetworkFolderMessage(const std::string& folder, const std::string& type);

} // namespace quintar
