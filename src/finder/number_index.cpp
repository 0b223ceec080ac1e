#include "finder/number_index.h"

#include "finder/number_key.h"
#include "store/backend.h"
#include "store/catalogue_schema.h"
#include "store/server_store.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quintar::finder {

namespace {

using store::Bookmark;
using store::Database;
using store::Table;

constexpr const char* KeyField = "NUMMER";
constexpr const char* RowField = "ZEILE";
constexpr const char* RestField = "REST";
constexpr const char* StateField = "STAND";
constexpr const char* Complete = "FERTIG";

const store::Index KeyIndex { KeyField, KeyField };
const store::Index RestIndex { RestField, RestField };

// `indexed`: with the indexes on the keys; a rebuild makes them after the entries.
store::TableDef EntryTableDef(bool indexed = true)
{
    store::TableDef def;
    def.Name = index_schema::EntryTable;
    def.Fields = { { KeyField, store::TypeText, 1 + static_cast<int>(MaxNumberLength) },
        { RowField, store::TypeText, 20 }, { RestField, store::TypeText, static_cast<int>(MaxNumberLength) } };
    if (indexed)
        def.Indexes = { KeyIndex, RestIndex };
    return def;
}

store::TableDef MarkerTableDef()
{
    store::TableDef def;
    def.Name = index_schema::MarkerTable;
    def.Fields = { { StateField, store::TypeText, 20 } };
    return def;
}

std::int64_t Number(const std::string& text)
{
    try {
        return text.empty() ? 0 : std::stoll(text);
    } catch (const std::exception&) {
        return -1; // no count of ours: never matches
    }
}

// The key of the entry that closes the entries: sorts after every number's
// key, so no search reaches it. Its row is the last row of "QUINTAR" the
// entries cover, also when that row has no number.
constexpr const char* ClosingKey = "~";

bool ReadComplete(Table& marker)
{
    marker.MoveFirst();
    return !marker.EOF() && marker.Text(StateField) == Complete;
}

void WriteComplete(Table& marker, bool complete)
{
    marker.MoveFirst();
    if (marker.EOF())
        marker.AddNew();
    else
        marker.Edit();
    marker.SetValue(StateField, complete ? std::string(Complete) : std::string("0"));
    marker.Update();
}

// The last row of "QUINTAR" (row order), 0 when it is empty.
Bookmark LastRow(Table& keyBlanks)
{
    keyBlanks.SetIndex("");
    keyBlanks.MoveLast();
    return keyBlanks.EOF() ? 0 : keyBlanks.GetBookmark();
}

// The row of the entry written last: entries are written in row order after
// the rebuild, so it is the last row they cover, 0 when there is none.
Bookmark LastCovered(Table& entries)
{
    entries.SetIndex("");
    entries.MoveLast();
    return entries.EOF() ? 0 : Number(entries.Text(RowField));
}

void AddEntry(Table& entries, const std::string& key, Bookmark row)
{
    entries.AddNew();
    entries.SetValue(0, key);
    entries.SetValue(1, std::to_string(row));
    entries.SetValue(2, WornKey(key));
    entries.Update();
}

// An entry table made by an older build has no worn keys: it counts as none.
bool HasIndexTables(Database& db)
{
    const std::optional<store::TableDef> entries = db.FindTableDef(index_schema::EntryTable);
    return entries && entries->FieldIndex(RestField) == 2 && db.FindTableDef(index_schema::MarkerTable);
}

int AddEntries(
    Table& entries, const std::vector<std::string>& numbers, Bookmark row, const std::vector<std::string>* except)
{
    int added = 0;
    for (int n = 0; n < SupplierCount; ++n) {
        const std::string& number = numbers[static_cast<std::size_t>(n)];
        if (number.empty() || number.size() > MaxNumberLength
            || (except && (*except)[static_cast<std::size_t>(n)] == number))
            continue;
        AddEntry(entries, NumberKey(n, number), row);
        ++added;
    }
    return added;
}

// False when the entries have no index to find them by: a rebuild is making
// them, and reads the row as it is then.
bool RemoveEntries(
    Table& entries, const std::vector<std::string>& numbers, Bookmark row, const std::vector<std::string>* except)
{
    try {
        entries.SetIndex(KeyField);
    } catch (const store::StoreError& e) {
        if (e.Kind() == store::StoreErrorKind::NotFound)
            return false;
        throw;
    }
    const std::string rowText = std::to_string(row);
    for (int n = 0; n < SupplierCount; ++n) {
        const std::string& number = numbers[static_cast<std::size_t>(n)];
        if (number.empty() || number.size() > MaxNumberLength
            || (except && (*except)[static_cast<std::size_t>(n)] == number))
            continue;
        const std::string key = NumberKey(n, number);
        entries.Seek("=", key);
        for (bool found = !entries.NoMatch(); found && !entries.EOF() && entries.Text(0) == key; entries.MoveNext()) {
            if (entries.Text(1) == rowText) {
                entries.Delete();
                break;
            }
        }
    }
    return true;
}

class StoredNumberEntries : public NumberEntries {
public:
    explicit StoredNumberEntries(Database& db)
        : db_(db)
        , entries_(db.OpenTable(index_schema::EntryTable))
    {
        entries_->SetIndex(KeyField);
    }

    void Walk(const std::string& from, const std::function<bool(const std::string&, Bookmark)>& visit) override
    {
        entries_->Seek(">=", from);
        if (entries_->NoMatch())
            return;
        for (; !entries_->EOF(); entries_->MoveNext())
            if (!visit(entries_->Text(0), Number(entries_->Text(1))))
                return;
    }

    void WalkWorn(const std::string& from,
        const std::function<bool(const std::string&, const std::string&, Bookmark)>& visit) override
    {
        if (!worn_) {
            worn_ = db_.OpenTable(index_schema::EntryTable);
            worn_->SetIndex(RestField);
        }
        worn_->Seek(">=", from);
        if (worn_->NoMatch())
            return;
        for (; !worn_->EOF(); worn_->MoveNext())
            if (!visit(worn_->Text(2), worn_->Text(0), Number(worn_->Text(1))))
                return;
    }

private:
    Database& db_;
    std::unique_ptr<Table> entries_;
    std::unique_ptr<Table> worn_; // on the worn keys
};

class MemoryNumberEntries : public NumberEntries {
public:
    explicit MemoryNumberEntries(Database& db)
    {
        std::unique_ptr<Table> keyBlanks = db.OpenTable(schema::KeyBlankTableName);
        store::RowValues values(SupplierCount);
        for (keyBlanks->MoveFirst(); !keyBlanks->EOF(); keyBlanks->MoveNext()) {
            for (int n = 0; n < SupplierCount; ++n)
                values[static_cast<std::size_t>(n)] = keyBlanks->Value(n);
            const std::vector<std::string> numbers = NormalisedNumbers(values);
            for (int n = 0; n < SupplierCount; ++n) {
                const std::string& number = numbers[static_cast<std::size_t>(n)];
                if (!number.empty() && number.size() <= MaxNumberLength)
                    entries_.emplace_back(NumberKey(n, number), keyBlanks->GetBookmark());
            }
        }
        std::sort(entries_.begin(), entries_.end());
        worn_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            worn_.emplace_back(WornKey(entries_[i].first), i);
        std::sort(worn_.begin(), worn_.end()); // by worn key, then as the entries (row order within a key)
    }

    void Walk(const std::string& from, const std::function<bool(const std::string&, Bookmark)>& visit) override
    {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<std::string, Bookmark>(from, 0));
        for (; it != entries_.end(); ++it)
            if (!visit(it->first, it->second))
                return;
    }

    void WalkWorn(const std::string& from,
        const std::function<bool(const std::string&, const std::string&, Bookmark)>& visit) override
    {
        auto it = std::lower_bound(worn_.begin(), worn_.end(), std::pair<std::string, std::size_t>(from, 0));
        for (; it != worn_.end(); ++it)
            if (!visit(it->first, entries_[it->second].first, entries_[it->second].second))
                return;
    }

private:
    std::vector<std::pair<std::string, Bookmark>> entries_;
    std::vector<std::pair<std::string, std::size_t>> worn_; // worn key, entry
};

// Keeps the index in step with the rows of "QUINTAR" that a cursor changes.
class IndexKeeper : public store::RowObserver, public KeptNumberIndex {
public:
    explicit IndexKeeper(Database& db)
        : db_(db)
    {
    }

    bool Ready() override
    {
        if (pauseGeneration_ != NumberIndexPause::Generation()) {
            pauseGeneration_ = NumberIndexPause::Generation();
            current_ = false;
            stored_.reset();
            builder_.reset();
        }
        if (memory_)
            return true;
        // Another program may have changed the table without keeping the
        // index: a file is looked at each time; a server tells of others'
        // changes, so it is looked at after one (no round trips meanwhile).
        // A running rebuild says itself when it is done.
        const std::uint64_t others = db_.Backend().OthersChanges();
        if (!builder_ && (!current_ || others != othersSeen_ || !store::IsServerStore(db_))) {
            current_ = CurrentNow();
            othersSeen_ = others;
        }
        return current_;
    }

    bool Step(std::chrono::milliseconds budget) override
    {
        if (Ready())
            return true;
        if (!builder_) {
            builder_ = std::make_unique<NumberIndexBuilder>(db_);
            stored_.reset(); // its cursor would follow the entries made anew
        }
        try {
            complete_.reset(); // the rebuild writes the marker
            current_ = builder_->Step(budget);
            if (current_)
                builder_.reset();
        } catch (const store::StoreError& e) {
            builder_.reset();
            if (e.Kind() != store::StoreErrorKind::ReadOnly)
                throw;
            memory_ = EntriesInMemory(db_);
        }
        return Ready();
    }

    NumberEntries& Entries() override
    {
        if (memory_)
            return *memory_;
        if (!stored_)
            stored_ = StoredEntries(db_);
        return *stored_;
    }

    // NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
    void RowChanged(Bookmark row, const store::RowValues* before, const store::RowValues* after) override
    {
        if (builder_)
            builder_->Noticed(row, !before);
        if (!Open())
            return; // no index in this store yet: it is stale, and rebuilt
        // Another program's rebuild may have ended (or begun) since this
        // transaction's predecessor: the marker is read once per transaction.
        const std::uint64_t generation = db_.Backend().ReadGeneration();
        if (!complete_ || markerGeneration_ != generation) {
            complete_ = ReadComplete(*marker_);
            markerGeneration_ = generation;
        }
        if (!*complete_)
            return; // a rebuild runs: it reads the row as it is then
        // A numbering whose stored value stays is left alone on both sides.
        std::vector<std::string> old(SupplierCount), now(SupplierCount);
        for (std::size_t n = 0; n < static_cast<std::size_t>(SupplierCount); ++n) {
            const std::optional<std::string>* was = before && n < before->size() ? &(*before)[n] : nullptr;
            const std::optional<std::string>* is = after && n < after->size() ? &(*after)[n] : nullptr;
            if (was && is && *was == *is)
                continue;
            if (was)
                old[n] = NormalisedNumber(*was);
            if (is)
                now[n] = NormalisedNumber(*is);
        }
        if (before && !RemoveEntries(*entries_, old, row, after ? &now : nullptr)) {
            complete_.reset(); // the marker is read again next time
            return;
        }
        const int added = after ? AddEntries(*entries_, now, row, before ? &old : nullptr) : 0;
        // The entry written last names the last row covered (rare: a change
        // of an older row, or a new row without any number).
        if (before) {
            if (!keyBlanks_ || !keyBlanks_->IsOpen())
                keyBlanks_ = db_.OpenTable(schema::KeyBlankTableName);
            AddEntry(*entries_, ClosingKey, LastRow(*keyBlanks_));
        } else if (added == 0) {
            AddEntry(*entries_, ClosingKey, row);
        }
    }

private:
    // NumberIndexCurrent on the cursors kept here: no table opened each time.
    bool CurrentNow()
    {
        if (!Open())
            return false;
        if (!keyBlanks_ || !keyBlanks_->IsOpen())
            keyBlanks_ = db_.OpenTable(schema::KeyBlankTableName);
        return ReadComplete(*marker_) && LastCovered(*entries_) == LastRow(*keyBlanks_);
    }

    bool Open()
    {
        // Another program changed the store's tables (a push makes them
        // anew, or drops an index the folder it came from lacked): the
        // cursors kept here may stand on tables that are gone.
        const std::uint64_t schema = db_.Backend().SchemaGeneration();
        if (schema != schemaSeen_) {
            schemaSeen_ = schema;
            entries_.reset();
            marker_.reset();
            keyBlanks_.reset();
        }
        if (entries_ && entries_->IsOpen() && marker_ && marker_->IsOpen())
            return true;
        entries_.reset();
        marker_.reset();
        complete_.reset();
        if (!HasIndexTables(db_))
            return false;
        entries_ = db_.OpenTable(index_schema::EntryTable);
        marker_ = db_.OpenTable(index_schema::MarkerTable);
        return true;
    }

    Database& db_;
    std::unique_ptr<Table> entries_;
    std::unique_ptr<Table> marker_;
    std::unique_ptr<Table> keyBlanks_;
    std::optional<bool> complete_; // the marker, as last read or written here
    std::uint64_t markerGeneration_ = 0; // the store's read generation when it was read
    std::uint64_t schemaSeen_ = 0; // the store's schema generation when the cursors were opened
    bool current_ = false;
    std::uint64_t othersSeen_ = 0; // the server's count of others' changes when last looked at
    std::uint64_t pauseGeneration_ = NumberIndexPause::Generation();
    std::unique_ptr<NumberIndexBuilder> builder_;
    std::unique_ptr<NumberEntries> stored_, memory_;
};

int pauseDepth = 0;
std::uint64_t pauseGeneration = 0;

} // namespace

bool IsNumberIndexTable(const std::string& tableName)
{
    const std::string name = UpperCase1252(tableName);
    return name == index_schema::EntryTable || name == index_schema::MarkerTable;
}

void CreateNumberIndex(Database& db)
{
    db.AppendTableDef(EntryTableDef());
    db.AppendTableDef(MarkerTableDef());
    WriteComplete(*db.OpenTable(index_schema::MarkerTable), true);
}

void EmptyNumberIndex(Database& db)
{
    for (const char* table : { index_schema::EntryTable, index_schema::MarkerTable })
        if (db.FindTableDef(table))
            db.DeleteTableDef(table);
    CreateNumberIndex(db);
}

bool NumberIndexCurrent(Database& db)
{
    if (!HasIndexTables(db) || !ReadComplete(*db.OpenTable(index_schema::MarkerTable)))
        return false;
    return LastCovered(*db.OpenTable(index_schema::EntryTable)) == LastRow(*db.OpenTable(schema::KeyBlankTableName));
}

void KeepNumberIndex(Database& db)
{
    db.ObserveRows(schema::KeyBlankTableName, std::make_shared<IndexKeeper>(db));
}

std::shared_ptr<KeptNumberIndex> KeptIndexOf(Database& db)
{
    return std::dynamic_pointer_cast<IndexKeeper>(db.RowObserverOf(schema::KeyBlankTableName));
}

NumberIndexPause::NumberIndexPause()
{
    ++pauseDepth;
    ++pauseGeneration;
}

NumberIndexPause::~NumberIndexPause()
{
    --pauseDepth;
}

bool NumberIndexPause::Active()
{
    return pauseDepth > 0;
}

std::uint64_t NumberIndexPause::Generation()
{
    return pauseGeneration;
}

std::string NormalisedNumber(const std::optional<std::string>& value)
{
    // Most blanks have no number in most numberings: a blank field (scrambled
    // text never begins with a blank) is none, without unscrambling.
    if (!value || value->empty() || (*value)[0] == ' ')
        return {};
    return NormaliseNumber(UnscrambleText(*value));
}

std::vector<std::string> NormalisedNumbers(const store::RowValues& row)
{
    std::vector<std::string> numbers(SupplierCount);
    for (std::size_t n = 0; n < numbers.size() && n < row.size(); ++n)
        numbers[n] = NormalisedNumber(row[n]);
    return numbers;
}

NumberIndexBuilder::NumberIndexBuilder(Database& db)
    : db_(db)
{
}

NumberIndexBuilder::~NumberIndexBuilder() = default;

void NumberIndexBuilder::Noticed(Bookmark row, bool added)
{
    // A row not entered yet is read as it is then; an added row comes after
    // every row entered (row identities grow).
    (void)added;
    if (phase_ != Phase::Check && row <= lastRead_)
        restart_ = true;
}

// Positions the walk on the first row after lastRead_; false when that row
// is gone (another program removed it).
bool NumberIndexBuilder::WalkOn()
{
    if (lastRead_ == 0) {
        walk_->MoveFirst();
        return true;
    }
    try {
        walk_->SetBookmark(lastRead_);
    } catch (const store::StoreError& e) {
        if (e.Kind() == store::StoreErrorKind::NotFound)
            return false;
        throw;
    }
    walk_->MoveNext();
    return true;
}

// Reads rows from the walk's position, handing each row's numbers to `take`,
// until the end (true) or `until`.
template <typename Take> bool NumberIndexBuilder::ReadRows(std::chrono::steady_clock::time_point until, Take&& take)
{
    store::RowValues values(SupplierCount);
    for (int rows = 1; !walk_->EOF(); ++rows, walk_->MoveNext()) {
        for (int n = 0; n < SupplierCount; ++n)
            values[static_cast<std::size_t>(n)] = walk_->Value(n);
        lastRead_ = walk_->GetBookmark();
        take(NormalisedNumbers(values));
        // The clock is read now and then: reading it costs as much as a row.
        if (rows % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
    }
    return true;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
bool NumberIndexBuilder::Step(std::chrono::milliseconds budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    if (restart_) {
        restart_ = false;
        phase_ = Phase::Check;
    }
    try {
        switch (phase_) {
        case Phase::Check:
            if (NumberIndexCurrent(db_))
                return true;
            // Emptied first, and marked as matching no row; a store that
            // cannot be written says so here, before any work.
            db_.BeginTrans();
            entries_.reset();
            if (db_.FindTableDef(index_schema::EntryTable))
                db_.DeleteTableDef(index_schema::EntryTable); // far quicker than deleting the entries
            db_.AppendTableDef(EntryTableDef(false));
            if (!db_.FindTableDef(index_schema::MarkerTable))
                db_.AppendTableDef(MarkerTableDef());
            WriteComplete(*db_.OpenTable(index_schema::MarkerTable), false);
            db_.CommitTrans();
            walk_ = db_.OpenTable(schema::KeyBlankTableName);
            walk_->MoveFirst();
            for (auto& numbering : pending_)
                numbering = {};
            bucket_ = 0;
            written_ = 0;
            lastRead_ = 0;
            phase_ = Phase::Read;
            return false;
        case Phase::Read:
            // Reading writes nothing: no transaction is held meanwhile.
            if (ReadRows(until, [this](const std::vector<std::string>& numbers) {
                    for (int n = 0; n < SupplierCount; ++n) {
                        const std::string& number = numbers[static_cast<std::size_t>(n)];
                        if (!number.empty() && number.size() <= MaxNumberLength)
                            pending_[static_cast<std::size_t>(n)].emplace_back(NumberKey(n, number), lastRead_);
                    }
                }))
                phase_ = Phase::Sort;
            else
                walk_->MoveNext();
            return false;
        case Phase::Sort:
            // A numbering at a time (keys begin with it), so each step stays short.
            do
                std::sort(pending_[bucket_].begin(), pending_[bucket_].end());
            while (++bucket_ < pending_.size() && std::chrono::steady_clock::now() < until);
            if (bucket_ == pending_.size()) {
                bucket_ = 0;
                phase_ = Phase::Write;
            }
            return false;
        case Phase::Write:
        case Phase::Index:
        case Phase::Tail:
            break;
        }

        db_.BeginTrans();
        if (!entries_ || !entries_->IsOpen())
            entries_ = db_.OpenTable(index_schema::EntryTable);
        bool done = false;
        if (phase_ == Phase::Write) {
            // In key order: the index made after them finds them sorted.
            for (int rows = 1; bucket_ < pending_.size(); ++rows) {
                auto& numbering = pending_[bucket_];
                if (written_ == numbering.size()) {
                    numbering = {};
                    ++bucket_;
                    written_ = 0;
                    continue;
                }
                AddEntry(*entries_, numbering[written_].first, numbering[written_].second);
                ++written_;
                if (rows % 256 == 0 && std::chrono::steady_clock::now() >= until)
                    break;
            }
            if (bucket_ == pending_.size()) {
                phase_ = Phase::Index;
                indexMade_ = false;
            }
        } else if (phase_ == Phase::Index) {
            // Made over the entries once they are in: far quicker than keeping
            // them entry by entry. The longer steps of a rebuild, one each.
            if (!indexMade_) {
                db_.AppendIndex(index_schema::EntryTable, KeyIndex);
                indexMade_ = true;
            } else {
                db_.AppendIndex(index_schema::EntryTable, RestIndex);
                indexMade_ = false;
                phase_ = Phase::Tail;
            }
        } else {
            // The rows added since they were read; few, unless an import ran.
            if (!WalkOn()) {
                db_.CommitTrans();
                phase_ = Phase::Check; // the last row read is gone: start afresh
                return false;
            }
            if (ReadRows(until, [this](const std::vector<std::string>& numbers) {
                    AddEntries(*entries_, numbers, lastRead_, nullptr);
                })) {
                AddEntry(*entries_, ClosingKey, LastRow(*walk_));
                WriteComplete(*db_.OpenTable(index_schema::MarkerTable), true);
                phase_ = Phase::Check;
                done = true;
            }
        }
        db_.CommitTrans();
        return done;
    } catch (...) {
        if (db_.IsOpen()) {
            try {
                db_.Rollback();
            } catch (const store::StoreError&) {
            }
        }
        entries_.reset();
        walk_.reset();
        for (auto& numbering : pending_)
            numbering = {};
        phase_ = Phase::Check;
        throw;
    }
}

void NumberIndexBuilder::Finish()
{
    while (!Step(std::chrono::milliseconds(200))) { }
}

std::unique_ptr<NumberEntries> StoredEntries(Database& db)
{
    return std::make_unique<StoredNumberEntries>(db);
}

std::unique_ptr<NumberEntries> EntriesInMemory(Database& db)
{
    return std::make_unique<MemoryNumberEntries>(db);
}

} // namespace quintar::finder
