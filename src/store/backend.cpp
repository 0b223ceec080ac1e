/*
 * Implements the engine-independent part of StoreBackend: the closed-store check, the registry of
 * cursors that closing releases, and the single row observer, matched to its table by folded name.
 */
#include "store/backend.h"

#include "store/cursor.h"
#include "store/definitions.h"
#include "text/win1252.h"

#include <algorithm>

namespace quintar::store {

void StoreBackend::CheckOpen() const
{
    if (!IsOpen())
        throw StoreError("Datenbank ist geschlossen: " + PathText(Path()));
}

void StoreBackend::Register(Cursor* cursor)
{
    cursors_.push_back(cursor);
}

void StoreBackend::Unregister(Cursor* cursor)
{
    // Removes every entry equal to `cursor`, so a cursor that registered twice is still fully
    // removed.
    std::erase(cursors_, cursor);
}

void StoreBackend::ReleaseCursors()
{
    for (Cursor* c : cursors_)
        c->Release();
    cursors_.clear();
    observer_.reset();
    observedTable_.clear();
}

void StoreBackend::ObserveRows(const std::string& tableName, std::shared_ptr<RowObserver> observer)
{
    CheckOpen();
    // Only one table is observed at a time; a later call replaces both the table and its observer.
    observedTable_ = Fold(tableName);
    observer_ = std::move(observer);
}

RowObserver* StoreBackend::ObserverOf(const std::string& tableName) const
{
    return observer_ && Fold(tableName) == observedTable_ ? observer_.get() : nullptr;
}

std::shared_ptr<RowObserver> StoreBackend::SharedObserverOf(const std::string& tableName) const
{
    return ObserverOf(tableName) ? observer_ : nullptr;
}

} // namespace quintar::store
