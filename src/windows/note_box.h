#pragma once

// What both catalogue windows do with the note being typed: the save when
// the box is left, the question when another program changed the note
// meanwhile (keep mine, take the other, keep both), and a note that could
// not be stored, which stays the counter's until it is stored or the person
// discards it: the next action outside the box retries the save first, and
// a failure then asks once (Retry, Discard, Stay).

#include "catalogue/blank_details.h"

#include <functional>
#include <string>

class QPlainTextEdit;
class QRect;
class QWidget;

namespace quintar {

struct AppState;

// The note box: multi-line, Tab moves on, at most 32000 characters: typing,
// a paste or a drop that would go beyond is refused whole, with a message in
// the window's language saying how many characters would not fit.
QPlainTextEdit* NoteBox(QWidget* parent, const char* name, const QRect& geometry, const AppState& state);
// That message, Windows-1252, for `excess` characters too many.
std::string NoteTooLongText(int language, int excess);

// The process's notes store, none while the notes are unavailable.
NotesAccess NotesOf(AppState& state);

class NoteKeeper {
public:
    // `notes` gives the notes store as it is now (none while unavailable),
    // `language` the interface language of the questions.
    NoteKeeper(QPlainTextEdit& box, std::function<NotesAccess()> notes, std::function<int()> language);

    // The box took the focus for the note under `key` (empty: nothing is
    // saved), showing the stored note: the edit begins.
    void Begin(const std::string& key);
    // The box holds a note that could not be stored.
    bool Unstored() const { return edit_.state() != NoteEdit::State::Stored; }
    // The key the box's note is saved under.
    const std::string& Key() const { return edit_.Key(); }

    // The person left the box: its text is saved. A failure is told now,
    // unless the focus went to a click, whose action asks (Settle).
    void Leave(bool clickFollows);

    // Before the box's note is given up (another note shown in the box, the
    // window closed, an action outside the box): the note being typed
    // (`editing`) or not yet stored is saved first. When that fails the
    // person is asked, once for all the handlers of one input: Retry,
    // Discard, Stay. False when the person stays with the note.
    bool Settle(bool editing);

private:
    // Saves the box's text; a conflict is put to the person until settled.
    NoteEdit::State SaveBox();
    void ResolveConflict();
    // Shows what the edit says the box holds, if it holds something else.
    void ShowStored();
    // Until the program waits for input again.
    void ForThisInput(bool& flag);

    QPlainTextEdit& box_;
    std::function<NotesAccess()> notes_;
    std::function<int()> language_;
    NoteEdit edit_;
    bool failedThisInput_ = false; // a save just failed: ask without trying again
    bool stayedThisInput_ = false;
};

} // namespace quintar
