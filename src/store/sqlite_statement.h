#pragma once

// One prepared SQLite statement, finalized with its owner. Every failure
// throws StoreError naming the store and classified by kind.

#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace quintar::store {

// Throws the StoreError for the SQLite result code `rc` on `db` (which may
// be null), naming the store `path`.
[[noreturn]] void ThrowSqliteError(sqlite3* db, int rc, const std::string& path);

class Statement {
public:
    Statement() = default;
    // `path` names the store in messages; it must outlive the statement.
    static Statement Prepare(sqlite3* db, const std::string& path, const std::string& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsPrepared() const { return st_ != nullptr; }
    // Ready to run again; the bound values stay.
    void Reset();
    // True on a row; false when done. On failure the statement is reset first.
    bool Step();

    std::int64_t Int64(int col) const;
    std::string TextColumn(int col) const;
    // The bytes of a value without copying them, valid until the next step;
    // false for null.
    bool Bytes(int col, const char*& data, std::size_t& size) const;

    void BindValue(int param, const std::optional<std::string>& value);
    // Without a copy: `value` must stay as it is until the statement is reset.
    void BindBorrowed(int param, const std::optional<std::string>& value);
    void BindBorrowed(int param, std::optional<std::string>&& value) = delete; // a temporary would dangle
    void BindText(int param, const std::string& value);
    void BindInt64(int param, std::int64_t value);

private:
    Statement(sqlite3* db, const std::string* path, sqlite3_stmt* st)
        : db_(db)
        , path_(path)
        , st_(st)
    {
    }
    [[noreturn]] void Fail(int rc) const;

    sqlite3* db_ = nullptr;
    const std::string* path_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// Runs SQL text that returns no rows.
void Exec(sqlite3* db, const std::string& path, const std::string& sql);

} // namespace quintar::store
