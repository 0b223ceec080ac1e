#pragma once

// The picture store's maintenance, file by file: the picture window lists a
// folder, imports its files one at a time (a file it cannot take is reported
// and the rest go on) and empties the store row by row.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quintar::store {
class Table;
}

namespace quintar::maintenance {

// The names of the folder's files (local 8-bit, no folder), hidden files
// aside, sorted by name without regard to case. Throws ImportError when the
// folder cannot be read.
std::vector<std::string> FolderFileNames(const std::string& folder);

// Stores one picture file as a new row: NAME the file name up to its first
// dot (the whole name when it has none), scrambled; PICTURE its bytes with the
// first four set to code 0. Throws ImportError naming the file when it is too
// large, cannot be read or is refused by the store; nothing is stored then.
void ImportPictureFile(const std::string& folder, const std::string& name, store::Table& pictures);

// Deletes every row, one by one from the first; `perRow` runs after each.
// A stop request ends it after the row in hand. Returns the number of rows
// deleted.
std::int64_t DeleteAllPictures(store::Table& pictures, const std::function<void()>& perRow = {});

} // namespace quintar::maintenance
