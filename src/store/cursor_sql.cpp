#include "store/cursor_sql.h"

namespace quintar::store::sql {

namespace {

std::string Param(int i)
{
    return "?" + std::to_string(i + 1);
}

std::string Column(const TableShape& s, int field)
{
    return Quote(s.fields[static_cast<std::size_t>(field)]);
}

std::string ProjectionList(const TableShape& s)
{
    std::string list = "rowid";
    for (int f : s.projection)
        list += "," + Column(s, f);
    return list;
}

std::string From(const TableShape& s)
{
    std::string from = " FROM " + Quote(s.table);
    if (!s.physicalIndex.empty())
        from += " INDEXED BY " + Quote(s.physicalIndex);
    return from;
}

std::string OrderBy(const TableShape& s, bool descending)
{
    std::string order;
    for (int f : s.indexFields)
        order += Column(s, f) + (descending ? " DESC," : ",");
    return order + (descending ? "rowid DESC" : "rowid");
}

std::string Select(const TableShape& s, const std::string& where, bool descending, const std::string& limit)
{
    return "SELECT " + ProjectionList(s) + From(s) + " WHERE " + where + " ORDER BY " + OrderBy(s, descending)
        + " LIMIT " + limit;
}

} // namespace

std::string Quote(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string PhysicalIndexName(const std::string& table, const std::string& index)
{
    return table + ":" + index;
}

std::string EndSql(const TableShape& shape, bool first)
{
    return Select(shape, "1", !first, "?");
}

// One search per depth of equal leading keys, each a range on the index, so
// nothing grows with the number of duplicates. SQL row values are not used:
// they compare nulls as unknown (and SQLite searches them by their first
// field only). The searches run in one statement, nearest depth first.
std::string StepSql(const TableShape& shape, bool forward, unsigned nullKeys)
{
    const int n = static_cast<int>(shape.indexFields.size());
    std::vector<std::string> searches;
    for (int level = n; level >= 0; --level) {
        std::string prefix;
        for (int i = 0; i < level; ++i)
            prefix += Column(shape, shape.indexFields[i]) + " IS " + Param(i) + " AND ";
        const bool keyNull = level < n && (nullKeys >> level & 1u);
        if (level == n) {
            searches.push_back(prefix + "rowid " + (forward ? ">" : "<") + " " + Param(n));
        } else {
            const std::string col = Column(shape, shape.indexFields[level]);
            if (forward) {
                searches.push_back(prefix + col + (keyNull ? " IS NOT NULL" : " > " + Param(level)));
            } else if (!keyNull) { // before a value: smaller values, then nulls
                searches.push_back(prefix + col + " < " + Param(level));
                searches.push_back(prefix + col + " IS NULL");
            }
        }
    }
    const std::string limit = Param(n + 1);
    auto search = [&](std::size_t i) {
        return "SELECT " + std::to_string(i) + " AS depth," + Select(shape, searches[i], !forward, limit).substr(7);
    };
    if (searches.size() == 1)
        return search(0);
    std::string text;
    for (std::size_t i = 0; i < searches.size(); ++i)
        text += (i ? " UNION ALL " : "") + std::string("SELECT * FROM (") + search(i) + ")";
    // SQLite runs the parts of UNION ALL in order and stops at the limit, so
    // the nearest depth that has a row answers (an ORDER BY would sort
    // through a temporary table on every step).
    return text + " LIMIT " + limit;
}

std::string SeekSql(const TableShape& shape, const std::string& comparison)
{
    return Select(shape, Column(shape, shape.indexFields.at(0)) + " " + comparison + " ?", false, "1");
}

std::string RowSql(const TableShape& shape, bool allFields)
{
    std::string list = "rowid";
    if (allFields) {
        for (const std::string& f : shape.fields)
            list += "," + Quote(f);
    } else {
        list = ProjectionList(shape);
    }
    return "SELECT " + list + " FROM " + Quote(shape.table) + " WHERE rowid = ?";
}

std::string InsertSql(const std::string& table, const std::vector<std::string>& fields)
{
    std::string cols, params;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        cols += (i ? "," : "") + Quote(fields[i]);
        params += i ? ",?" : "?";
    }
    return "INSERT INTO " + Quote(table) + "(" + cols + ") VALUES(" + params + ")";
}

std::string UpdateSql(const std::string& table, const std::vector<std::string>& fields)
{
    std::string sets;
    for (std::size_t i = 0; i < fields.size(); ++i)
        sets += (i ? "," : "") + Quote(fields[i]) + "=?";
    return "UPDATE " + Quote(table) + " SET " + sets + " WHERE rowid=?";
}

std::string DeleteSql(const std::string& table)
{
    return "DELETE FROM " + Quote(table) + " WHERE rowid=?";
}

std::string CountSql(const std::string& table)
{
    return "SELECT count(*) FROM " + Quote(table);
}

} // namespace quintar::store::sql
