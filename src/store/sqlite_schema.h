#pragma once

// Table definitions kept in an SQLite store: the tables, fields (names,
// types, sizes, order) and indexes live in three metadata tables of the file
// beside the SQLite tables and indexes they describe. Each change runs in a
// savepoint, so a refused definition leaves nothing behind.

#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace quintar::store {

class SchemaMetadata {
public:
    // `path` names the store in messages; both must outlive this object.
    SchemaMetadata(sqlite3* db, const std::string& path)
        : db_(db)
        , path_(path)
    {
    }

    // Makes the metadata tables in a new store.
    void Create();

    std::vector<TableDef> TableDefs() const;
    std::optional<TableDef> FindTableDef(const std::string& name) const;
    void AppendTableDef(const TableDef& def);
    void DeleteTableDef(const std::string& name);
    void AppendIndex(const std::string& tableName, const Index& index);
    void DeleteIndex(const std::string& tableName, const std::string& indexName);

private:
    struct TableRow {
        std::int64_t seq;
        std::string name;
    };
    std::optional<TableRow> FindTable(const std::string& name) const;
    TableRow RequireTable(const std::string& name) const;
    TableDef LoadTableDef(const TableRow& table) const;
    void AppendIndexTo(const TableRow& table, const TableDef& def, const Index& index);
    template <typename F> void InSavepoint(F&& work);

    sqlite3* db_;
    const std::string& path_;
};

} // namespace quintar::store
