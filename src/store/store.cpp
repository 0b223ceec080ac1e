/*
 * Table forwards each call to its Cursor and Database to its StoreBackend, adding only the Seek
 * operator mapping, null-to-empty reads and the checks before a cursor is made. The SQLite entry
 * points build a Database on SqliteConnection::Open. A Table's Cursor shares the backend its
 * Database holds. Both destructors close and drop any error, so no exception leaves them.
 */
#include "store/store.h"

#include "store/cursor.h"
#include "store/definitions.h"
#include "store/lock_file.h"
#include "store/sqlite_connection.h"
#include "text/win1252.h"

namespace quintar::store {

int TableDef::FieldIndex(const std::string& name) const
{
    // The first field whose folded name equals the folded wanted name wins; no match, or no fields
    // at all, gives -1.
    const std::string wanted = Fold(name);
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (Fold(Fields[i].Name) == wanted)
            return static_cast<int>(i);
    return -1;
}

std::string LockFilePath(const std::string& storePath)
{
    return detail::LockFilePathFor(storePath);
}

// ---------------------------------------------------------------------------
// Table: the cursor does the work.

Table::Table(std::unique_ptr<Cursor> cursor)
    : cursor_(std::move(cursor))
{
}

Table::~Table()
{
    // An exception leaving a destructor would end the program, so any error from Close is dropped.
    try {
        Close();
    } catch (...) {
    }
}

const TableDef& Table::Definition() const
{
    return cursor_->Definition();
}

const std::string& Table::Name() const
{
    return cursor_->Definition().Name;
}

void Table::SetIndex(const std::string& indexName)
{
    cursor_->SetIndex(indexName);
}

const std::string& Table::Index() const
{
    return cursor_->IndexName();
}

void Table::Seek(const std::string& comparison, const std::string& key)
{
    SeekOp op;
    // Only these three strings, matched exactly, are accepted; anything else, such as "<" or " =",
    // throws before the cursor is touched.
    if (comparison == "=")
        op = SeekOp::Equal;
    else if (comparison == ">")
        op = SeekOp::Greater;
    else if (comparison == ">=")
        op = SeekOp::GreaterOrEqual;
    else
        throw StoreError("Ung\xFCltiger Vergleich f\xFCr Seek: " + comparison);
    cursor_->Seek(op, key);
}

void Table::SeekFirstOf(const std::vector<std::string>& keys)
{
    cursor_->SeekFirstOf(keys);
}

bool Table::NoMatch() const
{
    return cursor_->NoMatch();
}

void Table::MoveFirst()
{
    cursor_->Step(Cursor::Move::First);
}

void Table::MoveLast()
{
    cursor_->Step(Cursor::Move::Last);
}

void Table::MoveNext()
{
    cursor_->Step(Cursor::Move::Next);
}

void Table::MovePrevious()
{
    cursor_->Step(Cursor::Move::Previous);
}

bool Table::BOF() const
{
    return cursor_->BOF();
}

bool Table::EOF() const
{
    return cursor_->EOF();
}

std::int64_t Table::RecordCount() const
{
    return cursor_->RecordCount();
}

std::uint64_t Table::OthersChanges() const
{
    return cursor_->OthersChanges();
}

Bookmark Table::GetBookmark() const
{
    return cursor_->GetBookmark();
}

void Table::SetBookmark(Bookmark bookmark)
{
    cursor_->SetBookmark(bookmark);
}

std::optional<std::string> Table::Value(const std::string& fieldName) const
{
    // The cursor turns the name into a position and then reads that position; the by-position
    // overload skips the lookup.
    return cursor_->Read(cursor_->FieldPosition(fieldName));
}

std::optional<std::string> Table::Value(int fieldPosition) const
{
    return cursor_->Read(fieldPosition);
}

std::string Table::Text(const std::string& fieldName) const
{
    // A null value and an empty text both give ""; Value tells them apart.
    return Value(fieldName).value_or(std::string());
}

std::string Table::Text(int fieldPosition) const
{
    return Value(fieldPosition).value_or(std::string());
}

void Table::SetValue(const std::string& fieldName, std::optional<std::string> value)
{
    cursor_->SetValue(cursor_->FieldPosition(fieldName), std::move(value));
}

void Table::SetValue(int fieldPosition, std::optional<std::string> value)
{
    cursor_->SetValue(fieldPosition, std::move(value));
}

void Table::AddNew()
{
    cursor_->AddNew();
}

void Table::Edit()
{
    cursor_->Edit();
}

void Table::Update()
{
    cursor_->Update();
}

void Table::CancelUpdate()
{
    cursor_->CancelEdit();
}

void Table::Delete()
{
    cursor_->Delete();
}

void Table::Close()
{
    // A Table with no cursor closes as a no-op.
    if (cursor_)
        cursor_->Close();
}

bool Table::IsOpen() const
{
    return cursor_->IsOpen();
}

// ---------------------------------------------------------------------------
// Database: the engine does the work.

Database::Database(std::shared_ptr<StoreBackend> backend)
    : backend_(std::move(backend))
{
}

Database::~Database()
{
    try {
        Close();
    } catch (...) {
    }
}

std::unique_ptr<Database> Database::OpenDatabase(const std::string& path)
{
    // Open and create differ only in the second argument passed to SqliteConnection::Open.
    return std::make_unique<Database>(SqliteConnection::Open(path, false, true));
}

std::unique_ptr<Database> Database::CreateDatabase(const std::string& path)
{
    return std::make_unique<Database>(SqliteConnection::Open(path, true, true));
}

void Database::CompactDatabase(const std::string& source, const std::string& target)
{
    SqliteConnection::Compact(source, target);
}

const std::string& Database::Path() const
{
    return backend_->Path();
}

std::vector<TableDef> Database::TableDefs() const
{
    return backend_->TableDefs();
}

std::optional<TableDef> Database::FindTableDef(const std::string& name) const
{
    return backend_->FindTableDef(name);
}

void Database::AppendTableDef(const TableDef& def)
{
    backend_->AppendTableDef(def);
}

void Database::DeleteTableDef(const std::string& name)
{
    backend_->DeleteTableDef(name);
}

void Database::AppendIndex(const std::string& tableName, const Index& index)
{
    backend_->AppendIndex(tableName, index);
}

void Database::DeleteIndex(const std::string& tableName, const std::string& indexName)
{
    backend_->DeleteIndex(tableName, indexName);
}

std::unique_ptr<Table> Database::OpenTable(const std::string& name)
{
    // The store is checked open before the lookup; the Cursor gets a copy of the definition found
    // and shares backend_, and MoveFirst positions it before the Table is returned.
    backend_->CheckOpen();
    std::optional<TableDef> def = backend_->FindTableDef(name);
    if (!def)
        throw StoreError(
            "Tabelle nicht gefunden: " + name + " (" + PathText(backend_->Path()) + ")", StoreErrorKind::NotFound);
    // The Table constructor is private with Database as its friend, so std::make_unique cannot
    // reach it and new is called directly.
    std::unique_ptr<Table> table(new Table(std::make_unique<Cursor>(backend_, *def)));
    table->MoveFirst();
    return table;
}

void Database::Refresh()
{
    backend_->Refresh();
}

void Database::ObserveRows(const std::string& tableName, std::shared_ptr<RowObserver> observer)
{
    backend_->ObserveRows(tableName, std::move(observer));
}

std::shared_ptr<RowObserver> Database::RowObserverOf(const std::string& tableName) const
{
    return backend_->SharedObserverOf(tableName);
}

void Database::BeginTrans()
{
    backend_->BeginTrans();
}

void Database::CommitTrans()
{
    backend_->CommitTrans();
}

void Database::Rollback()
{
    backend_->Rollback();
}

void Database::Close()
{
    // A Database holding a null backend closes as a no-op, and IsOpen below reports false for it.
    if (backend_)
        backend_->Close();
}

bool Database::IsOpen() const
{
    return backend_ && backend_->IsOpen();
}

StoreBackend& Database::Backend() const
{
    return *backend_;
}

} // namespace quintar::store
