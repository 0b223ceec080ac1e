#pragma once

// The table store with the semantics the catalogue relies on: tables with
// ordered, sized text fields, named indexes, and cursors that page and seek
// along an index. Values are Windows-1252 byte strings compared as bytes.
// Every failure throws StoreError.
//
// Database and Table are the same for every engine: they hand the work to a
// StoreBackend and its RowSources (backend.h, where the seam is described).
// OpenDatabase, CreateDatabase and CompactDatabase are the SQLite files
// (sqlite_connection.h), the embedded default; another engine builds a
// Database from its own StoreBackend.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The cursor has a member EOF; <cstdio> is included above so its macro of
// that name is defined once and can be removed for good here.
#undef EOF

namespace quintar::store {

// What went wrong, so callers can tell a lock from a full disk.
enum class StoreErrorKind {
    Other, // misuse or anything not listed below
    Locked, // another program holds the store or the row
    ReadOnly, // the file or its folder cannot be written
    DiskFull,
    Io, // the disk or the connection failed
    NotAStore, // the file is no store of ours
    NotFound, // a file, table, field or index that does not exist
    ValueTooLong, // a text longer than its field
};

// what() is a German Windows-1252 text naming the file, table or field, e.g.
// "Datei nicht gefunden: ...", "Datenbank gesperrt: ...".
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message, StoreErrorKind kind = StoreErrorKind::Other)
        : std::runtime_error(message)
        , kind_(kind)
    {
    }
    StoreErrorKind Kind() const { return kind_; }

private:
    StoreErrorKind kind_;
};

// The server of a server store cannot be reached (kind Io): the connection
// broke, or it cannot be made again. The program goes on; the next use tries
// the server anew.
class ServerLost : public StoreError {
public:
    explicit ServerLost(const std::string& message)
        : StoreError(message, StoreErrorKind::Io)
    {
    }
};

enum FieldType : int { TypeText = 10, TypeMemo = 12 };

struct Field {
    std::string Name;
    int Type = TypeText;
    int Size = 0; // characters for text fields; 0 for memo
};

struct Index {
    std::string Name;
    std::string Fields; // field names joined by ";"
};

// A table definition. Names match without regard to case.
struct TableDef {
    std::string Name;
    std::vector<Field> Fields;
    std::vector<Index> Indexes;

    // Position of a field, or -1.
    int FieldIndex(const std::string& name) const;
};

using Bookmark = std::int64_t;
using RowValues = std::vector<std::optional<std::string>>; // in field order

class Database;
class Cursor;
class StoreBackend;

// Told of every row that a cursor stores or removes in one table, inside the
// same transaction (one is opened around an Update or Delete outside any), so
// that a table kept beside it changes with it or not at all. Throwing undoes
// a change in its own transaction; in the caller's, the caller rolls back.
class RowObserver {
public:
    virtual ~RowObserver() = default;
    // `before` is null for a new row, `after` for a removed one.
    virtual void RowChanged(Bookmark row, const RowValues* before, const RowValues* after) = 0;
};

// A cursor over the rows of one table. The current row is a row identity;
// paging and Seek follow the current index, which orders rows by its fields
// and then by row identity.
class Table {
public:
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableDef& Definition() const;
    const std::string& Name() const;

    // Setting the index keeps the current row; "" returns to row-identity order.
    void SetIndex(const std::string& indexName);
    const std::string& Index() const; // "" while none is set

    // "=", ">" or ">="; compares `key` with the leading field of the index.
    // Goes to the first matching row in index order and sets NoMatch; without
    // a match the cursor stays where it was. Nulls sort before every text.
    void Seek(const std::string& comparison, const std::string& key);
    // Seek "=" with each of `keys` in turn until one matches, as one query:
    // goes to the first row of the first key that has one, else stays (NoMatch).
    void SeekFirstOf(const std::vector<std::string>& keys);
    bool NoMatch() const;

    // Moving past either end sets EOF or BOF; a further step the same way
    // stays there, a step back returns to the last or first row. On an empty
    // table both are true.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool BOF() const;
    bool EOF() const;

    // Exact number of rows.
    std::int64_t RecordCount() const;

    // A stamp that other programs' changes to this table's store bump, as far
    // as the engine is told of them (a server store is; a SQLite file is not,
    // and stays 0). Looks for news without a query and never throws.
    std::uint64_t OthersChanges() const;

    Bookmark GetBookmark() const;
    void SetBookmark(Bookmark bookmark);

    // Field values of the current row (or of the row being edited after
    // AddNew/Edit). Null reads as std::nullopt through Value, as "" through Text.
    std::optional<std::string> Value(const std::string& fieldName) const;
    std::optional<std::string> Value(int fieldPosition) const;
    std::string Text(const std::string& fieldName) const;
    std::string Text(int fieldPosition) const;
    void SetValue(const std::string& fieldName, std::optional<std::string> value);
    void SetValue(int fieldPosition, std::optional<std::string> value);

    void AddNew();
    void Edit();
    // Stores the new or changed row; refuses a text longer than its field.
    // After AddNew the current row stays where it was.
    void Update();
    void CancelUpdate();
    // Removes the current row; MoveNext then reaches the row that followed it.
    void Delete();

    void Close();
    bool IsOpen() const;

private:
    friend class Database;
    explicit Table(std::unique_ptr<Cursor> cursor);
    std::unique_ptr<Cursor> cursor_;
};

class Database {
public:
    explicit Database(std::shared_ptr<StoreBackend> backend);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing store shared and writable; throws when the file is
    // missing, is not a store, or is locked by another program.
    static std::unique_ptr<Database> OpenDatabase(const std::string& path);
    // Creates a new empty store; throws when the file exists or cannot be made.
    static std::unique_ptr<Database> CreateDatabase(const std::string& path);
    // Writes a compacted copy of `source` to `target` (which must not exist).
    static void CompactDatabase(const std::string& source, const std::string& target);

    const std::string& Path() const;

    std::vector<TableDef> TableDefs() const;
    std::optional<TableDef> FindTableDef(const std::string& name) const;
    // Creates the table with its fields (and any indexes already in `def`).
    void AppendTableDef(const TableDef& def);
    // Drops the table with its rows and indexes.
    void DeleteTableDef(const std::string& name);
    void AppendIndex(const std::string& tableName, const Index& index);
    void DeleteIndex(const std::string& tableName, const std::string& indexName);

    // A cursor on the table, no index current, positioned on the first row
    // in row-identity order (EOF when empty).
    std::unique_ptr<Table> OpenTable(const std::string& name);

    // Every read sees what is committed when it runs, except that a cursor
    // steps and returns to bookmarks among the rows it read with the current
    // one for up to 20 ms (a page and its details need one query). Refresh
    // drops those rows now, so the next step sees other programs' changes.
    void Refresh();

    // One observer of the rows of `tableName` (replacing any before); the
    // database keeps it until it closes.
    void ObserveRows(const std::string& tableName, std::shared_ptr<RowObserver> observer);
    // The observer of `tableName`'s rows, or null.
    std::shared_ptr<RowObserver> RowObserverOf(const std::string& tableName) const;

    // Explicit transaction; outside one every Update and Delete commits itself.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Closes the store and removes its lock file. Cursors opened on it must be
    // closed first; closing twice is harmless.
    void Close();
    bool IsOpen() const;

    // The engine behind this store.
    StoreBackend& Backend() const;

private:
    std::shared_ptr<StoreBackend> backend_;
};

// "QUINTAR.MDB" → "QUINTAR.LDB": the lock file kept beside an open store.
std::string LockFilePath(const std::string& storePath);

} // namespace quintar::store
