#pragma once

// The shop's stock in LAGER.MDB: an entry for each blank the shop holds
// (maker, number as stamped, count, place, reorder level, last change) and a
// movement for every change of a count. Each change is one transaction under
// the stock's lock, read and written in it, so two counters taking the last
// blank at once never both get it and no update is lost, on a SQLite file
// and on a server alike. Texts are Windows-1252.

#include "stock/counter.h"
#include "stock/stock_input.h"
#include "store/store.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quintar::stock {

struct StockEntry {
    int supplier = 0;
    std::string number; // as first stamped
    int count = 0;
    std::string place;
    int reorderLevel = 0;
    std::string changed; // ISO 8601, UTC

    bool operator==(const StockEntry&) const = default;
};

enum class MoveKind { Take, Receive, Set };
// "take", "receive", "set": the command line's words, and the stored kind.
const char* MoveKindName(MoveKind kind);

struct Movement {
    std::string time; // ISO 8601, UTC, with milliseconds
    int supplier = 0;
    std::string number;
    MoveKind kind = MoveKind::Take;
    int change = 0; // signed
    int countAfter = 0;
    Counter counter;
};

enum class MoveOutcome {
    Done,
    NotHeld, // no entry for that blank
    TooFew, // a take of more than the count: refused, nothing written
    TooMany, // a receive past 99,999: refused, nothing written
};

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::Done;
    StockEntry entry; // after the movement; as found when refused
};

// What a set changes; the rest stays (a new entry: count 0, no place, level 0).
struct EntryChanges {
    std::optional<int> count;
    std::optional<std::string> place;
    std::optional<int> reorderLevel;
};

// The key an entry is found by: the finder's key of the normalised number.
std::string EntryKey(int supplier, const std::string& number1252);

// Now as stored: "2026-12-17T23:49:47.123Z".
std::string StockTime();

class Stock {
public:
    // `db` is LAGER.MDB (a file or a server's store) and outlives this.
    explicit Stock(store::Database& db, Counter counter = ThisCounter());
    ~Stock();
    Stock(const Stock&) = delete;
    Stock& operator=(const Stock&) = delete;

    store::Database& Database() const { return db_; }

    // Throws StockInputError for bad input, store::StoreError for the store.
    std::optional<StockEntry> Find(int supplier, const std::string& number1252);
    std::optional<StockEntry> FindByKey(const std::string& key);

    // One blank (or `quantity`) cut or sold: never below 0.
    MoveResult Take(int supplier, const std::string& number1252, int quantity = 1);
    // Blanks delivered; makes the entry when there is none.
    MoveResult Receive(int supplier, const std::string& number1252, int quantity);
    // The entry's count (after counting the drawer), place or reorder level;
    // makes the entry when there is none. A changed count is a movement.
    StockEntry Set(int supplier, const std::string& number1252, const EntryChanges& changes);

    struct SetLine {
        int supplier = 0;
        std::string number;
        EntryChanges changes;
    };
    // Every line set in one transaction: all or none.
    void SetAll(const std::vector<SetLine>& lines);

    // By supplier, then number (in number order: HU2 before HU10); every
    // supplier when `supplier` is empty.
    std::vector<StockEntry> List(std::optional<int> supplier = std::nullopt);
    // The entries at or under their reorder level, by supplier then number.
    std::vector<StockEntry> ReorderEntries();
    // The movements from `since` (an ISO 8601 date or time, "" for all), oldest first.
    std::vector<Movement> Moves(const std::string& since = "");

private:
    class Change;
    // A take or a receive, checked and written under the stock's lock.
    MoveResult Move(MoveKind kind, int supplier, const std::string& number1252, int quantity);
    std::optional<StockEntry> SeekKey(const std::string& key);
    StockEntry SetInTransaction(const SetLine& line, const std::string& now);
    void WriteEntry(const StockEntry& entry, const std::string& key, bool isNew);
    void AddMovement(const StockEntry& entry, const std::string& key, MoveKind kind, int change);

    store::Database& db_;
    Counter counter_;
    std::unique_ptr<store::Table> entries_;
    std::unique_ptr<store::Table> movements_;
};

} // namespace quintar::stock
