/*
 * Finds a typed number in the index, counts the matches beyond those shown, and reads a blank's
 * numbers for display. FindNumber and FurtherCount both build a WornMatch from the normalised text
 * and go through the same ranges in the same order: the prefix range of each numbering, then the
 * worn keys that begin with the one-dropped prefix, then, for each distinct first byte of the worn
 * keys, the range that byte and the two-dropped prefix open. FindNumber stops once it holds
 * `shown` entries. FurtherCount keeps its place between calls (range, last key, repeats of it), so
 * each Count call stops after its budget and the next one carries on.
 */
#include "finder/number_search.h"

#include "finder/number_key.h"
#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <algorithm>

namespace quintar::finder {

namespace {

// Rejects an empty text and one longer than MaxNumberLength, so neither leads to a lookup.
bool Searchable(const std::string& normalised)
{
    return !normalised.empty() && normalised.size() <= MaxNumberLength;
}

// An entry shorter than `key` compares unequal and fails.
bool StartsWith(const std::string& entry, const std::string& key)
{
    return entry.compare(0, key.size(), key) == 0;
}

} // namespace

namespace {

// The smallest worn key of a number of at least two characters: the worn
// keys of one-character numbers and of the closing entries are empty.
const std::string FirstWornKey(1, '\0');

// What a typed text matches, beyond its exact and prefix keys.
struct WornMatch {
    // worn1 is what a worn key begins with when the number, without its first character, begins
    // with the text; worn2 is the same with two characters dropped, matched from the worn key's
    // second byte.
    explicit WornMatch(const std::string& normalised)
        : worn1(WornPrefix(normalised, 1))
        , worn2(WornPrefix(normalised, 2))
    {
        // keys[n] is the exact key of the text in numbering n; every exact or prefix entry of that
        // numbering begins with it.
        for (int n = 0; n < SupplierCount; ++n)
            keys[static_cast<std::size_t>(n)] = NumberKey(n, normalised);
    }
    // An exact or prefix match, found before.
    bool Prefix(const std::string& key) const
    {
        // An empty key, or one whose letter lies outside the numberings, is never taken as found
        // before.
        const int n = KeyNumbering(key);
        return n >= 0 && n < SupplierCount && StartsWith(key, keys[static_cast<std::size_t>(n)]);
    }
    // Matches with `dropped` characters dropped, and not with fewer.
    bool Matches(const std::string& worn, const std::string& key, int dropped) const
    {
        // Entries found as exact or prefix matches are left out, so a row is not listed twice.
        if (Prefix(key))
            return false;
        if (dropped == 1)
            return StartsWith(worn, worn1);
        // With two dropped, an entry that already matched with one dropped is left out; its worn
        // key must be longer than worn2 and hold it from the second byte, since the first byte
        // stands for the number's second character.
        return !StartsWith(worn, worn1) && worn.size() > worn2.size() && worn.compare(1, worn2.size(), worn2) == 0;
    }

    std::array<std::string, SupplierCount> keys;
    std::string worn1, worn2;
};

// The first byte of the next worn key at or after `from`, "" when there is none.
std::string NextWornFirst(NumberEntries& entries, const std::string& from)
{
    std::string first;
    // The worn keys of closing entries and of one-character numbers are empty and passed over; the
    // walk stops at the first that is not.
    entries.WalkWorn(from, [&](const std::string& worn, const std::string&, store::Bookmark) {
        if (worn.empty())
            return true;
        first = worn.substr(0, 1);
        return false;
    });
    return first;
}

// The smallest worn key after every one that begins with `first`.
std::string AfterWornFirst(const std::string& first)
{
    // Byte 0xFF has no successor, so "" tells the caller there are no more first bytes; otherwise,
    // for example, byte 0x41 gives a key of the single byte 0x42.
    const auto byte = static_cast<unsigned char>(first[0]);
    return byte == 0xFF ? std::string() : std::string(1, static_cast<char>(byte + 1));
}

} // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
std::vector<FoundNumber> FindNumber(NumberEntries& entries, const std::string& text1252, std::size_t shown)
{
    std::vector<FoundNumber> found;
    const std::string normalised = NormaliseNumber(text1252);
    if (!Searchable(normalised))
        return found;
    const WornMatch match(normalised);
    const auto& keys = match.keys;

    // Exact matches lead within their numbering: the exact key sorts before
    // the longer ones that begin with it.
    for (int n = 0; n < SupplierCount && found.size() < shown; ++n) {
        const std::string& key = keys[static_cast<std::size_t>(n)];
        entries.Walk(key, [&](const std::string& entry, store::Bookmark row) {
            // The walk starts at the exact key, and equal keys lie together, so the first
            // different entry ends this numbering.
            if (entry != key || found.size() == shown)
                return false;
            found.push_back({ n, row, true });
            return true;
        });
    }
    for (int n = 0; n < SupplierCount && found.size() < shown; ++n) {
        const std::string& key = keys[static_cast<std::size_t>(n)];
        entries.Walk(key, [&](const std::string& entry, store::Bookmark row) {
            // This second pass starts at the exact key again but adds only longer entries, so
            // every exact match of every numbering comes before any prefix match; with shown 200
            // and 5 exact matches, at most 195 prefixes follow.
            if (!StartsWith(entry, key) || found.size() == shown)
                return false;
            if (entry.size() > key.size())
                found.push_back({ n, row, false });
            return true;
        });
    }

    // A worn first character, then two: one range of worn keys, then one
    // per first byte of the worn keys there are.
    if (found.size() < shown) {
        // One walk covers every numbering, since worn keys leave out the numbering letter.
        entries.WalkWorn(match.worn1, [&](const std::string& worn, const std::string& key, store::Bookmark row) {
            if (!StartsWith(worn, match.worn1) || found.size() == shown)
                return false;
            if (match.Matches(worn, key, 1))
                found.push_back({ KeyNumbering(key), row, false, 1 });
            return true;
        });
    }
    // With two characters dropped, the worn key's first byte can be anything, so the loop jumps
    // from one first byte that occurs to the next and walks only the range that byte and worn2
    // open, not every worn key.
    for (std::string first = NextWornFirst(entries, FirstWornKey); !first.empty() && found.size() < shown;) {
        const std::string start = first + match.worn2;
        entries.WalkWorn(start, [&](const std::string& worn, const std::string& key, store::Bookmark row) {
            if (!StartsWith(worn, start) || found.size() == shown)
                return false;
            if (match.Matches(worn, key, 2))
                found.push_back({ KeyNumbering(key), row, false, 2 });
            return true;
        });
        const std::string next = AfterWornFirst(first);
        // The loop ends after byte 0xFF, or when no worn key lies beyond the current first byte.
        first = next.empty() ? std::string() : NextWornFirst(entries, next);
    }
    return found;
}

// For a text that cannot be searched, done_ starts true, so Count returns true at once and Further
// gives 0.
FurtherCount::FurtherCount(const std::string& text1252, std::size_t shown)
    : normalised_(NormaliseNumber(text1252))
    , shown_(shown)
    , done_(!Searchable(normalised_))
{
}

bool FurtherCount::CountRange(NumberEntries& entries, bool worn, const std::string& start,
    const std::function<bool(const std::string&, const std::string&)>& counts,
    std::chrono::steady_clock::time_point began, std::chrono::microseconds budget)
{
    bool finished = true; // the range's matches are all counted
    // A range resumed in a later slice restarts its walk at resumeKey_ and skips the
    // resumeRepeats_ entries with that key looked at already, since the walk cannot start between
    // equal keys; with three entries of key K and two looked at, it skips two and goes on with the
    // third.
    bool resuming = !resumeKey_.empty();
    std::int64_t skip = resuming ? resumeRepeats_ : 0;
    // `order` is the key the walk goes by: the entry's key, or its worn key.
    auto visit = [&](const std::string& order, const std::string& key) {
        if (!StartsWith(order, start))
            return false;
        if (resuming && order == resumeKey_ && skip > 0) {
            --skip; // looked at in the slice before
            return true;
        }
        resuming = false;
        // Counts the entries of the current key looked at so far, starting again at 1 on a new
        // key.
        resumeRepeats_ = order == resumeKey_ ? resumeRepeats_ + 1 : 1;
        resumeKey_ = order;
        // Passing Cap ends the walk with `finished` still true; Count then sees total_ above Cap
        // and marks the count final.
        if (counts(key, order) && ++total_ > Cap())
            return false;
        // The clock is read only every 256 entries, and sinceClock_ carries over between ranges
        // and calls.
        if (++sinceClock_ >= 256) {
            sinceClock_ = 0;
            if (std::chrono::steady_clock::now() - began >= budget) {
                // resumeKey_ and resumeRepeats_ already include this entry, so the next slice goes
                // on just after it.
                finished = false;
                return false;
            }
        }
        return true;
    };
    const std::string& from = resumeKey_.empty() ? start : resumeKey_;
    if (worn)
        entries.WalkWorn(from,
            [&](const std::string& wornKey, const std::string& key, store::Bookmark) { return visit(wornKey, key); });
    else
        entries.Walk(from, [&](const std::string& key, store::Bookmark) { return visit(key, key); });
    if (finished) {
        // The next range then starts at its own start rather than at a key of this one.
        resumeKey_.clear();
        resumeRepeats_ = 0;
    }
    return finished;
}

bool FurtherCount::Count(NumberEntries& entries, std::chrono::microseconds budget)
{
    // The budget runs from this call's start across every range counted in it.
    const auto began = std::chrono::steady_clock::now();
    const WornMatch match(normalised_);
    while (!done_) {
        if (total_ > Cap()) {
            done_ = true;
            break;
        }
        if (numbering_ < SupplierCount) {
            // The whole prefix range is counted, exact entries included, in line with both passes
            // of FindNumber.
            if (!CountRange(
                    entries, false, match.keys[static_cast<std::size_t>(numbering_)],
                    [](const std::string&, const std::string&) { return true; }, began, budget))
                return false;
            ++numbering_;
        } else if (dropped_ == 1) {
            if (!CountRange(
                    entries, true, match.worn1,
                    [&](const std::string& key, const std::string& worn) { return match.Matches(worn, key, 1); }, began,
                    budget))
                return false;
            dropped_ = 2;
            // The two-dropped ranges begin at the smallest first byte of any worn key, as in
            // FindNumber.
            wornFirst_ = NextWornFirst(entries, FirstWornKey);
        } else if (!wornFirst_.empty()) {
            if (!CountRange(
                    entries, true, wornFirst_ + match.worn2,
                    [&](const std::string& key, const std::string& worn) { return match.Matches(worn, key, 2); }, began,
                    budget))
                return false;
            const std::string next = AfterWornFirst(wornFirst_);
            wornFirst_ = next.empty() ? std::string() : NextWornFirst(entries, next);
        } else {
            done_ = true;
        }
    }
    return true;
}

std::int64_t FurtherCount::Further() const
{
    // The total, capped at shown_ plus CountedFurther, minus shown_ and never below 0: with shown
    // 200, a total of 10500 gives min(10500, 10200) - 200 = 10000, and a total of 150 gives 0.
    return std::max<std::int64_t>(0, std::min(total_, Cap()) - static_cast<std::int64_t>(shown_));
}

int BlankNumbers::Numberings() const
{
    // A numbering counts when the blank's number in it is not empty.
    return static_cast<int>(
        std::count_if(numbers.begin(), numbers.end(), [](const std::string& n) { return !n.empty(); }));
}

BlankNumbers ReadBlank(store::Table& keyBlanks, store::Bookmark row)
{
    // Moves the caller's cursor, which then stays on `row`.
    keyBlanks.SetBookmark(row);
    return CurrentBlank(keyBlanks);
}

BlankNumbers CurrentBlank(const store::Table& keyBlanks)
{
    BlankNumbers blank;
    // Text(n) is unscrambled and stripped of trailing blanks, so a numbering the blank lacks gives
    // "".
    for (int n = 0; n < SupplierCount; ++n)
        blank.numbers[static_cast<std::size_t>(n)] = TrimBlanks(UnscrambleText(keyBlanks.Text(n)));
    return blank;
}

} // namespace quintar::finder
