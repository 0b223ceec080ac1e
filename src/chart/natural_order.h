#pragma once

// Number order: numbers sorted the way people read them. Runs of digits
// compare by their value (BQ-194 before BQ-1003, QX381P2 before QX381P12),
// a "." or a blank between two digits is no break in the run (KORIS 8.480
// before KORIS 11.420), and letters compare without case and accents (ÄRA
// beside ARA). Texts are Windows-1252.

#include <string>
#include <string_view>

namespace quintar::chart {

// A key whose byte order (memcmp) is the number order of the texts; equal
// keys for texts that only differ in case, accents or leading zeros.
std::string NaturalSortKey(std::string_view text1252);

// Appends the key of `text1252` to `key`.
void AppendNaturalSortKey(std::string& key, std::string_view text1252);

} // namespace quintar::chart
