#include "store/store.h"

#include "store/lock_file.h"
#include "store/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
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
enum class Op : std::uint8_t { First, Last, Next, Prev, SeekEq, SeekGt, SeekGe, ByRowid, Insert, UpdateRow, DeleteRow };

std::uint64_t StatementKey(int indexSlot, Op op, int level, int variant)
{
    return (static_cast<std::uint64_t>(indexSlot + 1) << 24) | (static_cast<std::uint64_t>(op) << 16)
           | (static_cast<std::uint64_t>(level) << 8) | static_cast<std::uint64_t>(variant);
}

} // namespace

struct Table::Impl : detail::Cursor {
    std::shared_ptr<Connection> conn;
    TableDef def;
    std::uint64_t schemaGeneration = 0;
    std::string selectList; // "rowid,\"ORG\",..."
    bool open = true;

    int indexSlot = -1;          // position in def.Indexes, -1: rowid order
    std::string indexName;       // as the caller spelled it when set
    std::vector<int> indexCols;  // field positions of the current index

    Where where = Where::BeforeFirst;
    bool bof = true;
    bool eof = true;
    bool deleted = false;
    bool noMatch = false;
    std::int64_t rowid = 0;
    std::vector<std::optional<std::string>> row; // values of the current (or just deleted) row
    std::uint64_t rowVersion = 0;                // conn->changes when `row` was read

    EditMode mode = EditMode::None;
    std::vector<std::optional<std::string>> buffer;

    mutable std::int64_t cachedCount = -1;
    mutable std::uint64_t countChanges = 0;
    mutable std::int64_t countDataVersion = 0;

    std::unordered_map<std::uint64_t, Statement> statements;

    // Rows after the current one in the direction last stepped, read with it
    // in one statement (a page is read with one query, not seventeen). Valid
    // while the connection sees the same data and the cursor only steps.
    struct ReadAhead {
        bool valid = false;
        bool forward = true;
        bool reachedEnd = false; // no rows beyond those kept
        std::uint64_t snapshot = 0, changes = 0;
        std::size_t next = 0;
        std::vector<std::int64_t> ids;
        std::vector<std::optional<std::string>> values; // ids.size() rows of all fields
        int batch = 0;
    } ahead;
    static constexpr int FirstBatch = 18; // a page of 17 and the step beyond it
    static constexpr int MaxBatch = 64;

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
        conn->BeginRead();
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
        row.assign(def.Fields.size(), std::nullopt);
        ahead = ReadAhead();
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

    bool SelectIndex(const std::string& name)
    {
        ahead.valid = false;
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
        return "SELECT " + selectList + From() + " WHERE " + cond + " ORDER BY " + OrderBy(descending) + " LIMIT "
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
            return Select("1", false);
        case Op::Last:
            return Select("1", true);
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
        auto [it, inserted] = statements.try_emplace(
            StatementKey(indexed ? indexSlot : -1, op, static_cast<int>(nullMask & 0xFF), static_cast<int>(nullMask >> 8)));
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

    // Steps `st`; on a row, makes it current and returns true. Compound step
    // statements lead with their depth column.
    bool Fetch(Statement& st, int firstCol = 0, bool keepOpen = false)
    {
        if (!st.Step())
            return false;
        rowid = st.Int64(firstCol);
        for (std::size_t i = 0; i < row.size(); ++i)
            st.ReadValue(static_cast<int>(i) + firstCol + 1, row[i]);
        if (!keepOpen)
            st.Reset();
        rowVersion = conn->changes;
        where = Where::OnRow;
        bof = eof = false;
        deleted = false;
        ahead.valid = false;
        return true;
    }

    bool AheadUsable(bool forward) const
    {
        return ahead.valid && ahead.forward == forward && ahead.snapshot == conn->snapshot
               && ahead.changes == conn->changes && where == Where::OnRow && !deleted;
    }

    // Keeps the rows after the current one that `st` still has.
    void KeepAhead(Statement& st, bool forward, int firstCol)
    {
        const std::size_t nf = row.size();
        std::size_t count = 0;
        while (st.Step()) {
            if (ahead.ids.size() <= count) {
                ahead.ids.resize(count + 1);
                ahead.values.resize((count + 1) * nf);
            }
            ahead.ids[count] = st.Int64(firstCol);
            for (std::size_t i = 0; i < nf; ++i)
                st.ReadValue(static_cast<int>(i) + firstCol + 1, ahead.values[count * nf + i]);
            ++count;
        }
        ahead.ids.resize(count);
        ahead.reachedEnd = static_cast<int>(count) + 1 < ahead.batch;
        ahead.next = 0;
        ahead.forward = forward;
        ahead.snapshot = conn->snapshot;
        ahead.changes = conn->changes;
        ahead.valid = true;
    }

    // Makes the next kept row current; false when none is kept.
    bool TakeAhead()
    {
        if (ahead.next >= ahead.ids.size())
            return false;
        const std::size_t nf = row.size();
        rowid = ahead.ids[ahead.next];
        for (std::size_t i = 0; i < nf; ++i)
            row[i].swap(ahead.values[ahead.next * nf + i]);
        ++ahead.next;
        rowVersion = conn->changes;
        return true;
    }

    const std::optional<std::string>& KeyValue(int i) const { return row[indexCols[i]]; }

    bool StepFrom(bool forward)
    {
        if (AheadUsable(forward)) {
            if (TakeAhead())
                return true;
            if (ahead.reachedEnd)
                return false;
        }
        const int batch = AheadUsable(forward) ? std::min(ahead.batch * 2, MaxBatch) : FirstBatch;
        const int n = static_cast<int>(indexCols.size());
        unsigned nullMask = 0;
        for (int i = 0; i < n; ++i)
            if (!KeyValue(i))
                nullMask |= 1u << i;
        Statement& st = Get(forward ? Op::Next : Op::Prev, nullMask);
        for (int i = 0; i < n; ++i)
            st.BindValue(i + 1, KeyValue(i));
        st.BindInt64(n + 1, rowid);
        st.BindInt64(n + 2, batch);
        if (!Fetch(st, 1, true)) // after the depth column
            return false;
        ahead.batch = batch;
        KeepAhead(st, forward, 1);
        st.Reset();
        return true;
    }

    void Move(Op op)
    {
        CheckOpen();
        CancelEdit();
        const bool forward = op == Op::Next || op == Op::First;
        bool found;
        if (op == Op::First || op == Op::Last)
            found = Fetch(Get(op));
        else if (where == Where::OnRow)
            found = StepFrom(forward);
        else if ((where == Where::BeforeFirst) == forward)
            found = Fetch(Get(forward ? Op::First : Op::Last));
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

    // The current row's values, read again when this connection changed data since.
    void RequireCurrentRow()
    {
        CheckOpen();
        if (where != Where::OnRow || deleted)
            throw StoreError("Kein aktueller Datensatz");
        if (rowVersion == conn->changes)
            return;
        Statement& st = Get(Op::ByRowid);
        st.BindInt64(1, rowid);
        const std::int64_t keep = rowid;
        if (!Fetch(st)) {
            rowid = keep;
            deleted = true;
            throw StoreError("Kein aktueller Datensatz");
        }
    }

    int FieldPosition(const std::string& name) const
    {
        const int pos = def.FieldIndex(name);
        if (pos < 0)
            throw StoreError("Feld nicht gefunden: " + name + " (Tabelle " + def.Name + ")");
        return pos;
    }

    void CheckPosition(int pos) const
    {
        if (pos < 0 || pos >= static_cast<int>(def.Fields.size()))
            throw StoreError("Feld nicht gefunden: Position " + std::to_string(pos) + " (Tabelle "
                             + def.Name + ")");
    }

    std::optional<std::string> Read(int pos)
    {
        CheckOpen();
        CheckPosition(pos);
        if (mode != EditMode::None)
            return buffer[pos];
        RequireCurrentRow();
        return row[pos];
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
    return d->rowid;
}

void Table::SetBookmark(Bookmark bookmark)
{
    d->CheckOpen();
    d->CancelEdit();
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
    d->buffer = d->row;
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
    d->conn->EndRead();
    Statement& st = d->Get(d->mode == EditMode::Adding ? Op::Insert : Op::UpdateRow);
    for (std::size_t i = 0; i < fields.size(); ++i)
        st.BindValue(static_cast<int>(i) + 1, d->buffer[i]);
    if (d->mode == EditMode::Editing)
        st.BindInt64(static_cast<int>(fields.size()) + 1, d->rowid);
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
    d->conn->EndRead();
    Statement& st = d->Get(Op::DeleteRow);
    st.BindInt64(1, d->rowid);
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
    d->conn->EndRead();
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
