#pragma once

// A cursor's queries on one table of a PostgreSQL store, prepared once per
// shape on the connection. Keys and values are bytea, so order is byte order;
// indexes are on (fields NULLS FIRST..., id), so every step is a search.

#include "store/backend.h"

#include <map>
#include <string>
#include <vector>

namespace quintar::store {

class PostgresConnection;
class PgResult;

class PostgresRowSource final : public RowSource {
public:
    PostgresRowSource(PostgresConnection& conn, const TableDef& def);

    void SetDefinition(const TableDef& def) override;
    void ReadEnd(const CursorShape& shape, bool first, int limit, RowRun& out) override;
    void ReadStep(
        const CursorShape& shape, bool forward, const Values& keys, std::int64_t id, int limit, RowRun& out) override;
    bool Seek(const CursorShape& shape, SeekOp op, const std::string& key, RowRun& out) override;
    bool SeekFirstOf(const CursorShape& shape, const std::vector<std::string>& keys, RowRun& out) override;
    bool ReadRow(const CursorShape& shape, std::int64_t id, bool allFields, RowRun& out) override;
    std::int64_t Insert(const Values& values) override;
    bool UpdateRow(std::int64_t id, const Values& values) override;
    void DeleteRow(std::int64_t id) override;
    std::int64_t Count() override;
    void Release() override;

private:
    enum class Query {
        First,
        Last,
        Next,
        Prev,
        SeekEq,
        SeekGt,
        SeekGe,
        SeekFirstOf,
        Row,
        WholeRow,
        Insert,
        Update,
        Delete,
        Count
    };
    struct Key {
        Query query;
        int indexSlot;
        int projectionId;
        unsigned nullKeys;
        auto operator<=>(const Key&) const = default;
    };
    struct Prepared {
        std::string name, sql, types;
    };

    const Prepared& Get(const CursorShape* shape, Query query, unsigned nullKeys = 0);
    std::string Text(const CursorShape* shape, Query query, unsigned nullKeys, std::string& types) const;
    void Append(const PgResult& r, const std::vector<int>& fields, RowRun& out) const;

    PostgresConnection& conn_;
    TableDef def_;
    std::string table_;
    std::vector<int> allFields_;
    std::map<Key, Prepared> statements_;
    std::int64_t cachedCount_ = -1;
    std::uint64_t countStamp_ = 0; // the connection's DataStamp when it was read
};

} // namespace quintar::store
