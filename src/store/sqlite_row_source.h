#pragma once

// A cursor's queries on one SQLite table: the text from cursor_sql.h,
// prepared once per shape and kept for the cursor's life.

#include "store/backend.h"
#include "store/cursor_sql.h"
#include "store/sqlite_statement.h"

#include <map>
#include <tuple>

namespace quintar::store {

class SqliteConnection;

class SqliteRowSource final : public RowSource {
public:
    SqliteRowSource(SqliteConnection& conn, const TableDef& def);

    void SetDefinition(const TableDef& def) override;
    void ReadEnd(const CursorShape& shape, bool first, int limit, RowRun& out) override;
    void ReadStep(
        const CursorShape& shape, bool forward, const Values& keys, std::int64_t id, int limit, RowRun& out) override;
    bool Seek(const CursorShape& shape, SeekOp op, const std::string& key, RowRun& out) override;
    bool ReadRow(const CursorShape& shape, std::int64_t id, bool allFields, RowRun& out) override;
    std::int64_t Insert(const Values& values) override;
    bool UpdateRow(std::int64_t id, const Values& values) override;
    void DeleteRow(std::int64_t id) override;
    std::int64_t Count() override;
    void Release() override;

private:
    enum class Query { First, Last, Next, Prev, SeekEq, SeekGt, SeekGe, Row, WholeRow, Insert, Update, Delete, Count };
    // Which statement: the query, and for those that depend on it the index,
    // the fields read and which keys are null.
    struct Key {
        Query query;
        int indexSlot;
        int projectionId;
        unsigned nullKeys;
        auto operator<=>(const Key&) const = default;
    };

    Statement& Get(const CursorShape* shape, Query query, unsigned nullKeys = 0);
    std::string Text(const CursorShape* shape, Query query, unsigned nullKeys) const;
    // Appends the row at `st`: its identity at `firstCol`, then the shape's fields.
    void Append(const Statement& st, int firstCol, const std::vector<int>& fields, RowRun& out) const;

    SqliteConnection& conn_;
    TableDef def_;
    std::vector<std::string> fieldNames_;
    std::vector<int> allFields_;
    std::map<Key, Statement> statements_;

    std::int64_t cachedCount_ = -1;
    std::uint64_t countChanges_ = 0;
    std::int64_t countDataVersion_ = 0;
};

} // namespace quintar::store
