#include "finder/number_search.h"

#include "finder/number_key.h"
#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <algorithm>

namespace quintar::finder {

namespace {

bool Searchable(const std::string& normalised)
{
    return !normalised.empty() && normalised.size() <= MaxNumberLength;
}

bool StartsWith(const std::string& entry, const std::string& key)
{
    return entry.compare(0, key.size(), key) == 0;
}

} // namespace

std::vector<FoundNumber> FindNumber(NumberEntries& entries, const std::string& text1252, std::size_t shown)
{
    std::vector<FoundNumber> found;
    const std::string normalised = NormaliseNumber(text1252);
    if (!Searchable(normalised))
        return found;
    std::array<std::string, SupplierCount> keys;
    for (int n = 0; n < SupplierCount; ++n)
        keys[static_cast<std::size_t>(n)] = NumberKey(n, normalised);

    // Exact matches lead within their numbering: the exact key sorts before
    // the longer ones that begin with it.
    for (int n = 0; n < SupplierCount && found.size() < shown; ++n) {
        const std::string& key = keys[static_cast<std::size_t>(n)];
        entries.Walk(key, [&](const std::string& entry, store::Bookmark row) {
            if (entry != key || found.size() == shown)
                return false;
            found.push_back({n, row, true});
            return true;
        });
    }
    for (int n = 0; n < SupplierCount && found.size() < shown; ++n) {
        const std::string& key = keys[static_cast<std::size_t>(n)];
        entries.Walk(key, [&](const std::string& entry, store::Bookmark row) {
            if (!StartsWith(entry, key) || found.size() == shown)
                return false;
            if (entry.size() > key.size())
                found.push_back({n, row, false});
            return true;
        });
    }
    return found;
}

FurtherCount::FurtherCount(const std::string& text1252, std::size_t shown)
    : normalised_(NormaliseNumber(text1252)), shown_(shown), done_(!Searchable(normalised_))
{
}

bool FurtherCount::Count(NumberEntries& entries, std::chrono::microseconds budget)
{
    const auto start = std::chrono::steady_clock::now();
    int sinceClock = 0;
    while (!done_) {
        if (numbering_ == SupplierCount || total_ > Cap()) {
            done_ = true;
            break;
        }
        const std::string key = NumberKey(numbering_, normalised_);
        bool finished = true; // the numbering's matches are all counted
        bool resuming = !resumeKey_.empty();
        std::int64_t skip = resuming ? resumeRepeats_ : 0;
        entries.Walk(resuming ? resumeKey_ : key, [&](const std::string& entry, store::Bookmark) {
            if (!StartsWith(entry, key))
                return false;
            if (resuming && entry == resumeKey_ && skip > 0) {
                --skip; // counted in the slice before
                return true;
            }
            resuming = false;
            ++total_;
            resumeRepeats_ = entry == resumeKey_ ? resumeRepeats_ + 1 : 1;
            resumeKey_ = entry;
            if (total_ > Cap())
                return false;
            if (++sinceClock == 256) {
                sinceClock = 0;
                if (std::chrono::steady_clock::now() - start >= budget) {
                    finished = false;
                    return false;
                }
            }
            return true;
        });
        if (!finished)
            return false;
        ++numbering_;
        resumeKey_.clear();
        resumeRepeats_ = 0;
    }
    return true;
}

std::int64_t FurtherCount::Further() const
{
    return std::max<std::int64_t>(0, std::min(total_, Cap()) - static_cast<std::int64_t>(shown_));
}

int BlankNumbers::Numberings() const
{
    return static_cast<int>(std::count_if(numbers.begin(), numbers.end(), [](const std::string& n) { return !n.empty(); }));
}

BlankNumbers ReadBlank(store::Table& keyBlanks, store::Bookmark row)
{
    BlankNumbers blank;
    keyBlanks.SetBookmark(row);
    for (int n = 0; n < SupplierCount; ++n)
        blank.numbers[static_cast<std::size_t>(n)] = TrimBlanks(UnscrambleText(keyBlanks.Text(n)));
    return blank;
}

} // namespace quintar::finder
