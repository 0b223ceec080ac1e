#pragma once

// The SQL text of a cursor's queries on an SQLite table, as pure functions of
// the table's shape. No value ever enters the text: every key, row identity
// and limit is a bound parameter.

#include <string>
#include <vector>

namespace quintar::store::sql {

// What the queries of one cursor see: the table, its field names in order,
// the current index (its name in the file, "" for row-identity order, and
// the positions of its fields) and the fields read with each row.
struct TableShape {
    std::string table;
    std::vector<std::string> fields;
    std::string physicalIndex;
    std::vector<int> indexFields;
    std::vector<int> projection;
};

// An SQL identifier in double quotes.
std::string Quote(const std::string& name);
// SQLite index names are global to the file, ours are per table.
std::string PhysicalIndexName(const std::string& table, const std::string& index);

// "rowid" and the projected fields from the first (or last) rows in index
// order, at most ?1.
std::string EndSql(const TableShape& shape, bool first);

// The rows after (or before) the position (key values ?1..?n, row ?n+1) in
// index order, at most ?n+2, each with its depth first. `nullKeys` has bit i
// set when key i is null.
std::string StepSql(const TableShape& shape, bool forward, unsigned nullKeys);

// The first row whose leading index field is = (or >, >=) ?1.
std::string SeekSql(const TableShape& shape, const std::string& comparison);

// The row ?1 with the projected fields, or with every field.
std::string RowSql(const TableShape& shape, bool allFields);

std::string InsertSql(const std::string& table, const std::vector<std::string>& fields);
// Every field set from ?1..?n, the row ?n+1.
std::string UpdateSql(const std::string& table, const std::vector<std::string>& fields);
std::string DeleteSql(const std::string& table);
std::string CountSql(const std::string& table);

} // namespace quintar::store::sql
