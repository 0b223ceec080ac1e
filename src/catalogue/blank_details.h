#pragma once

// The profile picture and the note of one key blank. Both catalogue windows
// show them the same way, so a note written in one shows in the other.
// Numbers and note keys are Windows-1252 texts; note texts are UTF-8, kept
// exactly as the user typed them.

#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace quintar {

// ShownPictureName while the logo stands in for a missing picture.
inline constexpr const char* LogoPictureName = "LOGO";
// ShownPictureName right after a window has loaded: names no picture and is
// not the logo, so the next details display always draws.
inline constexpr const char* NoPictureShown = "....................";
// Reported by the caller, once, when a note could not be saved for a lock.
inline constexpr const char* NotesLockedMessage = "Datenbank gesperrt !";

// The stored picture name of a blank from its stored Errebi number: decoded,
// without its picture-variant suffix, encoded again. Variants of one blank
// share a picture. Blank (or empty) when the blank has no Errebi number.
std::string PictureNameOf(const std::string& storedErrebiNumber);

// The stored picture under `pictureName` (stored form) in the picture store,
// or nothing when the store is empty, the name is blank or no row has it.
// Makes "NAME" the current index when the store has rows.
std::optional<std::string> FindStoredPicture(store::Table& pictures, const std::string& pictureName);

// The note key of a blank's number in one supplier field: one character whose
// code is the length of the field code, the field code, the trimmed plain
// number. Empty when the number is blank.
std::string NoteKey(const std::string& fieldCode, const std::string& plainNumber);

// The note keys of the current key-blank row, in field order over the second
// to the last field of the table definition (BOE ... TAY, never ORG), for the
// fields that hold a number.
std::vector<std::string> CandidateNoteKeys(const store::Table& keyBlanks);

// The key a note of the current key-blank row is saved under: the first
// candidate; empty when the blank has no number in any candidate field.
std::string FirstNoteKey(const store::Table& keyBlanks);

// The note shown for the current key-blank row: the text stored under the
// first candidate key that has a non-null note. `notes` is null while the
// notes store is unavailable; then there is never a note.
std::optional<std::string> FindBlankNote(store::Table* notes, const store::Table& keyBlanks);

enum class NoteSaveResult { Unchanged, Stored, Replaced, Deleted, Failed };

struct NoteSave {
    NoteSaveResult result = NoteSaveResult::Unchanged;
    // Why a Failed save failed: the store's kind of error and its text.
    store::StoreErrorKind errorKind = store::StoreErrorKind::Other;
    std::string errorText;
    bool serverLost = false; // the notes store's server cannot be reached
};

// Stores the note `text` under `key`: adds it, replaces the stored one, or
// deletes it when the text is empty or spaces only (a line break counts as
// text). Nothing happens for an empty key. Store errors are caught: the
// result is then Failed, with the error, for ReportNoteSaveFailure.
NoteSave SaveBlankNote(store::Table& notes, const std::string& key, const std::string& text);

// The box for a failed save: "Datenbank gesperrt !" when another program
// holds the store, else the store's own text (a full disk is no lock); stop
// icon, OK, title "Quintar II".
void ReportNoteSaveFailure(const NoteSave& save);

// What a note box does when the user leaves it: saves its text under `key`
// as SaveBlankNote does, and reports a failure once (ReportNoteSaveFailure);
// a lost server is thrown on as store::ServerLost, for the window's action to
// report. Nothing happens without a notes store (null) or a key. False when
// the text could not be stored (and was reported).
bool SaveNoteOfBox(store::Table* notes, const std::string& key, const std::string& text);

} // namespace quintar
