#pragma once

// Finding a blank's profile picture in the picture store.

#include "store/store.h"

#include <optional>
#include <string>

namespace quintar {

// The stored picture name of a blank from its stored Errebi number: decoded,
// without its picture-variant suffix, encoded again. Variants of one blank
// share a picture. Blank (or empty) when the blank has no Errebi number.
std::string PictureNameOf(const std::string& storedErrebiNumber);

// The stored picture under `pictureName` (stored form) in the picture store,
// or nothing when the store is empty, the name is blank or no row has it.
// Makes "NAME" the current index when the store has rows.
std::optional<std::string> FindStoredPicture(store::Table& pictures, const std::string& pictureName);

} // namespace quintar
