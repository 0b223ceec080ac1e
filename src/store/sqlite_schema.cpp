/*
 * Keeps table definitions in three metadata tables beside the SQLite tables and indexes they
 * describe, with fields and indexes keyed by their table's seq. Lookups scan quintar_tables
 * comparing Fold of the names, then LoadTableDef reads the fields and indexes in position order.
 * Each change checks its input, then runs its DDL and metadata writes inside InSavepoint, so a
 * failure at any step undoes the SQLite objects and the metadata rows together. Every method other
 * than Create reads or writes these tables, so Create must have run on the store first.
 */
#include "store/sqlite_schema.h"

#include "store/cursor_sql.h"
#include "store/definitions.h"
#include "store/sqlite_statement.h"
#include "text/win1252.h"

#include <sqlite3.h>

#include <algorithm>

namespace quintar::store {

using sql::Quote;

namespace {

// Exec runs all three statements of this text in turn. seq is an INTEGER PRIMARY KEY, so SQLite
// assigns it as the rowid on insert, and position keeps the order of a table's fields and indexes.
constexpr const char* MetadataSchema = R"(
CREATE TABLE quintar_tables(seq INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE quintar_fields(table_seq INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
                            type INTEGER NOT NULL, size INTEGER NOT NULL, PRIMARY KEY(table_seq, position));
CREATE TABLE quintar_indexes(table_seq INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
                             fields TEXT NOT NULL, PRIMARY KEY(table_seq, position));
)";

} // namespace

void SchemaMetadata::Create()
{
    Exec(db_, path_, MetadataSchema);
}

std::optional<SchemaMetadata::TableRow> SchemaMetadata::FindTable(const std::string& name) const
{
    // Both names go through Fold, and the stored spelling is what is returned; rows are read in
    // seq order until one matches, so the first of two names that fold alike wins.
    const std::string wanted = Fold(name);
    Statement st = Statement::Prepare(db_, path_, "SELECT seq, name FROM quintar_tables ORDER BY seq");
    while (st.Step()) {
        std::string n = st.TextColumn(1);
        if (Fold(n) == wanted)
            return TableRow { st.Int64(0), n };
    }
    return std::nullopt;
}

SchemaMetadata::TableRow SchemaMetadata::RequireTable(const std::string& name) const
{
    std::optional<TableRow> table = FindTable(name);
    if (!table)
        throw StoreError("Tabelle nicht gefunden: " + name + " (" + PathText(path_) + ")", StoreErrorKind::NotFound);
    return *table;
}

TableDef SchemaMetadata::LoadTableDef(const TableRow& table) const
{
    TableDef def;
    def.Name = table.name;
    // Fields come back in position order, which is also the column order of the SQLite table.
    Statement fields = Statement::Prepare(
        db_, path_, "SELECT name, type, size FROM quintar_fields WHERE table_seq=? ORDER BY position");
    fields.BindInt64(1, table.seq);
    while (fields.Step())
        def.Fields.push_back(
            Field { fields.TextColumn(0), static_cast<int>(fields.Int64(1)), static_cast<int>(fields.Int64(2)) });
    Statement indexes = Statement::Prepare(
        db_, path_, "SELECT name, fields FROM quintar_indexes WHERE table_seq=? ORDER BY position");
    indexes.BindInt64(1, table.seq);
    while (indexes.Step())
        def.Indexes.push_back(Index { indexes.TextColumn(0), indexes.TextColumn(1) });
    return def;
}

std::vector<TableDef> SchemaMetadata::TableDefs() const
{
    // The listing statement is finalized at the end of this block, before LoadTableDef prepares
    // its own two statements for each row.
    std::vector<TableRow> rows;
    {
        Statement st = Statement::Prepare(db_, path_, "SELECT seq, name FROM quintar_tables ORDER BY seq");
        while (st.Step())
            rows.push_back(TableRow { st.Int64(0), st.TextColumn(1) });
    }
    std::vector<TableDef> defs;
    defs.reserve(rows.size());
    for (const TableRow& r : rows)
        defs.push_back(LoadTableDef(r));
    return defs;
}

std::optional<TableDef> SchemaMetadata::FindTableDef(const std::string& name) const
{
    std::optional<TableRow> row = FindTable(name);
    if (!row)
        return std::nullopt;
    return LoadTableDef(*row);
}

// Success releases the savepoint, so the work joins any open transaction; failure rolls back to it
// and releases it, then rethrows the original exception. An error during that cleanup is swallowed
// so it cannot replace the first one.
template <typename F> void SchemaMetadata::InSavepoint(F&& work)
{
    Exec(db_, path_, "SAVEPOINT quintar_ddl");
    try {
        work();
        Exec(db_, path_, "RELEASE quintar_ddl");
    } catch (...) {
        try {
            Exec(db_, path_, "ROLLBACK TO quintar_ddl");
            Exec(db_, path_, "RELEASE quintar_ddl");
        } catch (...) {
        }
        throw;
    }
}

void SchemaMetadata::AppendTableDef(const TableDef& def)
{
    CheckNewTable(def);
    // This check runs before the savepoint; any table whose name folds like def.Name counts as
    // existing.
    if (FindTable(def.Name))
        throw StoreError("Tabelle existiert bereits: " + def.Name);
    // Columns carry only their quoted names; types and sizes live only in quintar_fields.
    std::string columns;
    for (std::size_t i = 0; i < def.Fields.size(); ++i)
        columns += (i ? "," : "") + Quote(def.Fields[i].Name); // no declared type: values stay the bytes written
    InSavepoint([&] {
        Exec(db_, path_, "CREATE TABLE " + Quote(def.Name) + "(" + columns + ")");
        Statement t = Statement::Prepare(db_, path_, "INSERT INTO quintar_tables(name) VALUES(?)");
        t.BindText(1, def.Name);
        t.Step();
        // seq aliases the rowid, so the last insert rowid on this connection is the seq just given
        // to the new table.
        const TableRow table { sqlite3_last_insert_rowid(db_), def.Name };
        Statement f = Statement::Prepare(
            db_, path_, "INSERT INTO quintar_fields(table_seq, position, name, type, size) VALUES(?,?,?,?,?)");
        for (std::size_t i = 0; i < def.Fields.size(); ++i) {
            f.Reset();
            f.BindInt64(1, table.seq);
            f.BindInt64(2, static_cast<std::int64_t>(i));
            f.BindText(3, def.Fields[i].Name);
            f.BindInt64(4, def.Fields[i].Type);
            f.BindInt64(5, def.Fields[i].Type == TypeText ? def.Fields[i].Size : 0);
            f.Step();
        }
        TableDef created = def;
        // Indexes go one at a time onto a copy holding only those already created, so
        // CheckNewIndex sees each earlier index of `def` but not the later ones.
        created.Indexes.clear();
        for (const Index& index : def.Indexes) {
            AppendIndexTo(table, created, index);
            created.Indexes.push_back(index);
        }
    });
}

void SchemaMetadata::AppendIndexTo(const TableRow& table, const TableDef& def, const Index& index)
{
    CheckNewIndex(def, index);
    // canonical is what quintar_indexes stores: the names of the fields at the positions
    // IndexFields returns, spelled as in the table definition and joined by ";".
    std::string columns, canonical;
    for (int pos : IndexFields(def, index)) {
        columns += (columns.empty() ? "" : ",") + Quote(def.Fields[pos].Name);
        canonical += (canonical.empty() ? "" : ";") + def.Fields[pos].Name;
    }
    Exec(db_, path_,
        "CREATE INDEX " + Quote(sql::PhysicalIndexName(table.name, index.Name)) + " ON " + Quote(table.name) + "("
            + columns + ")");
    // The position follows the highest stored for this table: with 0 and 1 stored it is 2; with
    // none, max is NULL, so ifnull gives 0. ?1 appears twice, so one bind fills both.
    Statement st = Statement::Prepare(db_, path_,
        "INSERT INTO quintar_indexes(table_seq, position, name, fields) "
        "VALUES(?1, (SELECT ifnull(max(position)+1, 0) FROM quintar_indexes WHERE table_seq=?1), ?2, ?3)");
    st.BindInt64(1, table.seq);
    st.BindText(2, index.Name);
    st.BindText(3, canonical);
    st.Step();
}

void SchemaMetadata::AppendIndex(const std::string& tableName, const Index& index)
{
    const TableRow table = RequireTable(tableName);
    const TableDef def = LoadTableDef(table);
    InSavepoint([&] { AppendIndexTo(table, def, index); });
}

void SchemaMetadata::DeleteIndex(const std::string& tableName, const std::string& indexName)
{
    const TableRow table = RequireTable(tableName);
    const TableDef def = LoadTableDef(table);
    // The index is found by Fold, but the stored name it->Name, not indexName, names the physical
    // index and must match exactly in the DELETE.
    auto it = std::find_if(
        def.Indexes.begin(), def.Indexes.end(), [&](const Index& i) { return Fold(i.Name) == Fold(indexName); });
    if (it == def.Indexes.end())
        throw StoreError(
            "Index nicht gefunden: " + indexName + " (Tabelle " + table.name + ")", StoreErrorKind::NotFound);
    InSavepoint([&] {
        Exec(db_, path_, "DROP INDEX " + Quote(sql::PhysicalIndexName(table.name, it->Name)));
        Statement st = Statement::Prepare(db_, path_, "DELETE FROM quintar_indexes WHERE table_seq=? AND name=?");
        st.BindInt64(1, table.seq);
        st.BindText(2, it->Name);
        st.Step();
    });
}

void SchemaMetadata::DeleteTableDef(const std::string& name)
{
    const TableRow table = RequireTable(name);
    InSavepoint([&] {
        Exec(db_, path_, "DROP TABLE " + Quote(table.name)); // its indexes go with it
        // Index and field rows go before the table row, all in the same savepoint as the DROP
        // TABLE, so a failed delete restores the dropped table too.
        for (const char* text : { "DELETE FROM quintar_indexes WHERE table_seq=?",
                 "DELETE FROM quintar_fields WHERE table_seq=?", "DELETE FROM quintar_tables WHERE seq=?" }) {
            Statement st = Statement::Prepare(db_, path_, text);
            st.BindInt64(1, table.seq);
            st.Step();
        }
    });
}

} // namespace quintar::store
