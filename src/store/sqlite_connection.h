#pragma once

// Inside the table store: one SQLite connection per open database, with the
// table definitions kept in metadata tables of the file.

#include "store/store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace quintar::store::detail {

// Names match without regard to case (Windows-1252 letters).
std::string Fold(const std::string& name);
// An SQL identifier in double quotes.
std::string Quote(const std::string& name);
// A file path (UTF-8) as a Windows-1252 text for messages.
std::string PathText(const std::string& path);
// "MARKE; TYP" -> {"MARKE", "TYP"}
std::vector<std::string> SplitFieldList(const std::string& fields);
// SQLite index names are global to the file, ours are per table.
std::string PhysicalIndexName(const std::string& table, const std::string& index);

class Connection;

// A prepared statement; failures throw StoreError with the store's path.
class Statement {
public:
    Statement() = default;
    Statement(Connection* conn, sqlite3_stmt* st) : conn_(conn), st_(st) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    bool IsPrepared() const { return st_ != nullptr; }
    void Reset();
    bool Step(); // true on a row
    std::int64_t Int64(int col) const;
    std::string TextColumn(int col) const;
    void ReadValue(int col, std::optional<std::string>& out) const;
    // The bytes of a value without copying them, valid until the next step;
    // false for null.
    bool Bytes(int col, const char*& data, std::size_t& size) const;

    void BindValue(int param, const std::optional<std::string>& value);
    void BindText(int param, const std::string& value);
    void BindInt64(int param, std::int64_t value);

private:
    Connection* conn_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// Cursors register with their connection so closing the database can let go
// of their statements first.
struct Cursor {
    virtual ~Cursor() = default;
    virtual void Release() = 0;
};

class Connection {
public:
    // `create`: a new file (must not exist); `lockFile`: keep "X.LDB" while open.
    static std::shared_ptr<Connection> Open(const std::string& path, bool create, bool lockFile);
    ~Connection();

    sqlite3* db = nullptr;
    std::string path;
    // Bumped by every change made through this connection; with PRAGMA
    // data_version (changes by others) it tells when cached data are stale.
    std::uint64_t changes = 0;
    std::uint64_t schemaGeneration = 0;
    // Bumped when rows cursors keep must be read again although this
    // connection changed nothing: Refresh, and the end of a transaction.
    std::uint64_t readGeneration = 0;

    bool IsOpen() const { return db != nullptr; }
    void CheckOpen() const;
    void Close();

    Statement Prepare(const std::string& sql);
    void Exec(const std::string& sql);
    [[noreturn]] void Fail(int rc) const;
    std::int64_t DataVersion();

    std::vector<TableDef> TableDefs();
    std::optional<TableDef> FindTableDef(const std::string& name);
    void AppendTableDef(const TableDef& def);
    void DeleteTableDef(const std::string& name);
    void AppendIndex(const std::string& tableName, const Index& index);
    void DeleteIndex(const std::string& tableName, const std::string& indexName);

    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Reads run in autocommit: no read transaction outlives a call, so an
    // idle program never holds back another program's WAL checkpoint.
    void Refresh() { ++readGeneration; }

    void Register(Cursor* cursor);
    void Unregister(Cursor* cursor);

private:
    struct TableRow {
        std::int64_t seq;
        std::string name;
    };
    std::optional<TableRow> FindTable(const std::string& name);
    TableDef LoadTableDef(const TableRow& table);
    void AppendIndexTo(const TableRow& table, const TableDef& def, const Index& index);
    template <typename F> void InSavepoint(F&& work);

    bool lockFile_ = false;
    int transDepth_ = 0;
    std::vector<Cursor*> cursors_;
    Statement dataVersion_;
};

} // namespace quintar::store::detail
