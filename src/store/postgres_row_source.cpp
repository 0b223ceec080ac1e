/*
 * Turns each kind of cursor request on one table into SQL text and caches it per query, index
 * slot, projection and null pattern of the step keys. The text runs as a statement prepared on the
 * connection. Append copies each result row (id, then the projected fields) into a RowRun. Steps
 * page by keyset, fetching the rows after (keys, id) in index order. Count reads the trigger-kept
 * count row and keeps it while the connection's DataStamp stays the same.
 */
#include "store/postgres_row_source.h"

#include "store/definitions.h"
#include "store/postgres_connection.h"
#include "store/row_run.h"

namespace quintar::store {

namespace {

std::string Column(int field)
{
    return "c" + std::to_string(field);
}

std::string Param(int i)
{
    return "$" + std::to_string(i + 1);
}

std::string ProjectionList(const std::vector<int>& fields)
{
    std::string list = "id";
    for (int f : fields)
        list += "," + Column(f);
    return list;
}

// Matches the index (fields NULLS FIRST..., id); descending reverses it whole. Keys {2,0}
// descending give "c2 DESC NULLS LAST,c0 DESC NULLS LAST,id DESC".
std::string OrderBy(const std::vector<int>& indexFields, bool descending)
{
    std::string order;
    for (int f : indexFields)
        order += Column(f) + (descending ? " DESC NULLS LAST," : " NULLS FIRST,");
    return order + (descending ? "id DESC" : "id");
}

} // namespace

PostgresRowSource::PostgresRowSource(PostgresConnection& conn, const TableDef& def)
    : conn_(conn)
{
    SetDefinition(def);
}

void PostgresRowSource::SetDefinition(const TableDef& def)
{
    def_ = def;
    table_ = conn_.PhysicalTable(def.Name);
    allFields_.clear();
    for (std::size_t f = 0; f < def.Fields.size(); ++f)
        allFields_.push_back(static_cast<int>(f));
    // The texts name the table and its fields, so they are made again, each under a new statement
    // name. The cached count is read again as well.
    statements_.clear();
    cachedCount_ = -1;
}

void PostgresRowSource::Release()
{
    // The next Get makes each statement again under a new name.
    statements_.clear();
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
std::string PostgresRowSource::Text(const CursorShape* shape, Query query, unsigned nullKeys, std::string& types) const
{
    const std::vector<int> none;
    const std::vector<int>& keys = shape ? shape->indexFields : none;
    const std::vector<int>& projection = shape ? shape->projection : none;
    auto select = [&](const std::string& where, bool descending, const std::string& limit) {
        return "SELECT " + ProjectionList(projection) + " FROM " + table_ + (where.empty() ? "" : " WHERE " + where)
            + " ORDER BY " + OrderBy(keys, descending) + " LIMIT " + limit;
    };
    const int n = static_cast<int>(keys.size());
    switch (query) {
    case Query::First:
    case Query::Last:
        types = "i";
        return select("", query == Query::Last, "$1");
    case Query::Next:
    case Query::Prev: {
        // One search per depth of equal leading keys, nearest first, each a
        // range of the index; Append runs them in order and the limit stops
        // it at the first that has rows enough. Row values are not used: they
        // compare nulls as unknown.
        const bool forward = query == Query::Next;
        // Parameters $1..$n are the keys, $n+1 the id and $n+2 the limit.
        types = std::string(static_cast<std::size_t>(n), 'b') + "ii";
        std::vector<std::string> searches;
        // With keys a,b going forward and neither null, the searches run "a = $1 AND b = $2 AND id
        // > $3", then "a = $1 AND b > $2", then "a > $1", in that order.
        for (int level = n; level >= 0; --level) {
            std::string prefix;
            for (int i = 0; i < level; ++i)
                prefix += Column(keys[static_cast<std::size_t>(i)])
                    + ((nullKeys >> i & 1u) ? " IS NULL AND " : " = " + Param(i) + " AND ");
            if (level == n) {
                searches.push_back(prefix + "id " + (forward ? ">" : "<") + " " + Param(n));
                continue;
            }
            // Nulls sort first. Forward from a null key, every non-null value follows. Backward
            // from a null key nothing comes before it at that depth, so no search is added.
            const bool keyNull = nullKeys >> level & 1u;
            const std::string col = Column(keys[static_cast<std::size_t>(level)]);
            if (forward) {
                searches.push_back(prefix + col + (keyNull ? " IS NOT NULL" : " > " + Param(level)));
            } else if (!keyNull) { // before a value: smaller values, then nulls
                searches.push_back(prefix + col + " < " + Param(level));
                searches.push_back(prefix + col + " IS NULL");
            }
        }
        const std::string limit = Param(n + 1);
        // With no index fields the single search is id alone, and no union is needed.
        if (searches.size() == 1)
            return select(searches[0], !forward, limit);
        std::string text;
        for (std::size_t i = 0; i < searches.size(); ++i)
            text += (i ? " UNION ALL (" : "(") + select(searches[i], !forward, limit) + ")";
        // Each part has its own limit, and the outer one caps the total. The text relies on UNION
        // ALL giving its parts in the written order, which the session keeps by turning off
        // parallel workers.
        return "SELECT * FROM (" + text + ") AS steps LIMIT " + limit;
    }
    case Query::SeekEq:
    case Query::SeekGt:
    case Query::SeekGe: {
        types = "b";
        const char* op = query == Query::SeekEq ? " = " : query == Query::SeekGt ? " > " : " >= ";
        // Only the first index field is compared; the index order with LIMIT 1 gives the first
        // matching row. keys.at throws std::out_of_range when the shape has no index fields.
        return select(Column(keys.at(0)) + op + "$1", false, "1");
    }
    case Query::SeekFirstOf:
        // The first row of each key is one search of the index; the keys'
        // order picks among them.
        types = "a";
        // ORDINALITY numbers the keys from 1, and each key finds its own first row. ORDER BY k.n
        // then picks the earliest key that has one: for keys [x,y] with only y present, y's row.
        return "SELECT r.* FROM unnest($1::bytea[]) WITH ORDINALITY AS k(key, n) CROSS JOIN LATERAL ("
            + select(Column(keys.at(0)) + " = k.key", false, "1") + ") AS r ORDER BY k.n LIMIT 1";
    case Query::Row:
        types = "i";
        return "SELECT " + ProjectionList(projection) + " FROM " + table_ + " WHERE id = $1";
    case Query::WholeRow:
        types = "i";
        return "SELECT " + ProjectionList(allFields_) + " FROM " + table_ + " WHERE id = $1";
    case Query::Insert: {
        std::string cols, params;
        for (std::size_t i = 0; i < def_.Fields.size(); ++i) {
            cols += (i ? "," : "") + Column(static_cast<int>(i));
            params += (i ? "," : "") + Param(static_cast<int>(i));
        }
        types = std::string(def_.Fields.size(), 'b');
        return "INSERT INTO " + table_ + "(" + cols + ") VALUES(" + params + ") RETURNING id";
    }
    case Query::Update: {
        std::string sets;
        for (std::size_t i = 0; i < def_.Fields.size(); ++i)
            sets += (i ? "," : "") + Column(static_cast<int>(i)) + "=" + Param(static_cast<int>(i));
        types = std::string(def_.Fields.size(), 'b') + "i";
        return "UPDATE " + table_ + " SET " + sets + " WHERE id = " + Param(static_cast<int>(def_.Fields.size()));
    }
    case Query::Delete:
        types = "i";
        return "DELETE FROM " + table_ + " WHERE id = $1";
    case Query::Count:
        types = "b";
        return "SELECT row_count FROM " + conn_.Schema() + ".quintar_tables WHERE fold = $1";
    }
    return {};
}

const PostgresRowSource::Prepared& PostgresRowSource::Get(const CursorShape* shape, Query query, unsigned nullKeys)
{
    // Relies on the enum order: First through SeekFirstOf depend on the index and the null keys.
    // Row, Insert and the others share one statement across slots, and WholeRow also ignores the
    // projection.
    const bool ordered = query <= Query::SeekFirstOf;
    const Key key { query, ordered && shape ? shape->indexSlot : -1,
        shape && query != Query::WholeRow ? shape->projectionId : -1, ordered ? nullKeys : 0u };
    // The text is made once per key. The new name is prepared on the connection at its first
    // RunPrepared.
    auto [it, inserted] = statements_.try_emplace(key);
    if (inserted) {
        it->second.name = conn_.NewStatementName();
        it->second.sql = Text(shape, query, nullKeys, it->second.types);
    }
    return it->second;
}

void PostgresRowSource::Append(const PgResult& r, const std::vector<int>& fields, RowRun& out) const
{
    // Column 0 is the id, and column k+1 holds fields[k], in ProjectionList's order.
    for (int row = 0; row < r.Rows(); ++row) {
        out.AppendRow(r.Int64(row, 0));
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const auto field = static_cast<std::size_t>(fields[k]);
            const int col = static_cast<int>(k) + 1;
            if (r.IsNull(row, col))
                out.SetLastNull(field);
            else
                out.SetLast(field, r.Data(row, col), r.Length(row, col));
        }
    }
}

void PostgresRowSource::ReadEnd(const CursorShape& shape, bool first, int limit, RowRun& out)
{
    const Prepared& p = Get(&shape, first ? Query::First : Query::Last);
    Append(conn_.RunPrepared(p.name, p.sql, { std::to_string(limit) }, p.types), shape.projection, out);
}

void PostgresRowSource::ReadStep(
    const CursorShape& shape, bool forward, const Values& keys, std::int64_t id, int limit, RowRun& out)
{
    // Bit i is set when key i is null, for example keys {null, "x"} give 1. Each pattern has its
    // own statement text.
    unsigned nullKeys = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!keys[i])
            nullKeys |= 1u << i;
    const Prepared& p = Get(&shape, forward ? Query::Next : Query::Prev, nullKeys);
    // Null keys go as null parameters, which the text of their pattern does not use.
    PgParams params(keys.begin(), keys.end());
    params.push_back(std::to_string(id));
    params.push_back(std::to_string(limit));
    Append(conn_.RunPrepared(p.name, p.sql, params, p.types), shape.projection, out);
}

bool PostgresRowSource::Seek(const CursorShape& shape, SeekOp op, const std::string& key, RowRun& out)
{
    const Prepared& p = Get(&shape,
        op == SeekOp::Equal         ? Query::SeekEq
            : op == SeekOp::Greater ? Query::SeekGt
                                    : Query::SeekGe);
    const PgResult r = conn_.RunPrepared(p.name, p.sql, { key }, p.types);
    Append(r, shape.projection, out);
    return r.Rows() > 0;
}

bool PostgresRowSource::SeekFirstOf(const CursorShape& shape, const std::vector<std::string>& keys, RowRun& out)
{
    // With no keys nothing is sent and out is left as it was.
    if (keys.empty())
        return false;
    // An array of bytea in text form: {"\\x0141",...}.
    static const char* digits = "0123456789abcdef";
    std::string array = "{";
    for (const std::string& key : keys) {
        // Each key goes as "\\x" and its hex digits; the array's text form turns the doubled
        // backslash into one. Bytes 01 41 become \x0141, bytea's hex input.
        array += array.size() > 1 ? ",\"\\\\x" : "\"\\\\x";
        for (unsigned char c : key)
            array += { digits[c >> 4], digits[c & 15] };
        array += '"';
    }
    array += '}';
    const Prepared& p = Get(&shape, Query::SeekFirstOf);
    const PgResult r = conn_.RunPrepared(p.name, p.sql, { array }, p.types);
    Append(r, shape.projection, out);
    return r.Rows() > 0;
}

bool PostgresRowSource::ReadRow(const CursorShape& shape, std::int64_t id, bool allFields, RowRun& out)
{
    // A whole row fills every field of the definition, so the values are placed by allFields_.
    const Prepared& p = allFields ? Get(&shape, Query::WholeRow) : Get(&shape, Query::Row);
    const PgResult r = conn_.RunPrepared(p.name, p.sql, { std::to_string(id) }, p.types);
    Append(r, allFields ? allFields_ : shape.projection, out);
    return r.Rows() > 0;
}

std::int64_t PostgresRowSource::Insert(const Values& values)
{
    // While the transaction batches, the row is only queued and its identity returned at once. The
    // INSERT goes before the connection's next statement.
    if (conn_.BatchingInserts())
        return conn_.QueueInsert(table_, values);
    const Prepared& p = Get(nullptr, Query::Insert);
    return conn_.RunPrepared(p.name, p.sql, PgParams(values.begin(), values.end()), p.types).Int64(0, 0);
}

bool PostgresRowSource::UpdateRow(std::int64_t id, const Values& values)
{
    const Prepared& p = Get(nullptr, Query::Update);
    PgParams params(values.begin(), values.end());
    params.push_back(std::to_string(id));
    // No affected row means no row has that id.
    return conn_.RunPrepared(p.name, p.sql, params, p.types).Affected() > 0;
}

void PostgresRowSource::DeleteRow(std::int64_t id)
{
    const Prepared& p = Get(nullptr, Query::Delete);
    // A missing id is not reported.
    conn_.RunPrepared(p.name, p.sql, { std::to_string(id) }, p.types);
}

// The count row, kept by the table's triggers: exact without counting. The
// windows ask before every step, so it is kept until the store's tables may
// have changed (DataStamp), which costs no round trip.
std::int64_t PostgresRowSource::Count()
{
    const std::optional<std::uint64_t> stamp = conn_.DataStamp();
    // Without a stamp (inside a transaction, or on a broken connection) nothing is kept. With
    // stamp 7 and a kept count, no round trip is made. Once a change moves the stamp to 8, the
    // count is read again.
    if (cachedCount_ >= 0 && stamp && *stamp == countStamp_)
        return cachedCount_;
    const Prepared& p = Get(nullptr, Query::Count);
    const PgResult r = conn_.RunPrepared(p.name, p.sql, { Fold(def_.Name) }, p.types);
    if (r.Rows() == 0)
        throw StoreError("Tabelle nicht gefunden: " + def_.Name + " (" + conn_.Path() + ")", StoreErrorKind::NotFound);
    // -1 keeps the next call from trusting a count read without a stamp.
    cachedCount_ = stamp ? r.Int64(0, 0) : -1;
    countStamp_ = stamp.value_or(0);
    return r.Int64(0, 0);
}

} // namespace quintar::store
