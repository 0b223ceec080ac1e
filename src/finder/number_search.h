#pragma once

// Finding a typed number in every numbering at once, exact matches first.

#include "finder/number_index.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quintar::finder {

inline constexpr std::size_t ShownResults = 200;
inline constexpr std::int64_t CountedFurther = 10000;

struct FoundNumber {
    int numbering = 0;
    store::Bookmark row = 0; // of "QUINTAR"
    bool exact = false;
    // A worn first character: the number begins with the text once its
    // first `worn` characters (1 or 2) are dropped; 0 for an exact or prefix match.
    int worn = 0;
};

// The entries whose normalised number is `text` normalised (exact) or begins
// with it (prefix), at most `shown`: exact ones first, then prefixes; within
// each by numbering, then by number. After them, for a worn first character,
// the numbers that begin with the text once their first character is dropped,
// then once their first two are, each by number (not found before). Range
// lookups per numbering and on the worn keys, each limited to what is still
// wanted. An empty text, and one longer than a number can be, find nothing
// and look nothing up.
std::vector<FoundNumber> FindNumber(
    NumberEntries& entries, const std::string& text1252, std::size_t shown = ShownResults);

// Counts the matches beyond the `shown` first ones, up to CountedFurther, in
// slices, so a long count never holds up the list it belongs to.
class FurtherCount {
public:
    FurtherCount(const std::string& text1252, std::size_t shown);
    // Counts on for about `budget`; true when the count is final.
    bool Count(NumberEntries& entries, std::chrono::microseconds budget);
    std::int64_t Further() const;
    bool Capped() const { return total_ > Cap(); } // more than CountedFurther

private:
    std::int64_t Cap() const { return static_cast<std::int64_t>(shown_) + CountedFurther; }
    // Counts one range on from where the last slice stopped; false when the
    // slice ran out first.
    bool CountRange(NumberEntries& entries, bool worn, const std::string& start,
        const std::function<bool(const std::string& key, const std::string& worn)>& counts,
        std::chrono::steady_clock::time_point began, std::chrono::microseconds budget);
    std::string normalised_;
    std::size_t shown_;
    int numbering_ = 0; // the numbering counted; SupplierCount: the worn matches
    int dropped_ = 1; // worn matches: 1, then 2 characters dropped
    std::string wornFirst_; // two dropped: the first byte of the worn keys counted now
    int sinceClock_ = 0;
    std::string resumeKey_; // the last entry counted in the current numbering
    std::int64_t resumeRepeats_ = 0; // how many of its key were counted
    std::int64_t total_ = 0;
    bool done_ = false;
};

// What a result shows of its blank: its number in each numbering as stored,
// unscrambled, without trailing blanks ("" for none).
struct BlankNumbers {
    std::array<std::string, 20> numbers;
    int Numberings() const; // how many numberings have the blank
};

// The blank at `row`, read with a cursor of the finder's own on "QUINTAR".
BlankNumbers ReadBlank(store::Table& keyBlanks, store::Bookmark row);
// The blank the cursor on "QUINTAR" stands on.
BlankNumbers CurrentBlank(const store::Table& keyBlanks);

} // namespace quintar::finder
