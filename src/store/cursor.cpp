#include "store/cursor.h"

#include "store/definitions.h"
#include "text/win1252.h"

#include <algorithm>

namespace quintar::store {

namespace {

// Rows a cursor has read serve its further steps and bookmarks only this
// long: long enough for a page and its details, short enough that another
// program's changes show at once to the user. Rows this connection changed
// are read again at once.
constexpr std::chrono::milliseconds RowRunLifetime { 20 };

constexpr int FirstBatch = 18; // a page of 17 and the step beyond it

[[noreturn]] void NoCurrentRow()
{
    throw StoreError("Kein aktueller Datensatz");
}

} // namespace

Cursor::Cursor(std::shared_ptr<StoreBackend> store, const TableDef& def)
    : store_(std::move(store))
    , source_(store_->OpenRowSource(def))
{
    LoadDefinition(def);
    store_->Register(this);
}

Cursor::~Cursor()
{
    Close();
}

void Cursor::Release()
{
    if (source_)
        source_->Release();
    open_ = false;
}

void Cursor::Close()
{
    store_->Unregister(this);
    Release();
}

// The checks run on every call, the messages almost never: they are built
// out of line, so the checks stay a few instructions.
void Cursor::CheckOpen() const
{
    if (!open_ || !store_->IsOpen())
        Closed();
    if (schemaGeneration_ != store_->SchemaGeneration())
        ReloadDefinition();
}

void Cursor::Closed() const
{
    throw StoreError("Tabelle ist geschlossen: " + def_.Name);
}

// --- the definition and the fields read

void Cursor::LoadDefinition(const TableDef& def) const
{
    def_ = def;
    schemaGeneration_ = store_->SchemaGeneration();
    source_->SetDefinition(def_);
    projections_.clear();
    runUsable_ = false;
    if (wantedFields_.size() != def_.Fields.size()) {
        wantedFields_.assign(def_.Fields.size(), 0);
        lastUnread_.assign(def_.Fields.size(), 0);
        unreadRows_.assign(def_.Fields.size(), 0);
    }
    whole_.Reset(def_.Fields.size());
    BuildProjection();
    // A table dropped and made anew under the same name: the current row
    // keeps only its identity. Every change of definition counts as a change
    // of data, so the row is read again at the next access.
    if (rows_.FieldCount() != def_.Fields.size()) {
        const bool hadRow = rows_.Size() > 0;
        const std::int64_t id = hadRow ? CurrentId() : 0;
        rows_.Reset(def_.Fields.size());
        if (hadRow)
            rows_.AppendNulls(id);
        pos_ = 0;
    }
}

// Another cursor of this connection changed the definition: read it again,
// keeping the index unless it was deleted.
void Cursor::ReloadDefinition() const
{
    std::optional<TableDef> def = store_->FindTableDef(def_.Name);
    if (!def) {
        open_ = false;
        throw StoreError(
            "Tabelle nicht gefunden: " + def_.Name + " (" + PathText(store_->Path()) + ")", StoreErrorKind::NotFound);
    }
    const std::string keepIndex = indexName_;
    shape_.indexSlot = -1;
    shape_.indexFields.clear();
    LoadDefinition(*def);
    FindIndex(keepIndex);
    BuildProjection();
}

void Cursor::BuildProjection() const
{
    std::vector<int> fields;
    for (std::size_t f = 0; f < def_.Fields.size(); ++f)
        if (wantedFields_[f]
            || std::find(shape_.indexFields.begin(), shape_.indexFields.end(), static_cast<int>(f))
                != shape_.indexFields.end())
            fields.push_back(static_cast<int>(f));
    if (fields == shape_.projection && !projections_.empty())
        return;
    const auto known = std::find(projections_.begin(), projections_.end(), fields);
    shape_.projectionId = static_cast<int>(known - projections_.begin());
    if (known == projections_.end())
        projections_.push_back(fields);
    shape_.projection = std::move(fields);
    runUsable_ = false; // its rows lack a field now read with the others
}

bool Cursor::FindIndex(const std::string& name) const
{
    runUsable_ = false;
    const std::string wanted = Fold(name);
    for (std::size_t i = 0; i < def_.Indexes.size(); ++i) {
        if (!name.empty() && Fold(def_.Indexes[i].Name) == wanted) {
            shape_.indexSlot = static_cast<int>(i);
            shape_.indexFields = IndexFields(def_, def_.Indexes[i]);
            indexName_ = def_.Indexes[i].Name;
            return true;
        }
    }
    shape_.indexSlot = -1;
    shape_.indexFields.clear();
    indexName_.clear();
    return false;
}

void Cursor::SetIndex(const std::string& name)
{
    CheckOpen();
    CancelEdit();
    const bool found = FindIndex(name);
    BuildProjection();
    if (!found && !name.empty())
        throw StoreError("Index nicht gefunden: " + name + " (Tabelle " + def_.Name + ")", StoreErrorKind::NotFound);
    // The position keeps its row: its keys in the new index come from the row's values.
    if (where_ == Where::OnRow && !deleted_) {
        try {
            RequireCurrentRow();
        } catch (const StoreError&) {
        }
    }
}

int Cursor::FieldPosition(const std::string& name) const
{
    const int p = def_.FieldIndex(name);
    if (p < 0)
        throw StoreError("Feld nicht gefunden: " + name + " (Tabelle " + def_.Name + ")", StoreErrorKind::NotFound);
    return p;
}

void Cursor::CheckPosition(int field) const
{
    if (field < 0 || field >= static_cast<int>(def_.Fields.size()))
        NoSuchPosition(field);
}

void Cursor::NoSuchPosition(int field) const
{
    throw StoreError("Feld nicht gefunden: Position " + std::to_string(field) + " (Tabelle " + def_.Name + ")",
        StoreErrorKind::NotFound);
}

// --- the current row and the run around it

void Cursor::OnRowAt(int slot) const
{
    pos_ = slot;
    where_ = Where::OnRow;
    bof_ = eof_ = false;
    deleted_ = false;
}

void Cursor::NewRun(bool byStep) const
{
    std::fill(unreadRows_.begin(), unreadRows_.end(), 0);
    runByStep_ = byStep;
    runSteps_ = 0;
}

void Cursor::StampRun() const
{
    runChanges_ = store_->Changes();
    runGeneration_ = store_->ReadGeneration();
    runReadAt_ = std::chrono::steady_clock::now();
}

// Whether the rows kept may serve a bookmark: nothing changed since they were read.
bool Cursor::RunRowsFresh() const
{
    return runChanges_ == store_->Changes() && runGeneration_ == store_->ReadGeneration()
        && std::chrono::steady_clock::now() - runReadAt_ < RowRunLifetime;
}

// Whether the rows beside the current one may serve a step or a bookmark.
bool Cursor::RunFresh() const
{
    return runUsable_ && RunRowsFresh();
}

bool Cursor::TakeSingleRow(bool found) const
{
    if (!found)
        return false;
    NewRun(false);
    runUsable_ = false;
    StampRun();
    OnRowAt(0);
    return true;
}

// MoveFirst and MoveLast read the first rows from that end at once.
bool Cursor::ReadEnd(bool first)
{
    rows_.Reset(def_.Fields.size());
    source_->ReadEnd(shape_, first, FirstBatch, rows_);
    NewRun(false);
    if (rows_.Size() == 0)
        return false;
    const bool all = static_cast<int>(rows_.Size()) < FirstBatch;
    if (!first)
        rows_.Reverse();
    firstKnown_ = first || all;
    lastKnown_ = !first || all;
    batch_ = FirstBatch;
    runUsable_ = true;
    StampRun();
    OnRowAt(first ? 0 : static_cast<int>(rows_.Size()) - 1);
    return true;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
bool Cursor::StepFrom(bool forward)
{
    const bool fresh = !deleted_ && RunFresh();
    if (fresh) {
        const int next = pos_ + (forward ? 1 : -1);
        if (next >= 0 && next < static_cast<int>(rows_.Size())) {
            ++runSteps_;
            OnRowAt(next);
            return true;
        }
        if (forward ? lastKnown_ : firstKnown_)
            return false;
    }
    // A cursor walking on reads further ahead each time, a page at least.
    // After a pause it reads a page ahead (a page fill after a Seek or a
    // bookmark, a walk going on), unless its rows came from one step that it
    // took no further: one step per action needs one row.
    const bool singleSteps = runByStep_ && runSteps_ == 0;
    const int want = fresh ? std::min(std::max(batch_ * 2, FirstBatch), store_->StepBatchLimit())
        : singleSteps      ? 1
                           : FirstBatch;
    keys_.resize(shape_.indexFields.size());
    for (std::size_t i = 0; i < keys_.size(); ++i)
        KeyInto(i, keys_[i]);

    // The new run starts with the current row (unless it was deleted) and,
    // while fresh, up to a page of the rows just passed, so the way back to
    // the page start needs no query. Backwards the run is read in reverse.
    RowRun& run = spare_;
    run.Reset(def_.Fields.size());
    if (!deleted_) {
        const int passed = fresh ? FirstBatch - 1 : 0;
        const int last = static_cast<int>(rows_.Size()) - 1;
        if (forward)
            for (int slot = std::max(0, pos_ - passed); slot <= pos_; ++slot)
                run.AppendFrom(rows_, static_cast<std::size_t>(slot));
        else
            for (int slot = std::min(last, pos_ + passed); slot >= pos_; --slot)
                run.AppendFrom(rows_, static_cast<std::size_t>(slot));
    }
    const std::size_t kept = run.Size();
    source_->ReadStep(shape_, forward, keys_, CurrentId(), want, run);
    const int got = static_cast<int>(run.Size() - kept);
    if (got == 0)
        return false;
    if (!forward)
        run.Reverse();
    std::swap(rows_, spare_);
    NewRun(true);
    batch_ = want;
    firstKnown_ = !forward && got < want;
    lastKnown_ = forward && got < want;
    runUsable_ = true;
    StampRun();
    OnRowAt(forward ? static_cast<int>(kept) : got - 1);
    return true;
}

void Cursor::Step(Move move)
{
    CheckOpen();
    CancelEdit();
    const bool forward = move == Move::Next || move == Move::First;
    bool found;
    if (move == Move::First || move == Move::Last)
        found = ReadEnd(move == Move::First);
    else if (where_ == Where::OnRow)
        found = StepFrom(forward);
    else if ((where_ == Where::BeforeFirst) == forward)
        found = ReadEnd(forward);
    else
        return; // already past the end in this direction
    if (found)
        return;
    const bool wasOnRow = where_ == Where::OnRow;
    where_ = forward ? Where::AfterLast : Where::BeforeFirst;
    deleted_ = false;
    if (wasOnRow) {
        eof_ = forward;
        bof_ = !forward;
    } else {
        bof_ = eof_ = true; // no row in the table at all
    }
}

// A key of the current row; a row read before the index was set may lack it.
void Cursor::KeyInto(std::size_t i, std::optional<std::string>& out) const
{
    const auto f = static_cast<std::size_t>(shape_.indexFields[i]);
    if (rows_.Has(static_cast<std::size_t>(pos_), f)) {
        rows_.ValueInto(static_cast<std::size_t>(pos_), f, out);
        return;
    }
    if (!HasWhole())
        ReadWhole();
    whole_.ValueInto(0, f, out);
}

bool Cursor::HasWhole() const
{
    return whole_.Size() == 1 && whole_.Id(0) == CurrentId();
}

// Every field of the current row, read once and kept as the rows of a run
// are (a deleted row keeps its values): another program's change to the row
// shows once they are stale.
void Cursor::ReadWhole() const
{
    const bool fresh = wholeChanges_ == store_->Changes() && wholeGeneration_ == store_->ReadGeneration()
        && std::chrono::steady_clock::now() - wholeReadAt_ < RowRunLifetime;
    if (HasWhole() && (fresh || deleted_))
        return;
    RowRun row;
    row.Reset(def_.Fields.size());
    if (!source_->ReadRow(shape_, CurrentId(), true, row)) {
        deleted_ = true;
        runUsable_ = false;
        NoCurrentRow();
    }
    whole_ = std::move(row);
    wholeChanges_ = store_->Changes();
    wholeGeneration_ = store_->ReadGeneration();
    wholeReadAt_ = std::chrono::steady_clock::now();
}

// A field of the current row. One the run lacks comes with the whole row;
// lacking it on a second row of the run makes the run queries read it.
std::optional<std::string> Cursor::FieldValue(int field) const
{
    const auto f = static_cast<std::size_t>(field);
    if (rows_.Has(static_cast<std::size_t>(pos_), f))
        return rows_.Value(static_cast<std::size_t>(pos_), f);
    const std::int64_t id = CurrentId();
    if (lastUnread_[f] != id) {
        lastUnread_[f] = id;
        if (++unreadRows_[f] >= 2 && !wantedFields_[f]) {
            wantedFields_[f] = 1;
            BuildProjection();
        }
    }
    ReadWhole();
    return whole_.Value(0, f);
}

// The current row's values, read again when this connection changed data since.
void Cursor::RequireCurrentRow() const
{
    CheckOpen();
    if (where_ != Where::OnRow || deleted_)
        NoCurrentRow();
    if (runChanges_ == store_->Changes())
        return;
    const std::int64_t id = CurrentId();
    RowRun row;
    row.Reset(def_.Fields.size());
    if (!source_->ReadRow(shape_, id, false, row)) {
        deleted_ = true; // its keys stay, for the steps to its neighbours
        runUsable_ = false;
        NoCurrentRow();
    }
    rows_ = std::move(row);
    TakeSingleRow(true);
}

// --- public operations

template <typename Find> void Cursor::SeekRow(Find&& find)
{
    CheckOpen();
    CancelEdit();
    if (shape_.indexSlot < 0)
        throw StoreError("Kein aktueller Index (Tabelle " + def_.Name + ")");
    RowRun row;
    row.Reset(def_.Fields.size());
    noMatch_ = !find(row);
    if (!noMatch_) {
        rows_ = std::move(row);
        TakeSingleRow(true);
    }
}

void Cursor::Seek(SeekOp op, const std::string& key)
{
    SeekRow([&](RowRun& row) { return source_->Seek(shape_, op, key, row); });
}

void Cursor::SeekFirstOf(const std::vector<std::string>& keys)
{
    SeekRow([&](RowRun& row) { return source_->SeekFirstOf(shape_, keys, row); });
}

std::int64_t Cursor::RecordCount() const
{
    CheckOpen();
    return source_->Count();
}

Bookmark Cursor::GetBookmark() const
{
    CheckOpen();
    if (where_ != Where::OnRow || deleted_)
        NoCurrentRow();
    return CurrentId();
}

void Cursor::SetBookmark(Bookmark bookmark)
{
    CheckOpen();
    CancelEdit();
    // Back to a row read a moment ago (the page start, after a page fill),
    // also one read alone by a seek or bookmark.
    if (RunRowsFresh()) {
        const int slot = rows_.Find(bookmark);
        if (slot >= 0 && !(deleted_ && slot == pos_)) {
            OnRowAt(slot);
            return;
        }
    }
    RowRun row;
    row.Reset(def_.Fields.size());
    if (!source_->ReadRow(shape_, bookmark, false, row))
        throw StoreError("Ung\xFCltiges Lesezeichen (Tabelle " + def_.Name + ")", StoreErrorKind::NotFound);
    rows_ = std::move(row);
    TakeSingleRow(true);
}

std::optional<std::string> Cursor::Read(int field) const
{
    CheckOpen();
    CheckPosition(field);
    if (mode_ != EditMode::None)
        return buffer_[static_cast<std::size_t>(field)];
    RequireCurrentRow();
    return FieldValue(field);
}

void Cursor::SetValue(int field, std::optional<std::string>&& value)
{
    CheckOpen();
    CheckPosition(field);
    if (mode_ == EditMode::None)
        throw StoreError("Feldwert ohne AddNew oder Edit (Tabelle " + def_.Name + ")");
    buffer_[static_cast<std::size_t>(field)] = std::move(value);
}

void Cursor::AddNew()
{
    CheckOpen();
    buffer_.assign(def_.Fields.size(), std::nullopt);
    mode_ = EditMode::Adding;
}

void Cursor::Edit()
{
    RequireCurrentRow();
    ReadWhole();
    buffer_.clear();
    for (std::size_t f = 0; f < def_.Fields.size(); ++f)
        buffer_.push_back(whole_.Value(0, f));
    if (store_->ObserverOf(def_.Name))
        original_ = buffer_;
    mode_ = EditMode::Editing;
}

template <typename Change> void Cursor::Observed(RowObserver* observer, Change&& change)
{
    const bool own = observer && !store_->InTransaction();
    if (own)
        store_->BeginTrans();
    try {
        change();
        if (own)
            store_->CommitTrans();
    } catch (...) {
        if (own) {
            try {
                store_->Rollback();
            } catch (const StoreError&) {
            }
        }
        throw;
    }
}

void Cursor::Update()
{
    CheckOpen();
    if (mode_ == EditMode::None)
        throw StoreError("Update ohne AddNew oder Edit (Tabelle " + def_.Name + ")");
    const auto& fields = def_.Fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& v = buffer_[i];
        if (fields[i].Type == TypeText && v && static_cast<int>(v->size()) > fields[i].Size)
            throw StoreError("Wert zu lang f\xFC"
                             "r Feld "
                    + fields[i].Name + ": " + std::to_string(v->size())
                    + " Zeichen, h\xF6"
                      "chstens "
                    + std::to_string(fields[i].Size),
                StoreErrorKind::ValueTooLong);
    }
    const bool editing = mode_ == EditMode::Editing;
    bool changed = true;
    RowObserver* observer = store_->ObserverOf(def_.Name);
    Observed(observer, [&] {
        std::int64_t row = 0;
        if (editing) {
            row = CurrentId();
            changed = source_->UpdateRow(row, buffer_);
        } else {
            row = source_->Insert(buffer_);
        }
        store_->NoteChange();
        if (observer && changed)
            observer->RowChanged(row, editing ? &original_ : nullptr, &buffer_);
    });
    CancelEdit();
    if (editing) {
        if (!changed) {
            deleted_ = true;
            NoCurrentRow();
        }
        RequireCurrentRow(); // the row keeps its place under its new keys
    }
}

void Cursor::CancelEdit()
{
    mode_ = EditMode::None;
    buffer_.clear();
    original_.clear();
}

void Cursor::Delete()
{
    RequireCurrentRow();
    CancelEdit();
    ReadWhole(); // every key of the row stays known, for the steps to its neighbours
    RowObserver* observer = store_->ObserverOf(def_.Name);
    Observed(observer, [&] {
        source_->DeleteRow(CurrentId());
        store_->NoteChange();
        if (!observer)
            return;
        Values before;
        for (std::size_t f = 0; f < def_.Fields.size(); ++f)
            before.push_back(whole_.Value(0, f));
        observer->RowChanged(CurrentId(), &before, nullptr);
    });
    // The row's keys stay, so MoveNext and MovePrevious find its neighbours.
    deleted_ = true;
}

} // namespace quintar::store
