/*
 * Keeps the stock table and its movement log in the store. Lookups seek the entries cursor by
 * normalised key. Every change first builds a Change, which opens a transaction, takes the named
 * stock lock and refreshes. SeekKey then reads the current row, WriteEntry adds or edits it, and
 * AddMovement appends a log row before Commit. Counts are stored as text and parsed back by
 * Number. Supplier codes map to indices through SupplierOfCode, and its -1 for an unknown code
 * makes List and Moves skip the row.
 */
#include "stock/stock.h"

#include "chart/natural_order.h"
#include "finder/number_key.h"
#include "store/backend.h"
#include "store/catalogue_schema.h"
#include "store/transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace quintar::stock {

namespace {

// Column names. SupplierField, NumberField and KeyField are written to both tables, and TimeField
// indexes the movement table.
constexpr const char* SupplierField = "LIEFERANT";
constexpr const char* NumberField = "NUMMER";
constexpr const char* KeyField = "SCHLUESSEL";
constexpr const char* CountField = "ANZAHL";
constexpr const char* PlaceField = "PLATZ";
constexpr const char* LevelField = "MINDEST";
constexpr const char* ChangedField = "GEAENDERT";
constexpr const char* TimeField = "ZEIT";
constexpr const char* KindField = "ART";
constexpr const char* ChangeField = "MENGE";
constexpr const char* AfterField = "BESTAND";
constexpr const char* HostField = "RECHNER";
constexpr const char* UserField = "BENUTZER";
// Every counter's change of the stock takes this lock for its transaction.
constexpr const char* StockLock = "LAGER";

int SupplierOfCode(const std::string& code)
{
    // Linear scan of the supplier codes; -1 when none matches, which ReadEntry passes on.
    for (int i = 0; i < SupplierCount; ++i)
        if (code == Suppliers()[static_cast<std::size_t>(i)].fieldCode)
            return i;
    return -1;
}

// A stored count or change; another program's bad value reads as 0 rather
// than failing every list.
int Number(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    // An empty text, a bare "-" or more than 7 characters reads as 0. Seven digits hold at most
    // 9,999,999, so value cannot overflow int. "-42" gives -42 and "4x" gives 0.
    if (text.size() == (negative ? 1u : 0u) || text.size() > 7)
        return 0;
    int value = 0;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

StockEntry ReadEntry(const store::Table& table)
{
    StockEntry entry;
    entry.supplier = SupplierOfCode(table.Text(SupplierField));
    entry.number = table.Text(NumberField);
    entry.count = Number(table.Text(CountField));
    entry.place = table.Text(PlaceField);
    entry.reorderLevel = Number(table.Text(LevelField));
    entry.changed = table.Text(ChangedField);
    return entry;
}

bool EntryOrder(const StockEntry& a, const StockEntry& b)
{
    // Supplier index first; within one supplier the natural sort keys decide, computed anew for
    // each comparison.
    if (a.supplier != b.supplier)
        return a.supplier < b.supplier;
    return chart::NaturalSortKey(a.number) < chart::NaturalSortKey(b.number);
}

} // namespace

const char* MoveKindName(MoveKind kind)
{
    switch (kind) {
    case MoveKind::Take:
        return "take";
    case MoveKind::Receive:
        return "receive";
    case MoveKind::Set:
        return "set";
    }
    return "";
}

std::string EntryKey(int supplier, const std::string& number1252)
{
    // Normalising first lets spellings that normalise alike share one entry and one key.
    return finder::NumberKey(supplier, finder::NormaliseNumber(number1252));
}

std::string StockTime()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The sub-second part of the same instant, 0-999, printed with three digits: 7 ms gives
    // ".007".
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    // Fixed width and zero padding make text order match time order, which the ">=" seek in Moves
    // relies on.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

// One change of the stock: a transaction holding the stock's lock, and
// reads that see every other counter's change committed before it.
class Stock::Change {
public:
    explicit Change(store::Database& db)
        : transaction_(db)
    {
        // The lock comes before the refresh; a row read before taking the lock could already be
        // stale once another counter commits.
        db.Backend().LockName(StockLock);
        db.Refresh();
    }
    void Commit() { transaction_.Commit(); }

private:
    store::Transaction transaction_;
};

Stock::Stock(store::Database& db, Counter counter)
    : db_(db)
    , counter_(std::move(counter))
    , entries_(db.OpenTable(schema::StockTableName))
    , movements_(db.OpenTable(schema::MovementTableName))
{
    // SeekKey needs the key index; List switches the cursor to the supplier index.
    entries_->SetIndex(KeyField);
}

Stock::~Stock()
{
    // An exception leaving a destructor would end the program through std::terminate.
    try {
        entries_->Close();
        movements_->Close();
    } catch (...) {
        // The store goes with its connection anyway.
    }
}

std::optional<StockEntry> Stock::SeekKey(const std::string& key)
{
    // Set again on every seek because List leaves the cursor on the supplier index.
    entries_->SetIndex(KeyField);
    entries_->Seek("=", key);
    if (entries_->NoMatch())
        return std::nullopt;
    return ReadEntry(*entries_);
}

std::optional<StockEntry> Stock::Find(int supplier, const std::string& number1252)
{
    // Bad input throws here, before the store is touched.
    CheckSupplier(supplier);
    CheckNumber(number1252);
    return FindByKey(EntryKey(supplier, number1252));
}

std::optional<StockEntry> Stock::FindByKey(const std::string& key)
{
    return SeekKey(key);
}

void Stock::WriteEntry(const StockEntry& entry, const std::string& key, bool isNew)
{
    // Supplier, number and key are written only for a new row, so an entry keeps the number it was
    // first stamped with.
    if (isNew) {
        entries_->AddNew();
        entries_->SetValue(SupplierField, Suppliers()[static_cast<std::size_t>(entry.supplier)].fieldCode);
        entries_->SetValue(NumberField, entry.number);
        entries_->SetValue(KeyField, key);
    } else {
        entries_->Edit();
    }
    entries_->SetValue(CountField, std::to_string(entry.count));
    entries_->SetValue(PlaceField, entry.place);
    entries_->SetValue(LevelField, std::to_string(entry.reorderLevel));
    entries_->SetValue(ChangedField, entry.changed);
    entries_->Update();
}

void Stock::AddMovement(const StockEntry& entry, const std::string& key, MoveKind kind, int change)
{
    movements_->AddNew();
    // The entry's change time, so the entry and its movement carry the same stamp. AfterField gets
    // the count after the change.
    movements_->SetValue(TimeField, entry.changed);
    movements_->SetValue(SupplierField, Suppliers()[static_cast<std::size_t>(entry.supplier)].fieldCode);
    movements_->SetValue(NumberField, entry.number);
    movements_->SetValue(KeyField, key);
    movements_->SetValue(KindField, std::string(MoveKindName(kind)));
    movements_->SetValue(ChangeField, std::to_string(change));
    movements_->SetValue(AfterField, std::to_string(entry.count));
    movements_->SetValue(HostField, counter_.host);
    movements_->SetValue(UserField, counter_.user);
    movements_->Update();
}

MoveResult Stock::Take(int supplier, const std::string& number1252, int quantity)
{
    return Move(MoveKind::Take, supplier, number1252, quantity);
}

MoveResult Stock::Receive(int supplier, const std::string& number1252, int quantity)
{
    return Move(MoveKind::Receive, supplier, number1252, quantity);
}

MoveResult Stock::Move(MoveKind kind, int supplier, const std::string& number1252, int quantity)
{
    // Input is checked before the Change is built, so bad input never takes the lock.
    CheckSupplier(supplier);
    CheckNumber(number1252);
    CheckQuantity(quantity);
    const std::string key = EntryKey(supplier, number1252);
    Change change(db_);
    std::optional<StockEntry> entry = SeekKey(key);
    const bool isNew = !entry;
    // Taking from a missing entry creates nothing; the result's entry is left default.
    if (isNew && kind == MoveKind::Take)
        return { MoveOutcome::NotHeld, {} };
    if (isNew)
        entry = StockEntry { supplier, number1252, 0, "", 0, "" };
    if (kind == MoveKind::Take && entry->count < quantity)
        return { MoveOutcome::TooFew, *entry };
    // Written as a subtraction so it cannot overflow, since CheckQuantity keeps quantity at or
    // below MaxCount. Count 99,990 and quantity 20: 99,990 > 99,979, so TooMany.
    if (kind == MoveKind::Receive && entry->count > MaxCount - quantity)
        return { MoveOutcome::TooMany, *entry };
    const int delta = kind == MoveKind::Take ? -quantity : quantity;
    entry->count += delta;
    entry->changed = StockTime();
    WriteEntry(*entry, key, isNew);
    AddMovement(*entry, key, kind, delta);
    change.Commit();
    return { MoveOutcome::Done, *entry };
}

// Runs inside the caller's Change and commits nothing itself.
StockEntry Stock::SetInTransaction(const SetLine& line, const std::string& now)
{
    const std::string key = EntryKey(line.supplier, line.number);
    std::optional<StockEntry> entry = SeekKey(key);
    const bool isNew = !entry;
    if (isNew)
        entry = StockEntry { line.supplier, line.number, 0, "", 0, "" };
    // A new entry counts from 0, so its movement's change equals the count set.
    const int before = isNew ? 0 : entry->count;
    if (line.changes.count)
        entry->count = *line.changes.count;
    if (line.changes.place)
        entry->place = *line.changes.place;
    if (line.changes.reorderLevel)
        entry->reorderLevel = *line.changes.reorderLevel;
    entry->changed = now;
    WriteEntry(*entry, key, isNew);
    // A movement is written only for a new entry or a changed count. Count 5 set to 8 logs +3 with
    // count 8 after; changing only the place of an existing entry logs nothing.
    if (isNew || entry->count != before)
        AddMovement(*entry, key, MoveKind::Set, entry->count - before);
    return *entry;
}

namespace {

// Only the fields the line changes are checked.
void CheckSetLine(const Stock::SetLine& line)
{
    CheckSupplier(line.supplier);
    CheckNumber(line.number);
    if (line.changes.count)
        CheckCount(*line.changes.count, "the count");
    if (line.changes.place)
        CheckPlace(*line.changes.place);
    if (line.changes.reorderLevel)
        CheckCount(*line.changes.reorderLevel, "the reorder level");
}

} // namespace

StockEntry Stock::Set(int supplier, const std::string& number1252, const EntryChanges& changes)
{
    const SetLine line { supplier, number1252, changes };
    CheckSetLine(line);
    Change change(db_);
    StockEntry entry = SetInTransaction(line, StockTime());
    change.Commit();
    return entry;
}

void Stock::SetAll(const std::vector<SetLine>& lines)
{
    // Every line is checked before the transaction, so one bad line throws with nothing written.
    for (const SetLine& line : lines)
        CheckSetLine(line);
    Change change(db_);
    // One stamp for the whole batch; every entry and movement it writes shares this time.
    const std::string now = StockTime();
    for (const SetLine& line : lines)
        SetInTransaction(line, now);
    change.Commit();
}

std::vector<StockEntry> Stock::List(std::optional<int> supplier)
{
    if (supplier)
        CheckSupplier(*supplier);
    std::vector<StockEntry> list;
    // Refreshing lets the list include changes other counters have committed.
    db_.Refresh();
    entries_->SetIndex("LIEFERANT");
    if (supplier) {
        entries_->Seek("=", Suppliers()[static_cast<std::size_t>(*supplier)].fieldCode);
        if (entries_->NoMatch())
            return list;
    } else {
        entries_->MoveFirst();
    }
    for (; !entries_->EOF(); entries_->MoveNext()) {
        StockEntry entry = ReadEntry(*entries_);
        if (supplier && entry.supplier != *supplier)
            break;
        if (entry.supplier >= 0)
            list.push_back(std::move(entry));
    }
    // Re-sorts by supplier index, then natural number, whatever order the index gave.
    std::stable_sort(list.begin(), list.end(), EntryOrder);
    return list;
}

std::vector<StockEntry> Stock::ReorderEntries()
{
    std::vector<StockEntry> list = List();
    // Keeps entries with count <= reorderLevel: count 3 at level 3 stays, count 4 goes, and an
    // entry with both at 0 stays too.
    list.erase(std::remove_if(list.begin(), list.end(), [](const StockEntry& e) { return e.count > e.reorderLevel; }),
        list.end());
    return list;
}

std::vector<Movement> Stock::Moves(const std::string& since)
{
    std::vector<Movement> moves;
    db_.Refresh();
    movements_->SetIndex(TimeField);
    if (since.empty()) {
        movements_->MoveFirst();
    } else {
        // A date alone sorts before every time stamp of that day, so the list starts at that day's
        // first movement or the next one after it.
        movements_->Seek(">=", since);
        if (movements_->NoMatch())
            return moves;
    }
    for (; !movements_->EOF(); movements_->MoveNext()) {
        Movement move;
        move.time = movements_->Text(TimeField);
        move.supplier = SupplierOfCode(movements_->Text(SupplierField));
        move.number = movements_->Text(NumberField);
        const std::string kind = movements_->Text(KindField);
        // Any stored kind other than take or receive reads as Set.
        move.kind = kind == "take" ? MoveKind::Take : kind == "receive" ? MoveKind::Receive : MoveKind::Set;
        move.change = Number(movements_->Text(ChangeField));
        move.countAfter = Number(movements_->Text(AfterField));
        move.counter = { movements_->Text(HostField), movements_->Text(UserField) };
        // Movements with an unknown supplier code are skipped.
        if (move.supplier >= 0)
            moves.push_back(std::move(move));
    }
    return moves;
}

} // namespace quintar::stock
