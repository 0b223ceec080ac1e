#pragma once

// The profile picture and the note of one key blank. Both catalogue windows
// show them the same way, so a note written in one shows in the other.
// Numbers and note keys are Windows-1252 texts; note texts are UTF-8, kept
// exactly as the user typed them.

#include "picture/stored_picture.h"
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
// The text of that box.
std::string NoteSaveFailureText(const NoteSave& save);

// Where notes are kept: the notes store and its shared cursor, both null
// while the notes are unavailable.
struct NotesAccess {
    store::Database* database = nullptr;
    store::Table* table = nullptr;
    explicit operator bool() const { return database && table; }
};

// The note stored under exactly `key`: its text, or nothing (no row, or a
// row without text).
std::optional<std::string> StoredNote(store::Table& notes, const std::string& key);

// The most characters a note holds, counted as the note box counts them
// (UTF-16 code units).
inline constexpr std::size_t NoteCharacterLimit = 32000;

// "Keep both" of a note two programs changed at once: mine, a blank line,
// the other, cut at the end to the limit. `cut` tells whether it was.
std::string JoinNotes(const std::string& mine, const std::optional<std::string>& other, bool* cut = nullptr);

// One edit of a note box, from the box taking the focus until its text is
// stored or the person gives it up. A save compares what is stored under the
// key now with what was stored there when the edit began (no note counts as
// a value), and never overwrites silently what another program stored
// meanwhile. Its states:
//   Stored    the box's note is stored, or there is nothing to store;
//   Pending   a save failed: the text stays the counter's, to be saved again;
//   Conflict  another program changed the stored note since the edit began:
//             the person chooses (Resolve).
class NoteEdit {
public:
    enum class State { Stored, Pending, Conflict };
    enum class Choice { KeepMine, TakeOther, KeepBoth };

    // The box took the focus for the note under `key` (empty: nothing is
    // saved), showing `shown`: remembers what is stored under the key now.
    // A store that cannot be read leaves that unknown; the save then takes
    // the shown text for it.
    void Begin(NotesAccess notes, std::string key, std::string shown);

    // Stores `text` (the box's) under the key as SaveBlankNote does, in one
    // transaction that holds the key's lock while it checks and writes.
    // Unchanged under the key: stored. Changed: a box whose text is still
    // what it showed takes the other program's note (nothing of the
    // person's is lost; Shown() is it); otherwise Conflict, and nothing is
    // written. A failure leaves the state Pending, with Failure().
    State Save(NotesAccess notes, const std::string& text);
    // In Conflict: the person's choice. Keeping mine or both saves again
    // (Conflict again when the note changed once more); taking the other
    // writes nothing. Shown() is then what the box shows.
    State Resolve(NotesAccess notes, Choice choice, const std::string& mine);
    // Pending or in Conflict: the person gives the text up; Shown() is what
    // the box showed before the edit.
    void Discard();

    State state() const { return state_; }
    const std::string& Key() const { return key_; }
    // What the box shows when the state is Stored: the note as stored.
    const std::string& Shown() const { return shown_; }
    // In Conflict: the other program's note (nothing: it deleted the note).
    const std::optional<std::string>& Other() const { return other_; }
    // Pending: why the last save failed.
    const NoteSave& Failure() const { return failure_; }
    // Whether the last "keep both" had to be cut to the limit.
    bool JoinCut() const { return joinCut_; }

private:
    std::string key_;
    bool baseKnown_ = false;
    std::optional<std::string> base_; // stored under the key when the edit began
    std::string shown_;
    std::optional<std::string> other_;
    NoteSave failure_;
    State state_ = State::Stored;
    bool joinCut_ = false;
};

} // namespace quintar
