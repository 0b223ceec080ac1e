#pragma once

// The picture store's maintenance: the one picture import, for the picture
// window and quintar-admin alike, and the emptying of the store row by row.

#include "maintenance/import_engine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quintar::store {
class Table;
}

namespace quintar::maintenance {

// Picture files are refused above this size: the stored layout counts in
// signed 16-bit words.
inline constexpr std::int64_t MaxPictureFileSize = 32767;

// What a picture import does with a file it cannot take: too large, not
// readable, a name longer than the NAME field, or a row the store refuses.
enum class BadPictureFile {
    Skip, // the others are stored, the bad ones listed in ImportResult::skipped (the picture window)
    RefuseFolder, // nothing is stored: ImportError names the first bad file (quintar-admin)
};

// The names of the folder's files as the file system holds them (bytes, no
// folder), hidden files and subfolders aside, sorted by name without regard
// to case. Throws ImportError when the folder is missing or cannot be read.
std::vector<std::string> PictureFileNames(const std::string& folder);

// Stores the named files of the folder in the given order, each as a new row
// committed by itself: NAME the file name up to its first dot (the whole name
// when it has none), as PathText gives it, scrambled; PICTURE the file's bytes
// with the first four set to code 0. The file is opened by the bytes of its
// name. `progress` runs after every file, stored or skipped; a stop request
// ends the import after the file in hand. With RefuseFolder every file is
// checked before the first is stored.
ImportResult ImportPictures(const std::string& folder, const std::vector<std::string>& names, store::Table& target,
    BadPictureFile policy, const ProgressCallback& progress = {});

// Deletes every row, one by one from the first; `perRow` runs after each.
// A stop request ends it after the row in hand. Returns the number of rows
// deleted.
std::int64_t DeleteAllPictures(store::Table& pictures, const std::function<void()>& perRow = {});

} // namespace quintar::maintenance
