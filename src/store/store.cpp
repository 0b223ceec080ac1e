#include "store/store.h"

#include "store/lock_file.h"
#include "store/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <unordered_map>

namespace quintar::store {

using detail::Connection;
using detail::Statement;
using detail::Fold;
using detail::Quote;
using detail::PathText;

int TableDef::FieldIndex(const std::string& name) const
{
    const std::string wanted = Fold(name);
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (Fold(Fields[i].Name) == wanted)
            return static_cast<int>(i);
    return -1;
}

std::string LockFilePath(const std::string& storePath)
{
    return detail::LockFilePathFor(storePath);
}

// ---------------------------------------------------------------------------
// Table

namespace {

enum class Where { BeforeFirst, OnRow, AfterLast };
enum class EditMode { None, Adding, Editing };

// The cursor's queries, prepared once per index and kind and reused.
enum class Op : std::uint8_t { First, Last, Next, Prev, SeekEq, SeekGt, SeekGe, ByRowid, FullRow, Insert, UpdateRow, DeleteRow };

std::uint64_t StatementKey(int projection, int indexSlot, Op op, int level, int variant)
{
    return (static_cast<std::uint64_t>(projection) << 40) | (static_cast<std::uint64_t>(indexSlot + 1) << 24) | (static_cast<std::uint64_t>(op) << 16)
           | (static_cast<std::uint64_t>(level) << 8) | static_cast<std::uint64_t>(variant);
}

} // namespace

namespace {

// Rows read by one query, in index order: values stay in one byte buffer,
// so a row costs no allocation per field.
class RowRun {
public:
    void Reset(std::size_t fieldCount)
    {
        nf_ = fieldCount;
        ids_.clear();
        values_.clear();
        bytes_.clear();
    }
    std::size_t Size() const { return ids_.size(); }
    std::int64_t Id(std::size_t slot) const { return ids_[slot]; }

    // Appends the row at the statement: its row identity at `firstCol`, then
    // the fields `columns` (positions in field order); the others stay unread.
    void Append(const Statement& st, int firstCol, const std::vector<int>& columns)
    {
        ids_.push_back(st.Int64(firstCol));
        const std::size_t base = values_.size();
        values_.insert(values_.end(), nf_, Span{0, Unread});
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const char* p;
            std::size_t n;
            Span& v = values_[base + static_cast<std::size_t>(columns[k])];
            if (st.Bytes(firstCol + 1 + static_cast<int>(k), p, n)) {
                v = {static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(n)};
                bytes_.append(p, n);
            } else {
                v = {0, NullLength};
            }
        }
    }

    bool Has(std::size_t slot, std::size_t field) const { return values_[slot * nf_ + field].length != Unread; }

    void AppendNulls(std::int64_t id)
    {
        ids_.push_back(id);
        values_.insert(values_.end(), nf_, Span{0, NullLength});
    }

    std::size_t FieldCount() const { return nf_; }

    void AppendFrom(const RowRun& other, std::size_t slot)
    {
        ids_.push_back(other.ids_[slot]);
        for (std::size_t f = 0; f < nf_; ++f) {
            const Span v = other.values_[slot * nf_ + f];
            if (v.length == NullLength || v.length == Unread) {
                values_.push_back(v);
            } else {
                values_.push_back({static_cast<std::uint32_t>(bytes_.size()), v.length});
                bytes_.append(other.bytes_, v.offset, v.length);
            }
        }
    }

    // Rows read backwards come in reverse index order.
    void Reverse()
    {
        std::reverse(ids_.begin(), ids_.end());
        for (std::size_t a = 0, b = ids_.size(); a + 1 < b; ++a, --b)
            std::swap_ranges(values_.begin() + static_cast<std::ptrdiff_t>(a * nf_),
                             values_.begin() + static_cast<std::ptrdiff_t>((a + 1) * nf_),
                             values_.begin() + static_cast<std::ptrdiff_t>((b - 1) * nf_));
    }

    std::optional<std::string> Value(std::size_t slot, std::size_t field) const
    {
        const Span v = values_[slot * nf_ + field];
        if (v.length == NullLength)
            return std::nullopt;
        return bytes_.substr(v.offset, v.length);
    }

    int Find(std::int64_t id) const
    {
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
    }

private:
    static constexpr std::uint32_t NullLength = 0xFFFFFFFF;
    static constexpr std::uint32_t Unread = 0xFFFFFFFE;
    struct Span {
        std::uint32_t offset, length;
    };
    std::size_t nf_ = 0;
    std::vector<std::int64_t> ids_;
    std::vector<Span> values_;
    std::string bytes_;
};

// Rows a cursor has read serve its further steps and bookmarks only this
// long: long enough for a page and its details, short enough that another
// program's changes show at once to the user. Rows this connection changed
// are read again at once.
constexpr std::chrono::milliseconds RowRunLifetime{20};

} // namespace

struct Table::Impl : detail::Cursor {
    std::shared_ptr<Connection> conn;
    TableDef def;
    std::uint64_t schemaGeneration = 0;
    std::string selectList; // every field: "rowid,\"ORG\",..."

    // The fields queries read for the run: the keys of the current index and
    // the fields callers read on more than one row of a run (a page's two
    // numbers); any other field is read with the whole row when asked for.
    std::vector<int> projection;
    std::string projectionList; // "rowid,\"BOE\",\"ERR\""
    int projectionId = 0;
    std::map<std::vector<int>, int> projectionIds; // statements are kept per projection
    std::vector<char> wantedFields;                // fields read on several rows
    std::vector<std::int64_t> lastUnread;          // per field, the last row it was missing on
    std::vector<std::uint8_t> unreadRows;          // per field, rows of this run it was missing on
    RowRun whole;                                  // every field of one row, when asked for
    std::uint64_t wholeChanges = 0;
    bool open = true;

    int indexSlot = -1;          // position in def.Indexes, -1: rowid order
    std::string indexName;       // as the caller spelled it when set
    std::vector<int> indexCols;  // field positions of the current index

    Where where = Where::BeforeFirst;
    bool bof = true;
    bool eof = true;
    bool deleted = false;
    bool noMatch = false;

    // The current row (also a just deleted one, whose keys lead to its
    // neighbours) is rows[pos]; the rows beside it were read with it, in the
    // current index order. They serve steps and bookmarks while `fresh`.
    RowRun rows;
    int pos = 0;
    bool runUsable = false;            // the run is a gap-free stretch of the current order
    bool firstKnown = false, lastKnown = false; // nothing before / after the run
    int batch = 0;                     // rows asked for by the last step query
    std::uint64_t runChanges = 0, runGeneration = 0;
    std::chrono::steady_clock::time_point runReadAt;
    static constexpr int FirstBatch = 18; // a page of 17 and the step beyond it
    static constexpr int MaxBatch = 64;

    EditMode mode = EditMode::None;
    std::vector<std::optional<std::string>> buffer;

    mutable std::int64_t cachedCount = -1;
    mutable std::uint64_t countChanges = 0;
    mutable std::int64_t countDataVersion = 0;

    std::unordered_map<std::uint64_t, Statement> statements;

    ~Impl() override { Release(); }

    void Release() override
    {
        statements.clear();
        open = false;
    }

    void Release(bool unregister)
    {
        if (unregister && conn)
            conn->Unregister(this);
        Release();
    }

    void CheckOpen()
    {
        if (!open || !conn->IsOpen())
            throw StoreError("Tabelle ist geschlossen: " + def.Name);
        if (schemaGeneration != conn->schemaGeneration)
            ReloadDefinition();
    }

    void LoadDefinition(const TableDef& d)
    {
        def = d;
        schemaGeneration = conn->schemaGeneration;
        selectList = "rowid";
        for (const Field& f : def.Fields)
            selectList += "," + Quote(f.Name);
        statements.clear();
        projectionIds.clear();
        runUsable = false;
        if (wantedFields.size() != def.Fields.size()) {
            wantedFields.assign(def.Fields.size(), 0);
            lastUnread.assign(def.Fields.size(), 0);
            unreadRows.assign(def.Fields.size(), 0);
        }
        whole.Reset(def.Fields.size());
        projectionList.clear();
        BuildProjection();
        // A table dropped and made anew under the same name: the current row
        // keeps only its identity. Every change of definition counts as a
        // change of data, so the row is read again at the next access.
        if (rows.FieldCount() != def.Fields.size()) {
            const bool hadRow = rows.Size() > 0;
            const std::int64_t id = hadRow ? CurrentId() : 0;
            rows.Reset(def.Fields.size());
            if (hadRow)
                rows.AppendNulls(id);
            pos = 0;
        }
    }

    void ReloadDefinition()
    {
        std::optional<TableDef> d = conn->FindTableDef(def.Name);
        if (!d) {
            open = false;
            throw StoreError("Tabelle nicht gefunden: " + def.Name + " (" + PathText(conn->path) + ")");
        }
        const std::string keepIndex = indexName;
        LoadDefinition(*d);
        indexSlot = -1;
        indexCols.clear();
        if (!keepIndex.empty())
            SelectIndex(keepIndex); // still there unless it was deleted
    }

    void BuildProjection()
    {
        std::vector<int> cols;
        for (std::size_t f = 0; f < def.Fields.size(); ++f)
            if (wantedFields[f] || std::find(indexCols.begin(), indexCols.end(), static_cast<int>(f)) != indexCols.end())
                cols.push_back(static_cast<int>(f));
        if (cols == projection && !projectionList.empty())
            return;
        projection = std::move(cols);
        projectionList = "rowid";
        for (int f : projection)
            projectionList += "," + Quote(def.Fields[f].Name);
        projectionId = projectionIds.try_emplace(projection, static_cast<int>(projectionIds.size())).first->second;
        runUsable = false; // its rows lack a field now read with the others
    }

    bool SelectIndex(const std::string& name)
    {
        const bool found = FindIndex(name);
        BuildProjection();
        return found;
    }

    bool FindIndex(const std::string& name)
    {
        runUsable = false;
        const std::string wanted = Fold(name);
        for (std::size_t i = 0; i < def.Indexes.size(); ++i) {
            if (Fold(def.Indexes[i].Name) != wanted)
                continue;
            std::vector<int> cols;
            for (const std::string& f : detail::SplitFieldList(def.Indexes[i].Fields))
                cols.push_back(def.FieldIndex(f));
            indexSlot = static_cast<int>(i);
            indexName = def.Indexes[i].Name;
            indexCols = std::move(cols);
            return true;
        }
        indexSlot = -1;
        indexName.clear();
        indexCols.clear();
        return false;
    }

    // --- statements

    std::string OrderBy(bool descending) const
    {
        std::string s;
        for (int c : indexCols)
            s += Quote(def.Fields[c].Name) + (descending ? " DESC," : ",");
        return s + (descending ? "rowid DESC" : "rowid");
    }

    std::string From() const
    {
        std::string s = " FROM " + Quote(def.Name);
        if (indexSlot >= 0)
            s += " INDEXED BY " + Quote(detail::PhysicalIndexName(def.Name, def.Indexes[indexSlot].Name));
        return s;
    }

    std::string Select(const std::string& cond, bool descending, const std::string& limit = "1") const
    {
        return "SELECT " + projectionList + From() + " WHERE " + cond + " ORDER BY " + OrderBy(descending) + " LIMIT "
               + limit;
    }

    // The rows after (or before) the position (key values ?1..?n, row ?n+1) in
    // index order, at most ?n+2. One search per depth of equal leading keys, each a range
    // on the index, so nothing grows with the number of duplicates; SQL row
    // values are not used because they compare nulls as unknown (and SQLite
    // searches them by their first field only). The searches run in one
    // statement, nearest depth first.
    std::string StepSql(bool forward, unsigned nullMask) const
    {
        const int n = static_cast<int>(indexCols.size());
        auto col = [&](int i) { return Quote(def.Fields[indexCols[i]].Name); };
        auto param = [](int i) { return "?" + std::to_string(i + 1); };
        std::vector<std::string> searches;
        for (int level = n; level >= 0; --level) {
            std::string prefix;
            for (int i = 0; i < level; ++i)
                prefix += col(i) + " IS " + param(i) + " AND ";
            const bool keyNull = level < n && (nullMask >> level & 1u);
            if (level == n)
                searches.push_back(prefix + "rowid " + (forward ? ">" : "<") + " " + param(n));
            else if (forward)
                searches.push_back(prefix + col(level) + (keyNull ? " IS NOT NULL" : " > " + param(level)));
            else if (!keyNull) { // before a value: smaller values, then nulls
                searches.push_back(prefix + col(level) + " < " + param(level));
                searches.push_back(prefix + col(level) + " IS NULL");
            }
        }
        const std::string limit = param(n + 1);
        auto search = [&](std::size_t i) {
            std::string one = Select(searches[i], !forward, limit);
            return one.insert(7, std::to_string(i) + " AS depth,"); // after "SELECT "
        };
        if (searches.size() == 1)
            return search(0);
        std::string sql;
        for (std::size_t i = 0; i < searches.size(); ++i)
            sql += (i ? " UNION ALL " : "") + std::string("SELECT * FROM (") + search(i) + ")";
        // SQLite runs the parts of UNION ALL in order and stops at the limit,
        // so the nearest depth that has a row answers (an ORDER BY would sort
        // through a temporary table on every step).
        return sql + " LIMIT " + limit;
    }

    std::string BuildSql(Op op, unsigned nullMask) const
    {
        const std::string table = Quote(def.Name);
        switch (op) {
        case Op::First:
            return Select("1", false, "?");
        case Op::Last:
            return Select("1", true, "?");
        case Op::Next:
        case Op::Prev:
            return StepSql(op == Op::Next, nullMask);
        case Op::SeekEq:
            return Select(Quote(def.Fields[indexCols[0]].Name) + " = ?", false);
        case Op::SeekGt:
            return Select(Quote(def.Fields[indexCols[0]].Name) + " > ?", false);
        case Op::SeekGe:
            return Select(Quote(def.Fields[indexCols[0]].Name) + " >= ?", false);
        case Op::ByRowid:
            return "SELECT " + projectionList + " FROM " + table + " WHERE rowid = ?";
        case Op::FullRow:
            return "SELECT " + selectList + " FROM " + table + " WHERE rowid = ?";
        case Op::Insert:
        case Op::UpdateRow: {
            std::string cols, params, sets;
            for (std::size_t i = 0; i < def.Fields.size(); ++i) {
                cols += (i ? "," : "") + Quote(def.Fields[i].Name);
                params += i ? ",?" : "?";
                sets += (i ? "," : "") + Quote(def.Fields[i].Name) + "=?";
            }
            if (op == Op::Insert)
                return "INSERT INTO " + table + "(" + cols + ") VALUES(" + params + ")";
            return "UPDATE " + table + " SET " + sets + " WHERE rowid=?";
        }
        case Op::DeleteRow:
            return "DELETE FROM " + table + " WHERE rowid=?";
        }
        return {};
    }

    Statement& Get(Op op, unsigned nullMask = 0)
    {
        const bool indexed = op <= Op::SeekGe;
        const bool projected = op <= Op::ByRowid;
        auto [it, inserted] = statements.try_emplace(
            StatementKey(projected ? projectionId : 0, indexed ? indexSlot : -1, op, static_cast<int>(nullMask & 0xFF), static_cast<int>(nullMask >> 8)));
        if (inserted) {
            try {
                it->second = conn->Prepare(BuildSql(op, nullMask));
            } catch (...) {
                statements.erase(it);
                throw;
            }
        }
        it->second.Reset();
        return it->second;
    }

    // --- the current row and the run around it

    void OnRowAt(int slot)
    {
        pos = slot;
        where = Where::OnRow;
        bof = eof = false;
        deleted = false;
    }

    void StampRun()
    {
        runChanges = conn->changes;
        runGeneration = conn->readGeneration;
        runReadAt = std::chrono::steady_clock::now();
    }

    // Whether the rows beside the current one may serve a step or a bookmark.
    bool RunFresh() const
    {
        return runUsable && runChanges == conn->changes && runGeneration == conn->readGeneration
               && std::chrono::steady_clock::now() - runReadAt < RowRunLifetime;
    }

    // Steps `st` (reset afterwards, so no read transaction stays open); on a
    // row, makes it the current one, alone in its run.
    bool Fetch(Statement& st)
    {
        if (!st.Step())
            return false;
        rows.Reset(def.Fields.size());
        rows.Append(st, 0, projection);
        st.Reset();
        NewRun();
        runUsable = false;
        StampRun();
        OnRowAt(0);
        return true;
    }

    // MoveFirst and MoveLast read the first rows from that end at once.
    bool FetchEnd(bool first)
    {
        Statement& st = Get(first ? Op::First : Op::Last);
        st.BindInt64(1, FirstBatch);
        rows.Reset(def.Fields.size());
        while (st.Step())
            rows.Append(st, 0, projection);
        st.Reset();
        NewRun();
        if (rows.Size() == 0)
            return false;
        const bool all = static_cast<int>(rows.Size()) < FirstBatch;
        if (!first)
            rows.Reverse();
        firstKnown = first || all;
        lastKnown = !first || all;
        batch = FirstBatch;
        runUsable = true;
        StampRun();
        OnRowAt(first ? 0 : static_cast<int>(rows.Size()) - 1);
        return true;
    }

    void NewRun() { std::fill(unreadRows.begin(), unreadRows.end(), 0); }

    // A key of the current row; a row read before the index was set may lack it.
    std::optional<std::string> KeyValue(int i)
    {
        const auto f = static_cast<std::size_t>(indexCols[i]);
        if (rows.Has(static_cast<std::size_t>(pos), f))
            return rows.Value(static_cast<std::size_t>(pos), f);
        if (!HasWhole())
            ReadWhole();
        return whole.Value(0, f);
    }

    bool HasWhole() const { return whole.Size() == 1 && whole.Id(0) == CurrentId(); }

    // Every field of the current row, read once (a deleted row keeps its values).
    void ReadWhole()
    {
        if (HasWhole() && (wholeChanges == conn->changes || deleted))
            return;
        Statement& st = Get(Op::FullRow);
        st.BindInt64(1, CurrentId());
        if (!st.Step()) {
            deleted = true;
            runUsable = false;
            throw StoreError("Kein aktueller Datensatz");
        }
        whole.Reset(def.Fields.size());
        whole.Append(st, 0, AllFields());
        st.Reset();
        wholeChanges = conn->changes;
    }

    std::vector<int> AllFields() const
    {
        std::vector<int> all(def.Fields.size());
        for (std::size_t f = 0; f < all.size(); ++f)
            all[f] = static_cast<int>(f);
        return all;
    }

    // A field of the current row. One the run lacks comes with the whole row;
    // lacking it on a second row of the run makes the run queries read it.
    std::optional<std::string> FieldValue(int p)
    {
        const auto f = static_cast<std::size_t>(p);
        if (rows.Has(static_cast<std::size_t>(pos), f))
            return rows.Value(static_cast<std::size_t>(pos), f);
        const std::int64_t id = CurrentId();
        if (lastUnread[f] != id) {
            lastUnread[f] = id;
            if (++unreadRows[f] >= 2 && !wantedFields[f]) {
                wantedFields[f] = 1;
                BuildProjection();
            }
        }
        ReadWhole();
        return whole.Value(0, f);
    }

    bool StepFrom(bool forward)
    {
        const bool fresh = !deleted && RunFresh();
        if (fresh) {
            const int next = pos + (forward ? 1 : -1);
            if (next >= 0 && next < static_cast<int>(rows.Size())) {
                OnRowAt(next);
                return true;
            }
            if (forward ? lastKnown : firstKnown)
                return false;
        }
        // A cursor walking on reads further ahead each time.
        const int want = fresh ? std::min(batch * 2, MaxBatch) : FirstBatch;
        const int n = static_cast<int>(indexCols.size());
        unsigned nullMask = 0;
        std::vector<std::optional<std::string>> keys(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            keys[static_cast<std::size_t>(i)] = KeyValue(i);
            if (!keys[static_cast<std::size_t>(i)])
                nullMask |= 1u << i;
        }
        Statement& st = Get(forward ? Op::Next : Op::Prev, nullMask);
        for (int i = 0; i < n; ++i)
            st.BindValue(i + 1, keys[static_cast<std::size_t>(i)]);
        st.BindInt64(n + 1, rows.Id(static_cast<std::size_t>(pos)));
        st.BindInt64(n + 2, want);

        // The new run starts with the current row (unless it was deleted),
        // so the way back needs no query.
        RowRun run;
        run.Reset(def.Fields.size());
        if (!deleted)
            run.AppendFrom(rows, static_cast<std::size_t>(pos));
        const std::size_t kept = run.Size();
        while (st.Step())
            run.Append(st, 1, projection); // after the depth column
        st.Reset();
        const int got = static_cast<int>(run.Size() - kept);
        if (got == 0)
            return false;
        if (!forward)
            run.Reverse();
        rows = std::move(run);
        NewRun();
        batch = want;
        firstKnown = !forward && got < want;
        lastKnown = forward && got < want;
        runUsable = true;
        StampRun();
        OnRowAt(forward ? static_cast<int>(kept) : got - 1);
        return true;
    }

    void Move(Op op)
    {
        CheckOpen();
        CancelEdit();
        const bool forward = op == Op::Next || op == Op::First;
        bool found;
        if (op == Op::First || op == Op::Last)
            found = FetchEnd(op == Op::First);
        else if (where == Where::OnRow)
            found = StepFrom(forward);
        else if ((where == Where::BeforeFirst) == forward)
            found = FetchEnd(forward);
        else
            return; // already past the end in this direction
        if (found)
            return;
        const bool wasOnRow = where == Where::OnRow;
        where = forward ? Where::AfterLast : Where::BeforeFirst;
        deleted = false;
        if (wasOnRow) {
            eof = forward;
            bof = !forward;
        } else {
            bof = eof = true; // no row in the table at all
        }
    }

    void CancelEdit()
    {
        mode = EditMode::None;
        buffer.clear();
    }

    std::int64_t CurrentId() const { return rows.Id(static_cast<std::size_t>(pos)); }

    // The current row's values, read again when this connection changed data since.
    void RequireCurrentRow()
    {
        CheckOpen();
        if (where != Where::OnRow || deleted)
            throw StoreError("Kein aktueller Datensatz");
        if (runChanges == conn->changes)
            return;
        Statement& st = Get(Op::ByRowid);
        const std::int64_t id = CurrentId();
        st.BindInt64(1, id);
        if (!Fetch(st)) {
            deleted = true; // its keys stay, for the steps to its neighbours
            runUsable = false;
            throw StoreError("Kein aktueller Datensatz");
        }
    }

    int FieldPosition(const std::string& name) const
    {
        const int p = def.FieldIndex(name);
        if (p < 0)
            throw StoreError("Feld nicht gefunden: " + name + " (Tabelle " + def.Name + ")");
        return p;
    }

    void CheckPosition(int p) const
    {
        if (p < 0 || p >= static_cast<int>(def.Fields.size()))
            throw StoreError("Feld nicht gefunden: Position " + std::to_string(p) + " (Tabelle "
                             + def.Name + ")");
    }

    std::optional<std::string> Read(int p)
    {
        CheckOpen();
        CheckPosition(p);
        if (mode != EditMode::None)
            return buffer[p];
        RequireCurrentRow();
        return FieldValue(p);
    }

    std::vector<std::optional<std::string>> CurrentValues()
    {
        ReadWhole();
        std::vector<std::optional<std::string>> values;
        for (std::size_t f = 0; f < def.Fields.size(); ++f)
            values.push_back(whole.Value(0, f));
        return values;
    }
};

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Table::~Table()
{
    try {
        Close();
    } catch (...) {
    }
}

const TableDef& Table::Definition() const
{
    return d->def;
}

const std::string& Table::Name() const
{
    return d->def.Name;
}

void Table::SetIndex(const std::string& indexName)
{
    d->CheckOpen();
    d->CancelEdit();
    if (!d->SelectIndex(indexName) && !indexName.empty())
        throw StoreError("Index nicht gefunden: " + indexName + " (Tabelle " + d->def.Name
                         + ")");
    // The position keeps its row: its keys in the new index come from the row's values.
    if (d->where == Where::OnRow && !d->deleted) {
        try {
            d->RequireCurrentRow();
        } catch (const StoreError&) {
        }
    }
}

const std::string& Table::Index() const
{
    return d->indexName;
}

void Table::Seek(const std::string& comparison, const std::string& key)
{
    d->CheckOpen();
    d->CancelEdit();
    if (d->indexSlot < 0)
        throw StoreError("Kein aktueller Index (Tabelle " + d->def.Name + ")");
    Op op;
    if (comparison == "=")
        op = Op::SeekEq;
    else if (comparison == ">")
        op = Op::SeekGt;
    else if (comparison == ">=")
        op = Op::SeekGe;
    else
        throw StoreError("Ung\xFCltiger Vergleich f\xFCr Seek: " + comparison);
    Statement& st = d->Get(op);
    st.BindValue(1, key);
    d->noMatch = !d->Fetch(st);
}

bool Table::NoMatch() const
{
    return d->noMatch;
}

void Table::MoveFirst()
{
    d->Move(Op::First);
}

void Table::MoveLast()
{
    d->Move(Op::Last);
}

void Table::MoveNext()
{
    d->Move(Op::Next);
}

void Table::MovePrevious()
{
    d->Move(Op::Prev);
}

bool Table::BOF() const
{
    return d->bof;
}

bool Table::EOF() const
{
    return d->eof;
}

std::int64_t Table::RecordCount() const
{
    d->CheckOpen();
    // Counting is linear in the table; the windows ask often, so the count is
    // kept until this connection or another one changes the file.
    const std::int64_t version = d->conn->DataVersion();
    if (d->cachedCount >= 0 && d->countChanges == d->conn->changes && d->countDataVersion == version)
        return d->cachedCount;
    Statement st = d->conn->Prepare("SELECT count(*) FROM " + Quote(d->def.Name));
    st.Step();
    d->cachedCount = st.Int64(0);
    d->countChanges = d->conn->changes;
    d->countDataVersion = version;
    return d->cachedCount;
}

Bookmark Table::GetBookmark() const
{
    d->CheckOpen();
    if (d->where != Where::OnRow || d->deleted)
        throw StoreError("Kein aktueller Datensatz");
    return d->CurrentId();
}

void Table::SetBookmark(Bookmark bookmark)
{
    d->CheckOpen();
    d->CancelEdit();
    // Back to a row read a moment ago (the page start, after a page fill).
    if (d->RunFresh()) {
        const int slot = d->rows.Find(bookmark);
        if (slot >= 0 && !(d->deleted && slot == d->pos)) {
            d->OnRowAt(slot);
            return;
        }
    }
    Statement& st = d->Get(Op::ByRowid);
    st.BindInt64(1, bookmark);
    if (!d->Fetch(st))
        throw StoreError("Ung\xFCltiges Lesezeichen (Tabelle " + d->def.Name + ")");
}

std::optional<std::string> Table::Value(const std::string& fieldName) const
{
    return d->Read(d->FieldPosition(fieldName));
}

std::optional<std::string> Table::Value(int fieldPosition) const
{
    return d->Read(fieldPosition);
}

std::string Table::Text(const std::string& fieldName) const
{
    return Value(fieldName).value_or(std::string());
}

std::string Table::Text(int fieldPosition) const
{
    return Value(fieldPosition).value_or(std::string());
}

void Table::SetValue(const std::string& fieldName, const std::optional<std::string>& value)
{
    SetValue(d->FieldPosition(fieldName), value);
}

void Table::SetValue(int fieldPosition, const std::optional<std::string>& value)
{
    d->CheckOpen();
    d->CheckPosition(fieldPosition);
    if (d->mode == EditMode::None)
        throw StoreError("Feldwert ohne AddNew oder Edit (Tabelle " + d->def.Name + ")");
    d->buffer[fieldPosition] = value;
}

void Table::AddNew()
{
    d->CheckOpen();
    d->buffer.assign(d->def.Fields.size(), std::nullopt);
    d->mode = EditMode::Adding;
}

void Table::Edit()
{
    d->RequireCurrentRow();
    d->buffer = d->CurrentValues();
    d->mode = EditMode::Editing;
}

void Table::Update()
{
    d->CheckOpen();
    if (d->mode == EditMode::None)
        throw StoreError("Update ohne AddNew oder Edit (Tabelle " + d->def.Name + ")");
    const auto& fields = d->def.Fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& v = d->buffer[i];
        if (fields[i].Type == TypeText && v && static_cast<int>(v->size()) > fields[i].Size)
            throw StoreError("Wert zu lang f\xFC"
                             "r Feld "
                             + fields[i].Name + ": " + std::to_string(v->size()) + " Zeichen, h\xF6"
                             "chstens "
                             + std::to_string(fields[i].Size));
    }
    Statement& st = d->Get(d->mode == EditMode::Adding ? Op::Insert : Op::UpdateRow);
    for (std::size_t i = 0; i < fields.size(); ++i)
        st.BindValue(static_cast<int>(i) + 1, d->buffer[i]);
    if (d->mode == EditMode::Editing)
        st.BindInt64(static_cast<int>(fields.size()) + 1, d->CurrentId());
    st.Step();
    const bool editing = d->mode == EditMode::Editing;
    const bool changed = sqlite3_changes(d->conn->db) > 0;
    d->conn->changes++;
    d->CancelEdit();
    if (editing) {
        if (!changed) {
            d->deleted = true;
            throw StoreError("Kein aktueller Datensatz");
        }
        d->RequireCurrentRow(); // the row keeps its place under its new keys
    }
}

void Table::CancelUpdate()
{
    d->CancelEdit();
}

void Table::Delete()
{
    d->RequireCurrentRow();
    d->CancelEdit();
    d->ReadWhole(); // every key of the row stays known, for the steps to its neighbours
    Statement& st = d->Get(Op::DeleteRow);
    st.BindInt64(1, d->CurrentId());
    st.Step();
    d->conn->changes++;
    // The row's keys stay, so MoveNext and MovePrevious find its neighbours.
    d->deleted = true;
}

void Table::Close()
{
    if (d)
        d->Release(true);
}

bool Table::IsOpen() const
{
    return d->open && d->conn->IsOpen();
}

// ---------------------------------------------------------------------------
// Database

struct Database::Impl {
    std::shared_ptr<Connection> conn;
};

Database::Database(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Database::~Database()
{
    try {
        Close();
    } catch (...) {
    }
}

std::unique_ptr<Database> Database::OpenDatabase(const std::string& path)
{
    auto impl = std::make_unique<Impl>();
    impl->conn = Connection::Open(path, false, true);
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

std::unique_ptr<Database> Database::CreateDatabase(const std::string& path)
{
    auto impl = std::make_unique<Impl>();
    impl->conn = Connection::Open(path, true, true);
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

void Database::CompactDatabase(const std::string& source, const std::string& target)
{
    std::error_code ec;
    if (std::filesystem::exists(target, ec))
        throw StoreError("Datei existiert bereits: " + PathText(target));
    std::shared_ptr<Connection> conn = Connection::Open(source, false, false);
    try {
        Statement st = conn->Prepare("VACUUM INTO ?");
        st.BindText(1, target);
        st.Step();
    } catch (...) {
        std::filesystem::remove(target, ec); // no half-written copy
        throw;
    }
    conn->Close();
}

const std::string& Database::Path() const
{
    return d->conn->path;
}

std::vector<TableDef> Database::TableDefs() const
{
    d->conn->CheckOpen();
    return d->conn->TableDefs();
}

std::optional<TableDef> Database::FindTableDef(const std::string& name) const
{
    d->conn->CheckOpen();
    return d->conn->FindTableDef(name);
}

void Database::AppendTableDef(const TableDef& def)
{
    d->conn->AppendTableDef(def);
}

void Database::DeleteTableDef(const std::string& name)
{
    d->conn->DeleteTableDef(name);
}

void Database::AppendIndex(const std::string& tableName, const Index& index)
{
    d->conn->AppendIndex(tableName, index);
}

void Database::DeleteIndex(const std::string& tableName, const std::string& indexName)
{
    d->conn->DeleteIndex(tableName, indexName);
}

std::unique_ptr<Table> Database::OpenTable(const std::string& name)
{
    d->conn->CheckOpen();
    std::optional<TableDef> def = d->conn->FindTableDef(name);
    if (!def)
        throw StoreError("Tabelle nicht gefunden: " + name + " (" + PathText(d->conn->path) + ")");
    auto impl = std::make_unique<Table::Impl>();
    impl->conn = d->conn;
    impl->LoadDefinition(*def);
    d->conn->Register(impl.get());
    std::unique_ptr<Table> table(new Table(std::move(impl)));
    table->d->Move(Op::First);
    return table;
}

void Database::Refresh()
{
    d->conn->Refresh();
}

void Database::BeginTrans()
{
    d->conn->BeginTrans();
}

void Database::CommitTrans()
{
    d->conn->CommitTrans();
}

void Database::Rollback()
{
    d->conn->Rollback();
}

void Database::Close()
{
    if (d && d->conn)
        d->conn->Close();
}

bool Database::IsOpen() const
{
    return d->conn && d->conn->IsOpen();
}

sqlite3* Database::Handle() const
{
    return d->conn->db;
}

} // namespace quintar::store
