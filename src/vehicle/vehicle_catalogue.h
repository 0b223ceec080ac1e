#pragma once

// Reading the vehicle table and cross-referencing its locks with the key-blank
// table: what the vehicle window shows, without the window.

#include "catalogue/page_model.h"
#include "shell/app_state.h"
#include "store/store.h"

#include <optional>
#include <string>

namespace quintar::vehicle {

using quintar::PageSize;

// Vehicles page along the current index ("MARKE" after loading) from its
// first row; the key-blank table stands on the Errebi index for the blank
// column, the picture store on its names. A row is make, type, first and
// last year.
class VehiclePageRules final : public PageRules {
public:
    explicit VehiclePageRules(AppState& state)
        : state_(state)
    {
    }
    store::Table* Cursor() const override { return state_.Vehicles.table.get(); }
    std::string PageIndex() const override { return "MARKE"; }
    void PrepareOtherTables() const override;
    bool SeekStart(store::Table& table) const override;
    bool SeekFirstPage(store::Table& table) const override;
    PageRow ReadRow(const store::Table& table) const override;
    bool SelectsAtTableEnds() const override { return true; }
    // The blank column comes from the key-blank table: its changes count too.
    std::uint64_t OthersChanges() const override;

private:
    AppState& state_;
};

// The vehicle field of lock position 1-5 ("ZUENDUNG" ... "HAND_HELM");
// nullptr for any other position.
const char* LockFieldName(int lockPosition);

// The stored (scrambled) value of a field of the current row; a value that
// cannot be read (no current row, a null) reads as empty.
std::string ReadStored(const store::Table& table, const char* fieldName);

// The plain values of the current vehicle row shown in the page's lists.
struct VehicleRow {
    std::string make;
    std::string type;
    std::string yearFrom;
    std::string yearTo;
};
VehicleRow ReadVehicleRow(const store::Table& vehicles);

// The plain vehicle kind ("AUTO", "LKW", "MOTORRAD") of the current row.
std::string ReadVehicleKind(const store::Table& vehicles);

// True when a stored lock value names no blank.
bool IsEmptyLock(const std::string& storedLock);

// Moves `keyBlanks` (index "ERR") to the blank that a stored lock value
// names; false when the lock is empty or the blank is not in the table.
bool SeekBlankOfLock(store::Table& keyBlanks, const std::string& storedLock);

// The plain entry of the blank column for one vehicle: its lock's blank in
// `targetSupplier`'s numbering. For Errebi (the lock's own numbering) the
// lock value itself, also when the blank is not in the key-blank table; empty
// when the lock is empty, the blank is unknown or the target has no number.
std::string CrossReferenceEntry(store::Table& keyBlanks, const std::string& storedLock, int targetSupplier);

// The make-and-type search. `makeText` and `typeText` are trimmed and
// upper-cased; either may be empty. Returns the row that heads the page:
// with a make text the first row in make order whose make begins with it and
// whose type begins with the type text (when both texts have rows of their
// own), else the seek's row. Leaves the index "MARKE" current after a search
// with a make text, "TYP" after one with a type text alone. When nothing is
// found the cursor is back on the row it stood on; when something is, it
// stands on that row.
std::optional<store::Bookmark> SearchVehicle(
    store::Table& vehicles, const std::string& makeText, const std::string& typeText);

} // namespace quintar::vehicle
