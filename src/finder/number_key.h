#pragma once

// How the finder compares numbers: a number as a locksmith reads it off a
// key ("hu 66", "HU-66") and as the catalogue stores it ("HU66") meet in one
// normalised form, kept scrambled like every stored number.

#include <string>

namespace quintar::finder {

// Stored numbers have at most 20 characters, so a longer text finds nothing.
inline constexpr std::size_t MaxNumberLength = 20;

// Upper case by the Windows-1252 letters; blanks, "-", ".", "/" and "_"
// removed; accents kept ("hu-66 é" -> "HU66É").
std::string NormaliseNumber(const std::string& text1252);

// The index key of a normalised number in one numbering: a letter for the
// numbering ("A" for 0 ... "T" for 19), then the scrambled number. Scrambling
// goes by position, so the key of a prefix is a prefix of the key.
std::string NumberKey(int numbering, const std::string& normalised);

// The numbering of a key.
int KeyNumbering(const std::string& key);

// The worn key of an index key: its number without the first character, as
// stored ("" when the number has one character). Scrambling goes by position,
// so the key's own bytes serve; numbers of every numbering share one order.
std::string WornKey(const std::string& key);

// What a worn key begins with when the number, with its first `dropped`
// characters (1 or 2) taken away, begins with `normalised`: for 2, the
// worn key's first byte comes before it.
std::string WornPrefix(const std::string& normalised, int dropped);

} // namespace quintar::finder
