#pragma once

// The SQLite engine of the table store: one connection per open store file,
// WAL journal, table definitions in the file's metadata tables, and the lock
// file naming the holders beside it.

#include "store/backend.h"
#include "store/sqlite_schema.h"
#include "store/sqlite_statement.h"

#include <memory>
#include <string>

struct sqlite3;

namespace quintar::store {

class SqliteConnection final : public StoreBackend {
public:
    // `create`: a new file (must not exist); `lockFile`: keep "X.LDB" while open.
    static std::shared_ptr<SqliteConnection> Open(const std::string& path, bool create, bool lockFile);
    // Writes a compacted copy of `source` to `target` (which must not exist).
    static void Compact(const std::string& source, const std::string& target);

    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() override;

    const std::string& Path() const override { return path_; }
    bool IsOpen() const override { return db_ != nullptr; }
    void Close() override;

    std::vector<TableDef> TableDefs() override;
    std::optional<TableDef> FindTableDef(const std::string& name) override;
    void AppendTableDef(const TableDef& def) override;
    void DeleteTableDef(const std::string& name) override;
    void AppendIndex(const std::string& tableName, const Index& index) override;
    void DeleteIndex(const std::string& tableName, const std::string& indexName) override;

    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback() override;
    bool InTransaction() const override { return transDepth_ > 0; }

    std::unique_ptr<RowSource> OpenRowSource(const TableDef& def) override;

    sqlite3* Handle() const { return db_; }
    Statement Prepare(const std::string& sql);
    // SQLite's count of changes by other connections (PRAGMA data_version).
    std::int64_t DataVersion();

private:
    explicit SqliteConnection(std::string path)
        : path_(std::move(path))
    {
    }
    void Exec(const std::string& sql);
    SchemaMetadata Schema() const { return SchemaMetadata(db_, path_); }
    template <typename F> void ChangeSchema(F&& change);

    std::string path_;
    sqlite3* db_ = nullptr;
    bool lockFile_ = false;
    bool listed_ = false; // among the open stores (open_store_files.h)
    int transDepth_ = 0;
    Statement dataVersion_;
};

} // namespace quintar::store
