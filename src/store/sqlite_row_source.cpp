/*
 * Runs a cursor's reads and writes on one SQLite table through statements that are prepared on
 * first use and kept in a map. Each call takes its statement from Get, binds the parameters, steps
 * it and copies each row into a RowRun through Append. It then resets the statement, so no read
 * stays open between calls. SetDefinition rebuilds the field lists and drops every kept statement
 * and the kept count, so the table is never queried with text built for an older definition. Count
 * reuses its last result until this connection's change count or SQLite's data_version moves.
 */
#include "store/sqlite_row_source.h"

#include "store/row_run.h"
#include "store/sqlite_connection.h"

#include <sqlite3.h>

namespace quintar::store {

SqliteRowSource::SqliteRowSource(SqliteConnection& conn, const TableDef& def)
    : conn_(conn)
{
    SetDefinition(def);
}

void SqliteRowSource::SetDefinition(const TableDef& def)
{
    def_ = def;
    fieldNames_.clear();
    allFields_.clear();
    for (std::size_t f = 0; f < def.Fields.size(); ++f) {
        fieldNames_.push_back(def.Fields[f].Name);
        allFields_.push_back(static_cast<int>(f));
    }
    // The prepared text names the fields, so a new definition needs every statement prepared anew;
    // -1 forces Count to count again.
    statements_.clear();
    cachedCount_ = -1;
}

void SqliteRowSource::Release()
{
    // Get prepares each dropped statement again the next time it is asked for.
    statements_.clear();
}

std::string SqliteRowSource::Text(const CursorShape* shape, Query query, unsigned nullKeys) const
{
    sql::TableShape s { def_.Name, fieldNames_, "", {}, {} };
    if (shape) {
        if (shape->indexSlot >= 0)
            s.physicalIndex = sql::PhysicalIndexName(def_.Name, def_.Indexes[shape->indexSlot].Name);
        s.indexFields = shape->indexFields;
        s.projection = shape->projection;
    }
    switch (query) {
    case Query::First:
        return sql::EndSql(s, true);
    case Query::Last:
        return sql::EndSql(s, false);
    case Query::Next:
        return sql::StepSql(s, true, nullKeys);
    case Query::Prev:
        return sql::StepSql(s, false, nullKeys);
    case Query::SeekEq:
        return sql::SeekSql(s, "=");
    case Query::SeekGt:
        return sql::SeekSql(s, ">");
    case Query::SeekGe:
        return sql::SeekSql(s, ">=");
    case Query::Row:
        return sql::RowSql(s, false);
    case Query::WholeRow:
        return sql::RowSql(s, true);
    case Query::Insert:
        return sql::InsertSql(def_.Name, fieldNames_);
    case Query::Update:
        return sql::UpdateSql(def_.Name, fieldNames_);
    case Query::Delete:
        return sql::DeleteSql(def_.Name);
    case Query::Count:
        return sql::CountSql(def_.Name);
    }
    return {};
}

// Statements without a shape are shared by every shape.
Statement& SqliteRowSource::Get(const CursorShape* shape, Query query, unsigned nullKeys)
{
    // This test relies on the enum order: First through SeekGe depend on the index and the null
    // keys, the rest do not. For example, Insert without a shape always maps to {Insert, -1, -1,
    // 0}, one statement for all shapes.
    const bool ordered = query <= Query::SeekGe;
    const Key key { query, ordered && shape ? shape->indexSlot : -1, shape ? shape->projectionId : -1,
        ordered ? nullKeys : 0u };
    auto [it, inserted] = statements_.try_emplace(key);
    if (inserted) {
        try {
            it->second = conn_.Prepare(Text(shape, query, nullKeys));
        } catch (...) {
            // Without this, the empty Statement left by try_emplace would be found on the next
            // call and used unprepared.
            statements_.erase(it);
            throw;
        }
    }
    // Reset here, so a statement left mid-step by an earlier call starts from its first row.
    it->second.Reset();
    return it->second;
}

void SqliteRowSource::Append(const Statement& st, int firstCol, const std::vector<int>& fields, RowRun& out) const
{
    out.AppendRow(st.Int64(firstCol));
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const char* p;
        std::size_t n;
        const auto field = static_cast<std::size_t>(fields[k]);
        // When Bytes returns false the column is NULL; field k of the row lands at the table's
        // field index fields[k], not at k.
        if (st.Bytes(firstCol + 1 + static_cast<int>(k), p, n))
            out.SetLast(field, p, n);
        else
            out.SetLastNull(field);
    }
}

// Every query is reset after its last row, so no read transaction outlives a call.
void SqliteRowSource::ReadEnd(const CursorShape& shape, bool first, int limit, RowRun& out)
{
    Statement& st = Get(&shape, first ? Query::First : Query::Last);
    st.BindInt64(1, limit);
    while (st.Step())
        Append(st, 0, shape.projection, out);
    st.Reset();
}

void SqliteRowSource::ReadStep(
    const CursorShape& shape, bool forward, const Values& keys, std::int64_t id, int limit, RowRun& out)
{
    const int n = static_cast<int>(keys.size());
    unsigned nullKeys = 0;
    // Bit i marks key i as null; keys {"A", null} give 0b10 = 2. Each mask gets its own statement,
    // because StepSql builds different SQL for it.
    for (int i = 0; i < n; ++i)
        if (!keys[static_cast<std::size_t>(i)])
            nullKeys |= 1u << i;
    Statement& st = Get(&shape, forward ? Query::Next : Query::Prev, nullKeys);
    for (int i = 0; i < n; ++i)
        st.BindBorrowed(i + 1, keys[static_cast<std::size_t>(i)]);
    // Parameters run keys first, then the row id, then the limit; with two keys the id is ?3 and
    // the limit ?4.
    st.BindInt64(n + 1, id);
    st.BindInt64(n + 2, limit);
    while (st.Step())
        Append(st, 1, shape.projection, out); // after the depth column
    st.Reset();
}

bool SqliteRowSource::Seek(const CursorShape& shape, SeekOp op, const std::string& key, RowRun& out)
{
    Statement& st = Get(&shape,
        op == SeekOp::Equal         ? Query::SeekEq
            : op == SeekOp::Greater ? Query::SeekGt
                                    : Query::SeekGe);
    st.BindValue(1, key);
    const bool found = st.Step();
    if (found)
        Append(st, 0, shape.projection, out);
    st.Reset();
    return found;
}

bool SqliteRowSource::ReadRow(const CursorShape& shape, std::int64_t id, bool allFields, RowRun& out)
{
    // A whole-row read passes no shape, so one statement serves every shape, and allFields_ maps
    // its columns to every field in order.
    Statement& st = allFields ? Get(nullptr, Query::WholeRow) : Get(&shape, Query::Row);
    st.BindInt64(1, id);
    const bool found = st.Step();
    if (found)
        Append(st, 0, allFields ? allFields_ : shape.projection, out);
    st.Reset();
    return found;
}

std::int64_t SqliteRowSource::Insert(const Values& values)
{
    // The values outlive the step and the reset: bound without a copy.
    Statement& st = Get(nullptr, Query::Insert);
    for (std::size_t i = 0; i < values.size(); ++i)
        st.BindBorrowed(static_cast<int>(i) + 1, values[i]);
    st.Step();
    st.Reset();
    // The id SQLite gave the new row on this connection, returned as the row's identity.
    return sqlite3_last_insert_rowid(conn_.Handle());
}

bool SqliteRowSource::UpdateRow(std::int64_t id, const Values& values)
{
    Statement& st = Get(nullptr, Query::Update);
    for (std::size_t i = 0; i < values.size(); ++i)
        st.BindBorrowed(static_cast<int>(i) + 1, values[i]);
    st.BindInt64(static_cast<int>(values.size()) + 1, id);
    st.Step();
    st.Reset();
    // False when no row had that id, since nothing was changed.
    return sqlite3_changes(conn_.Handle()) > 0;
}

void SqliteRowSource::DeleteRow(std::int64_t id)
{
    Statement& st = Get(nullptr, Query::Delete);
    st.BindInt64(1, id);
    st.Step();
    st.Reset();
}

std::int64_t SqliteRowSource::Count()
{
    // Counting is linear in the table; the windows ask often, so the count is
    // kept until this connection or another one changes the file.
    const std::int64_t version = conn_.DataVersion();
    // Changes() catches writes through this connection and data_version catches writes through
    // other ones; the kept count is used only when neither has moved.
    if (cachedCount_ >= 0 && countChanges_ == conn_.Changes() && countDataVersion_ == version)
        return cachedCount_;
    Statement& st = Get(nullptr, Query::Count);
    st.Step();
    cachedCount_ = st.Int64(0);
    st.Reset();
    countChanges_ = conn_.Changes();
    countDataVersion_ = version;
    return cachedCount_;
}

} // namespace quintar::store
