/*
 * Finds a blank's profile picture: PictureNameOf turns a stored Errebi number into the stored
 * picture name, and FindStoredPicture seeks that name through the "NAME" index and returns the
 * row's PICTURE value.
 */
#include "picture/stored_picture.h"

#include "text/scramble.h"
#include "text/win1252.h"

namespace quintar {

namespace {
constexpr const char* PictureIndex = "NAME";
constexpr const char* PictureField = "PICTURE";
} // namespace

std::string PictureNameOf(const std::string& storedErrebiNumber)
{
    return ScrambleText(PictureBaseName(UnscrambleText(storedErrebiNumber)));
}

std::optional<std::string> FindStoredPicture(store::Table& pictures, const std::string& pictureName)
{
    if (TrimBlanks(pictureName).empty() || pictures.RecordCount() == 0)
        return std::nullopt;
    // The index is switched only when another one is current, and the "=" seek below relies on
    // "NAME" being current.
    if (pictures.Index() != PictureIndex)
        pictures.SetIndex(PictureIndex);
    pictures.Seek("=", pictureName);
    if (pictures.NoMatch())
        return std::nullopt;
    // A row without picture data shows the logo like a missing picture.
    return pictures.Value(PictureField);
}

} // namespace quintar
