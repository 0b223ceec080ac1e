#pragma once

// The number index: for every key blank and every numbering it holds a
// number in, one entry (key of numbering and normalised number, row of
// "QUINTAR"), in two tables beside "QUINTAR" in QUINTAR.MDB:
//   "NUMMERN"       NUMMER (the key, see NumberKey), ZEILE (the row, decimal),
//                   REST (the worn key, see WornKey); indexes "NUMMER" and
//                   "REST". The entry written last names the last
//                   row of "QUINTAR" the entries cover (a closing entry "~"
//                   does so when that row has no number, or after a change
//                   of an older row).
//   "NUMMERN_STAND" one row: STAND "FERTIG" once the entries are complete,
//                   "0" while a rebuild makes them.
// The index matches the table when it is complete and covers its last row.
// A store made by an older build, or added to by a program that does not
// keep the index, shows as stale so.

#include "store/catalogue_schema.h"
#include "store/store.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quintar::finder {

namespace index_schema {
inline constexpr const char* EntryTable = schema::NumberIndexTableName;
inline constexpr const char* MarkerTable = schema::NumberIndexMarkerTableName;
} // namespace index_schema

// Whether a table of the store belongs to the number index.
bool IsNumberIndexTable(const std::string& tableName);

// Creates both tables, the entries empty, marked as matching an empty
// "QUINTAR" (the delete-all's replacement store carries them so).
void CreateNumberIndex(store::Database& db);

// Makes both tables anew, the entries empty and marked as matching an empty
// "QUINTAR", in the caller's transaction (a server's delete-all).
void EmptyNumberIndex(store::Database& db);

// Whether the index exists and matches "QUINTAR" now.
bool NumberIndexCurrent(store::Database& db);

// From now on every row of "QUINTAR" stored or removed through a cursor of
// `db` changes the index in the same transaction (while it matches, or, while
// a rebuild runs, for the rows it has entered already). The database owns
// what this installs.
void KeepNumberIndex(store::Database& db);

// A stored number unscrambled and normalised ("" for none), and those of a
// row of "QUINTAR", one per numbering.
std::string NormalisedNumber(const std::optional<std::string>& value);
std::vector<std::string> NormalisedNumbers(const store::RowValues& row);

// Rebuilds a stale index in short steps: the rows of "QUINTAR" are read and
// their entries sorted in memory, a numbering a step, then written in key
// order in short transactions into a table without its index, the index is
// made over them in one step, then the rows added meanwhile are entered and
// the marker set. Until then the marker says the entries match no row, so
// nobody reads or keeps them half-made. A row changed or removed meanwhile,
// once read, starts the rebuild afresh, and so does a rebuild stopped before
// its end.
class NumberIndexBuilder {
public:
    explicit NumberIndexBuilder(store::Database& db);
    ~NumberIndexBuilder();
    NumberIndexBuilder(const NumberIndexBuilder&) = delete;
    NumberIndexBuilder& operator=(const NumberIndexBuilder&) = delete;

    // One step of about `budget`; true once the index matches.
    // Throws store::StoreError (a read-only store: kind ReadOnly).
    bool Step(std::chrono::milliseconds budget);
    // Steps until the index matches.
    void Finish();
    // A row of "QUINTAR" stored or removed while the rebuild runs.
    void Noticed(store::Bookmark row, bool added);

private:
    enum class Phase { Check, Read, Sort, Write, Index, Tail };
    bool WalkOn();
    template <typename Take> bool ReadRows(std::chrono::steady_clock::time_point until, Take&& take);

    store::Database& db_;
    Phase phase_ = Phase::Check;
    std::unique_ptr<store::Table> walk_; // on "QUINTAR", row order
    std::unique_ptr<store::Table> entries_; // on "NUMMERN"
    // The entries read, a list per numbering; sorted and written one by one.
    std::array<std::vector<std::pair<std::string, store::Bookmark>>, SupplierCount> pending_;
    std::size_t bucket_ = 0;
    std::size_t written_ = 0;
    bool indexMade_ = false; // the first of the two indexes, in Phase::Index
    store::Bookmark lastRead_ = 0;
    bool restart_ = false;
};

// The entries in key order, from the store or from memory.
class NumberEntries {
public:
    virtual ~NumberEntries() = default;
    // Calls `visit` with the entries from the first key at or after `from`,
    // in key order, while it returns true.
    virtual void Walk(
        const std::string& from, const std::function<bool(const std::string& key, store::Bookmark row)>& visit)
        = 0;
    // The same by worn key (WornKey of the entry's key), then row.
    virtual void WalkWorn(const std::string& from,
        const std::function<bool(const std::string& worn, const std::string& key, store::Bookmark row)>& visit)
        = 0;
};

// The entries of a current index of `db`.
std::unique_ptr<NumberEntries> StoredEntries(store::Database& db);
// The entries made in memory from every row of "QUINTAR" (for a store that
// cannot be written, whose index cannot be brought up to date).
std::unique_ptr<NumberEntries> EntriesInMemory(store::Database& db);

// The index of one open store as the finder uses it: whether it can be read
// now, the rebuild while it cannot, and its entries. Lives as long as the
// store is open.
class KeptNumberIndex {
public:
    virtual ~KeptNumberIndex() = default;
    // The entries can be read: the index matched when last looked at (since
    // the last pause), or the store cannot be written and they are in memory.
    virtual bool Ready() = 0;
    // One short transaction of rebuilding; for a store that cannot be
    // written, the entries are made in memory at once. True once ready.
    virtual bool Step(std::chrono::milliseconds budget) = 0;
    // Only while ready.
    virtual NumberEntries& Entries() = 0;
};

// The index KeepNumberIndex installed on `db`, or null.
std::shared_ptr<KeptNumberIndex> KeptIndexOf(store::Database& db);

// While one lives an import or a delete-all runs: the background rebuild does
// no work, and what it knew about the store is forgotten, so it looks again
// afterwards and carries on from where the stored marker says.
class NumberIndexPause {
public:
    NumberIndexPause();
    ~NumberIndexPause();
    NumberIndexPause(const NumberIndexPause&) = delete;
    NumberIndexPause& operator=(const NumberIndexPause&) = delete;
    static bool Active();
    static std::uint64_t Generation(); // counts the pauses begun
};

} // namespace quintar::finder
