#pragma once

// The note box's own questions in the five languages (Language 1 English,
// 2 German, 3 French, 4 Italian, 5 Spanish; any other value German).
// Windows-1252 texts, as every message box takes them.

#include <string>

namespace quintar {

struct NoteTexts {
    // A save failed: "%1" is the reason; the person retries, discards the
    // note or stays with it.
    const char* unstored;
    const char* retry;
    const char* discard;
    const char* stay;
    // Another program changed the note: "%1" is its note now.
    const char* conflict;
    const char* keepMine;
    const char* takeOther;
    const char* keepBoth;
    // "%1" when the other program deleted the note.
    const char* deleted;
    // Both notes together were longer than a note may be.
    const char* bothCut;
};

const NoteTexts& NoteTextsFor(int language);

// `format` with its "%1" replaced by `value`.
std::string FillIn(const char* format, const std::string& value);

} // namespace quintar
