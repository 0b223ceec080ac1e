/*
 * Collects the stock entries held for a blank under every numbering. Both StockedEquivalents
 * overloads turn numbers into finder keys in a std::set, so a duplicate key is looked up once, and
 * HeldOf seeks each key in the set's order. The second overload first walks the number index for
 * catalogue rows stored under the blank's own key and adds every number those rows give.
 * HeldEquivalents keeps one result and reads again only when the blank or the backend's change
 * counters differ.
 */
#include "stock/equivalents.h"

#include "finder/number_key.h"
#include "store/backend.h"

#include <set>

namespace quintar::stock {

namespace {

// Each key looked up once; the entries in numbering order.
std::vector<StockEntry> HeldOf(Stock& stock, const std::set<std::string>& keys)
{
    std::vector<StockEntry> held;
    for (const std::string& key : keys)
        if (std::optional<StockEntry> entry = stock.FindByKey(key))
            held.push_back(std::move(*entry));
    return held;
}

void AddKeys(const finder::BlankNumbers& blank, std::set<std::string>& keys)
{
    for (int numbering = 0; numbering < SupplierCount; ++numbering) {
        const std::string normalised = finder::NormaliseNumber(blank.numbers[static_cast<std::size_t>(numbering)]);
        // A numbering in which the blank has no number normalises to empty and adds no key.
        if (!normalised.empty())
            keys.insert(finder::NumberKey(numbering, normalised));
    }
}

} // namespace

std::vector<StockEntry> StockedEquivalents(Stock& stock, const finder::BlankNumbers& blank)
{
    std::set<std::string> keys;
    AddKeys(blank, keys);
    return HeldOf(stock, keys);
}

std::vector<StockEntry> StockedEquivalents(
    Stock& stock, finder::NumberEntries& entries, store::Table& keyBlanks, int supplier, const std::string& number1252)
{
    CheckSupplier(supplier);
    CheckNumber(number1252);
    const std::string own = EntryKey(supplier, number1252);
    std::set<std::string> keys { own };
    std::vector<store::Bookmark> rows;
    entries.Walk(own, [&](const std::string& key, store::Bookmark row) {
        // The walk starts at own; returning false at the first other key stops it, so only rows
        // stored under exactly this key are collected.
        if (key != own)
            return false;
        rows.push_back(row);
        return true;
    });
    for (store::Bookmark row : rows)
        AddKeys(finder::ReadBlank(keyBlanks, row), keys);
    return HeldOf(stock, keys);
}

std::optional<int> HeldCount(Stock& stock, const finder::BlankNumbers& blank)
{
    const std::vector<StockEntry> held = StockedEquivalents(stock, blank);
    // Held entries whose counts are all 0 give 0, not nullopt; nullopt means no entry was found at
    // all.
    if (held.empty())
        return std::nullopt;
    int count = 0;
    for (const StockEntry& entry : held)
        count += entry.count;
    return count;
}

bool HeldEquivalents::Show(Stock& stock, const finder::BlankNumbers& blank)
{
    store::StoreBackend& backend = stock.Database().Backend();
    const std::uint64_t changes = backend.Changes();
    const std::uint64_t othersChanges = backend.OthersChanges();
    // Both counters unchanged and the same numbers: the kept entries still hold and nothing is
    // read.
    if (read_ && changes == changes_ && othersChanges == othersChanges_ && blank.numbers == blank_.numbers)
        return false;
    read_ = false; // until the read below succeeds
    std::vector<StockEntry> held = StockedEquivalents(stock, blank);
    read_ = true;
    blank_ = blank;
    changes_ = changes;
    othersChanges_ = othersChanges;
    return Keep(std::move(held));
}

bool HeldEquivalents::ShowNone()
{
    // Clearing read_ makes the next Show read even for the blank it read last.
    read_ = false;
    return Keep({});
}

bool HeldEquivalents::Keep(std::vector<StockEntry> entries)
{
    // Equal entries leave entries_ as it is and report no change.
    if (entries == entries_)
        return false;
    entries_ = std::move(entries);
    return true;
}

} // namespace quintar::stock
