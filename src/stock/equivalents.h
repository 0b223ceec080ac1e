#pragma once

// The counter's question: of this blank and its equivalents in all twenty
// numberings, which does the shop hold, how many, and where?

#include "finder/number_index.h"
#include "finder/number_search.h"
#include "stock/stock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quintar::stock {

// The entries held of the blank's numbers, one per numbering it has (the
// windows' row, the finder's result), by numbering.
std::vector<StockEntry> StockedEquivalents(Stock& stock, const finder::BlankNumbers& blank);

// The entries held of the blank numbered `number1252` in `supplier`'s
// numbering (matched as the finder matches) and of every number the
// catalogue gives it in the other numberings, over every row of "QUINTAR"
// with that number; the blank's own entry even when the catalogue lacks it.
// `keyBlanks` is a cursor on "QUINTAR" of the finder's own, `entries` the
// number index. Throws StockInputError for bad input.
std::vector<StockEntry> StockedEquivalents(
    Stock& stock, finder::NumberEntries& entries, store::Table& keyBlanks, int supplier, const std::string& number1252);

// The count held of the blank's numbers together; nothing when none is held.
std::optional<int> HeldCount(Stock& stock, const finder::BlankNumbers& blank);

// What a window shows of the stock beside its selected blank: the entries
// held of the blank's numbers, read again only when the blank is another or
// the stock changed (through this connection, or another counter's change
// the engine was told of), so a page move that keeps the blank costs nothing.
class HeldEquivalents {
public:
    // True when the entries differ from those shown before.
    bool Show(Stock& stock, const finder::BlankNumbers& blank);
    // No blank: nothing held. True when entries were shown before.
    bool ShowNone();
    const std::vector<StockEntry>& Entries() const { return entries_; }
    // The next Show reads anew.
    void Forget() { read_ = false; }

private:
    bool Keep(std::vector<StockEntry> entries);

    bool read_ = false;
    finder::BlankNumbers blank_;
    std::uint64_t changes_ = 0;
    std::uint64_t othersChanges_ = 0;
    std::vector<StockEntry> entries_;
};

} // namespace quintar::stock
