#pragma once

#include <string>

namespace quintar {

// The offset added by ScrambleText; stores written with one offset are read
// only with the same offset.
extern const int ScrambleOffset;

// The stored form of a catalogue text: upper-cased, then every character up to
// the last non-blank one shifted by (offset - position). Same length as the
// input. A character whose code would fall below 1 is shifted all the same;
// `codeBelowOne`, when given, says whether one did, so a caller that stores
// the text can report it ("Fehler beim Verschlüsseln!").
std::string ScrambleText(const std::string& text, bool* codeBelowOne = nullptr);
// The same on `text` itself, for callers that store many texts.
void ScrambleInPlace(std::string& text, bool* codeBelowOne = nullptr);

// The readable form of a stored text; stops at the first blank.
std::string UnscrambleText(const std::string& text);

// The picture name of a blank number: trimmed, upper-cased, without a trailing
// picture-variant suffix ("P", "P2", "P12", ...).
std::string PictureBaseName(const std::string& text);

} // namespace quintar
