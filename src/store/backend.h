#pragma once

// The seam between the table store's public classes and the engine that keeps
// the rows.
//
// `Database` and `Table` (store.h) hold the semantics callers rely on: the
// cursor's position, BOF/EOF, NoMatch, the edit buffer, the rows read ahead
// and when they go stale. They reach the engine only through the two
// interfaces below, so a second engine plugs in by implementing them and
// handing its connection to `Database`'s constructor:
//
//   StoreBackend  one open store: table definitions, transactions, and the
//                 stamps that tell cursors when what they read is stale;
//   RowSource     the queries of one cursor on one table: rows in index order
//                 from either end, after or before a position, by Seek, by
//                 row identity; insert, update, delete and the row count.
//
// A position is a row's key values in the current index and its row
// identity, so every step is a keyset query: an engine must answer it by a
// search on an index on (fields..., row identity), never by a scan. Nulls
// sort before every value, values compare as bytes, row identities are
// positive and grow with each new row.
//
// The SQLite files (sqlite_connection.h) are the first engine.

#include "store/store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quintar::store {

class Cursor;
class RowRun;

using Values = std::vector<std::optional<std::string>>;

enum class SeekOp { Equal, Greater, GreaterOrEqual };

// What a cursor's queries follow and read: an index of the definition (its
// position in TableDef::Indexes, -1 for row-identity order) with the field
// positions of its keys, and the fields read with each row besides its
// identity (`projectionId` names that set; equal ids, equal sets).
struct CursorShape {
    int indexSlot = -1;
    std::vector<int> indexFields;
    std::vector<int> projection;
    int projectionId = 0;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    // The definition changed (a table made anew, an index added or dropped):
    // anything prepared for the old one goes.
    virtual void SetDefinition(const TableDef& def) = 0;

    // Appends the first (or last) `limit` rows in the shape's order to `out`,
    // nearest the end first.
    virtual void ReadEnd(const CursorShape& shape, bool first, int limit, RowRun& out) = 0;
    // Appends up to `limit` rows after (or before) the position `keys`, `id`,
    // nearest first.
    virtual void ReadStep(
        const CursorShape& shape, bool forward, const Values& keys, std::int64_t id, int limit, RowRun& out)
        = 0;
    // Appends the first row whose leading key compares with `key`; false
    // when there is none.
    virtual bool Seek(const CursorShape& shape, SeekOp op, const std::string& key, RowRun& out) = 0;
    // Appends the first row whose leading key equals the first of `keys`
    // that has one; false when none has. This seeks each in turn; an engine
    // whose every query is a round trip to a server asks once.
    virtual bool SeekFirstOf(const CursorShape& shape, const std::vector<std::string>& keys, RowRun& out)
    {
        for (const std::string& key : keys)
            if (Seek(shape, SeekOp::Equal, key, out))
                return true;
        return false;
    }
    // Appends the row `id` with the shape's fields, or with every field when
    // `allFields`; false when it is gone.
    virtual bool ReadRow(const CursorShape& shape, std::int64_t id, bool allFields, RowRun& out) = 0;

    // Returns the new row's identity.
    virtual std::int64_t Insert(const Values& values) = 0;
    // False when the row is gone.
    virtual bool UpdateRow(std::int64_t id, const Values& values) = 0;
    virtual void DeleteRow(std::int64_t id) = 0;
    // Exact; may be kept until this or another connection changes the table.
    virtual std::int64_t Count() = 0;

    // The store is closing: let go of everything held on it.
    virtual void Release() = 0;
};

class StoreBackend {
public:
    virtual ~StoreBackend() = default;

    // The store's name in messages: its file path (Windows-1252 in messages).
    virtual const std::string& Path() const = 0;
    virtual bool IsOpen() const = 0;
    // Releases every registered cursor first (ReleaseCursors).
    virtual void Close() = 0;

    virtual std::vector<TableDef> TableDefs() = 0;
    virtual std::optional<TableDef> FindTableDef(const std::string& name) = 0;
    virtual void AppendTableDef(const TableDef& def) = 0;
    virtual void DeleteTableDef(const std::string& name) = 0;
    virtual void AppendIndex(const std::string& tableName, const Index& index) = 0;
    virtual void DeleteIndex(const std::string& tableName, const std::string& indexName) = 0;

    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // Inside a transaction: holds the lock `name` against every other
    // program's transaction that asks for the same name, until this one ends
    // (waiting while another holds it). A file store's transaction already
    // keeps every other writer out, so there it holds nothing more.
    virtual void LockName(const std::string& /*name*/) { }
    // The person asked to try again: a lost server connection is made anew
    // at the next use, without the pause an engine keeps between attempts.
    virtual void RetryNow() { }

    virtual std::unique_ptr<RowSource> OpenRowSource(const TableDef& def) = 0;

    // Throws StoreError while closed.
    void CheckOpen() const;

    // Stamps the cursors compare with those of the rows they keep.
    // Changes: bumped by every change made through this connection.
    std::uint64_t Changes() const { return changes_; }
    // Bumped by every change of a table definition (and by a rollback).
    std::uint64_t SchemaGeneration() const { return schemaGeneration_; }
    // Bumped when kept rows must be read again although this connection
    // changed nothing: Refresh, and the end of a transaction.
    std::uint64_t ReadGeneration() const { return readGeneration_; }

    void NoteChange() { ++changes_; }
    void NoteSchemaChange() { ++schemaGeneration_; }
    // Drops what cursors keep, so the next step sees other programs' changes.
    void Refresh() { ++readGeneration_; }

    // The most rows a cursor walking on asks for in one query; its batches
    // grow to this. Where a query is a round trip to a server, a long walk
    // (a search through a run of 20,000 rows) should cost few of them; in
    // the process's own files a short read wastes less when the rows kept
    // go stale.
    virtual int StepBatchLimit() const { return 64; }

    // Bumped by each change of another program this engine is told of;
    // looks for news first, without a query, and never throws. An engine
    // that is told of none keeps 0.
    virtual std::uint64_t OthersChanges() { return 0; }

    // Rows that cursors add until the current transaction ends may reach the
    // engine together: at its next query or at the commit, which then report
    // a failure of any of them. For a caller that rolls the transaction back
    // on any failure (an import's batch). An engine that gains nothing by it
    // stores each row at once.
    virtual void BatchInserts() { }

    // Cursors register so closing the store can release them first.
    void Register(Cursor* cursor);
    void Unregister(Cursor* cursor);

    // The observer of one table's rows (Database::ObserveRows), or null.
    void ObserveRows(const std::string& tableName, std::shared_ptr<RowObserver> observer);
    RowObserver* ObserverOf(const std::string& tableName) const;
    std::shared_ptr<RowObserver> SharedObserverOf(const std::string& tableName) const;

protected:
    // Lets go of every registered cursor and of the row observer, whose
    // cursors hold this connection.
    void ReleaseCursors();

private:
    std::uint64_t changes_ = 0;
    std::uint64_t schemaGeneration_ = 0;
    std::uint64_t readGeneration_ = 0;
    std::vector<Cursor*> cursors_;
    std::string observedTable_; // folded
    std::shared_ptr<RowObserver> observer_;
};

} // namespace quintar::store
