/*
 * Finds, reads and writes the notes of key blanks in a notes table indexed on BEZEICHNUNG. A
 * note's key is built from a supplier field's code and that field's unscrambled number.
 * CandidateNoteKeys turns the current key-blank row into keys, which FindBlankNote and StoredNote
 * seek. WriteNote does the add, replace or delete for both SaveBlankNote and NoteEdit::Save; Save
 * wraps it in a transaction that holds a lock on the key and refreshes the database first.
 * FailedSave turns any exception into a NoteSave and cancels a pending edit on the shared cursor.
 * NoteEdit remembers in base_ the note stored when the edit began, so Save can detect another
 * program's change and leave Conflict for Resolve or Discard.
 */
#include "catalogue/blank_details.h"

#include "platform/dialog_service.h"
#include "store/backend.h"
#include "store/transaction.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <algorithm>

namespace quintar {

namespace {
constexpr const char* NoteIndex = "BEZEICHNUNG";
constexpr const char* NoteKeyField = "BEZEICHNUNG";
constexpr const char* NoteTextField = "NOTIZ";

// SetIndex is called only when another index is current, so repeated seeks do not reset it.
void UseIndex(store::Table& table, const char* index)
{
    if (table.Index() != index)
        table.SetIndex(index);
}

NoteSave Outcome(NoteSaveResult result)
{
    NoteSave save;
    save.result = result;
    return save;
}

bool IsBlank(const std::string& text)
{
    return TrimBlanks(text).empty();
}
} // namespace

std::string NoteKey(const std::string& fieldCode, const std::string& plainNumber)
{
    const std::string number = TrimBlanks(plainNumber);
    if (number.empty())
        return {};
    // Example: field code "BOE" and number " 12 " give a character with code 3 followed by
    // "BOE12".
    return std::string(1, static_cast<char>(fieldCode.size())) + fieldCode + number;
}

std::vector<std::string> CandidateNoteKeys(const store::Table& keyBlanks)
{
    std::vector<std::string> keys;
    const auto& fields = keyBlanks.Definition().Fields;
    // The first field (ORG) never keys a note.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        // Field i's name is the field code; numbers are stored scrambled and are unscrambled
        // before keying.
        std::string key = NoteKey(fields[i].Name, UnscrambleText(keyBlanks.Text(static_cast<int>(i))));
        if (!key.empty())
            keys.push_back(std::move(key));
    }
    return keys;
}

std::string FirstNoteKey(const store::Table& keyBlanks)
{
    auto keys = CandidateNoteKeys(keyBlanks);
    return keys.empty() ? std::string() : keys.front();
}

std::optional<std::string> FindBlankNote(store::Table* notes, const store::Table& keyBlanks)
{
    if (!notes || notes->RecordCount() == 0)
        return std::nullopt;
    const std::vector<std::string> keys = CandidateNoteKeys(keyBlanks);
    // All keys in one seek (one query on a server); a row without text
    // passes the search on to the keys after its own.
    auto rest = keys.begin();
    while (rest != keys.end()) {
        UseIndex(*notes, NoteIndex);
        // One seek over all keys still open; the row found tells which key matched.
        notes->SeekFirstOf(std::vector<std::string>(rest, keys.end()));
        if (notes->NoMatch())
            return std::nullopt;
        if (auto text = notes->Value(NoteTextField))
            return text;
        // The search resumes after the matched key: with keys A, B, C and a textless row under B,
        // the next round seeks only C. A key not in the list makes find return end, so the loop
        // ends with no note.
        rest = std::find(rest, keys.end(), notes->Text(NoteKeyField));
        if (rest != keys.end())
            ++rest;
    }
    return std::nullopt;
}

namespace {
// Adds, replaces or deletes the note under `key`; throws the store's error.
NoteSaveResult WriteNote(store::Table& notes, const std::string& key, const std::string& text)
{
    const bool emptied = IsBlank(text);
    bool found = false;
    // On an empty table the seek is skipped and found stays false.
    if (notes.RecordCount() > 0) {
        UseIndex(notes, NoteIndex);
        notes.Seek("=", key);
        found = !notes.NoMatch();
    }
    // Four outcomes: missing and blank is Unchanged, missing is added, found and blank is deleted,
    // found is edited in place.
    if (!found) {
        if (emptied)
            return NoteSaveResult::Unchanged;
        notes.AddNew();
        notes.SetValue(NoteKeyField, key);
        notes.SetValue(NoteTextField, text);
        notes.Update();
        return NoteSaveResult::Stored;
    }
    if (emptied) {
        notes.Delete();
        return NoteSaveResult::Deleted;
    }
    notes.Edit();
    notes.SetValue(NoteKeyField, key);
    notes.SetValue(NoteTextField, text);
    notes.Update();
    return NoteSaveResult::Replaced;
}

NoteSave FailedSave(store::Table& notes, const std::exception& e)
{
    // Exceptions that are not StoreError keep the kind Other, with their what() as the text.
    NoteSave failed { NoteSaveResult::Failed, store::StoreErrorKind::Other, e.what() };
    if (const auto* storeError = dynamic_cast<const store::StoreError*>(&e))
        failed.errorKind = storeError->Kind();
    failed.serverLost = dynamic_cast<const store::ServerLost*>(&e) != nullptr;
    // Leave no half-made row pending on the shared cursor.
    try {
        // A failing CancelUpdate is swallowed so the original error is the one reported.
        notes.CancelUpdate();
    } catch (const std::exception&) {
    }
    return failed;
}

// Whether the stored note `stored` is what saving `text` leaves.
bool SameNote(const std::optional<std::string>& stored, const std::string& text)
{
    // A blank text matches "no note", since WriteNote deletes the row for it.
    return stored ? *stored == text : IsBlank(text);
}

// The UTF-16 code units of the UTF-8 character whose first byte is `lead`,
// and its length in bytes.
std::pair<std::size_t, std::size_t> Utf8Character(unsigned char lead)
{
    // A lead byte from 0xF0 starts a four-byte character that needs a surrogate pair. A stray
    // continuation byte below 0xC0 counts as one unit and one byte.
    if (lead >= 0xF0)
        return { 2, 4 };
    if (lead >= 0xE0)
        return { 1, 3 };
    if (lead >= 0xC0)
        return { 1, 2 };
    return { 1, 1 };
}
} // namespace

NoteSave SaveBlankNote(store::Table& notes, const std::string& key, const std::string& text)
{
    if (key.empty())
        return Outcome(NoteSaveResult::Unchanged);
    try {
        return Outcome(WriteNote(notes, key, text));
    } catch (const std::exception& e) {
        return FailedSave(notes, e);
    }
}

std::string NoteSaveFailureText(const NoteSave& save)
{
    // A lock with a lost server shows the store's own text, not the lock message.
    return save.errorKind == store::StoreErrorKind::Locked && !save.serverLost ? NotesLockedMessage : save.errorText;
}

void ReportNoteSaveFailure(const NoteSave& save)
{
    Dialogs().messageBox(
        { NoteSaveFailureText(save), ProgramTitle, MessageIcon::Stop, MessageButtons::Ok, MessageAnswer::Ok });
}

std::optional<std::string> StoredNote(store::Table& notes, const std::string& key)
{
    if (key.empty() || notes.RecordCount() == 0)
        return std::nullopt;
    UseIndex(notes, NoteIndex);
    notes.Seek("=", key);
    if (notes.NoMatch())
        return std::nullopt;
    return notes.Value(NoteTextField);
}

std::string JoinNotes(const std::string& mine, const std::optional<std::string>& other, bool* cut)
{
    std::string joined = mine;
    // A blank other leaves mine alone; a blank mine gives the other without the blank line.
    if (other && !IsBlank(*other))
        joined = IsBlank(mine) ? *other : mine + "\n\n" + *other;
    std::size_t units = 0;
    std::size_t at = 0;
    // Whole characters only, so a cut never splits a UTF-8 sequence. Example: 31999 units followed
    // by a four-byte character gives 31999 + 2 > 32000, and the cut keeps 31999 units.
    while (at < joined.size()) {
        const auto [width, bytes] = Utf8Character(static_cast<unsigned char>(joined[at]));
        if (units + width > NoteCharacterLimit)
            break;
        units += width;
        at += bytes;
    }
    const bool cutting = at < joined.size();
    if (cut)
        *cut = cutting;
    if (cutting)
        joined.resize(at);
    return joined;
}

void NoteEdit::Begin(NotesAccess notes, std::string key, std::string shown)
{
    key_ = std::move(key);
    shown_ = std::move(shown);
    state_ = State::Stored;
    other_.reset();
    base_.reset();
    baseKnown_ = false;
    // Without a store or key, baseKnown_ stays false and base_ stays empty.
    if (!notes || key_.empty())
        return;
    try {
        base_ = StoredNote(*notes.table, key_);
        baseKnown_ = true;
    } catch (const std::exception&) {
        // Unknown until the store answers again; the save compares with the shown text.
    }
}

NoteEdit::State NoteEdit::Save(NotesAccess notes, const std::string& text)
{
    if (!notes || key_.empty()) {
        // Nothing is stored: the box keeps what was typed.
        shown_ = text;
        state_ = State::Stored;
        return state_;
    }
    try {
        // The transaction is not committed on the early returns below, so nothing done under it is
        // kept.
        store::Transaction transaction(*notes.database);
        notes.database->Backend().LockName(key_);
        // What other programs committed before the lock, not what the cursor kept.
        notes.database->Refresh();
        const std::optional<std::string> now = StoredNote(*notes.table, key_);
        // Example: the edit began with no note (base_ empty) and another program has since stored
        // "x", so changed is true.
        const bool changed = baseKnown_ ? now != base_ : !SameNote(now, shown_);
        // When the stored note already equals the text, there is no conflict and the write goes
        // ahead.
        if (changed && !SameNote(now, text)) {
            base_ = now;
            baseKnown_ = true;
            if (text == shown_) {
                // Nothing typed: the other program's note stands.
                shown_ = now.value_or(std::string());
                state_ = State::Stored;
                return state_;
            }
            other_ = now;
            state_ = State::Conflict;
            return state_; // nothing written: the transaction rolls back
        }
        WriteNote(*notes.table, key_, text);
        transaction.Commit();
    } catch (const std::exception& e) {
        failure_ = FailedSave(*notes.table, e);
        state_ = State::Pending;
        return state_;
    }
    // A blank text deleted the row, so the new base is no note.
    base_ = IsBlank(text) ? std::nullopt : std::optional<std::string>(text);
    baseKnown_ = true;
    shown_ = text;
    other_.reset();
    state_ = State::Stored;
    return state_;
}

NoteEdit::State NoteEdit::Resolve(NotesAccess notes, Choice choice, const std::string& mine)
{
    if (state_ != State::Conflict)
        return state_;
    // The other program's note is now the one the save compares with.
    base_ = other_;
    baseKnown_ = true;
    joinCut_ = false;
    switch (choice) {
    case Choice::TakeOther:
        shown_ = other_.value_or(std::string());
        other_.reset();
        state_ = State::Stored;
        return state_;
    case Choice::KeepMine:
        return Save(notes, mine);
    case Choice::KeepBoth:
        return Save(notes, JoinNotes(mine, other_, &joinCut_));
    }
    return state_;
}

void NoteEdit::Discard()
{
    other_.reset();
    state_ = State::Stored;
}

} // namespace quintar
