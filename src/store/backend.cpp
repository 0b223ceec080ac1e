#include "store/backend.h"

#include "store/cursor.h"
#include "store/definitions.h"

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
    std::erase(cursors_, cursor);
}

void StoreBackend::ReleaseCursors()
{
    for (Cursor* c : cursors_)
        c->Release();
    cursors_.clear();
}

} // namespace quintar::store
