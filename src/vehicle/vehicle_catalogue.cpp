#include "vehicle/vehicle_catalogue.h"

#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <array>
#include <unordered_set>

namespace quintar::vehicle {

namespace {

// Walks the run of rows from the current one on whose plain `field` begins
// with `text`, calling `visit` with each row's bookmark until it returns true.
// Returns whether the run held at least one row.
template <typename Visit>
bool WalkRun(store::Table& vehicles, const char* field, const std::string& text, Visit visit)
{
    bool any = false;
    while (!vehicles.EOF()) {
        if (!UnscrambleText(ReadStored(vehicles, field)).starts_with(text))
            break;
        any = true;
        if (visit(vehicles.GetBookmark()))
            break;
        vehicles.MoveNext();
    }
    return any;
}

} // namespace

const char* LockFieldName(int lockPosition)
{
    static constexpr std::array<const char*, 5> Fields{"ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM"};
    if (lockPosition < 1 || lockPosition > 5)
        return nullptr;
    return Fields[static_cast<std::size_t>(lockPosition - 1)];
}

std::string ReadStored(const store::Table& table, const char* fieldName)
{
    if (!fieldName)
        return {};
    try {
        return table.Value(fieldName).value_or(std::string());
    } catch (const store::StoreError&) {
        return {};
    }
}

VehicleRow ReadVehicleRow(const store::Table& vehicles)
{
    return {UnscrambleText(ReadStored(vehicles, "MARKE")), UnscrambleText(ReadStored(vehicles, "TYP")),
            UnscrambleText(ReadStored(vehicles, "BJ_VON")), UnscrambleText(ReadStored(vehicles, "BJ_BIS"))};
}

std::string ReadVehicleKind(const store::Table& vehicles)
{
    return UnscrambleText(ReadStored(vehicles, "FZ_TYP"));
}

bool IsEmptyLock(const std::string& storedLock)
{
    return TrimBlanks(UnscrambleText(storedLock)).empty();
}

bool SeekBlankOfLock(store::Table& keyBlanks, const std::string& storedLock)
{
    if (IsEmptyLock(storedLock))
        return false;
    keyBlanks.Seek("=", storedLock);
    return !keyBlanks.NoMatch();
}

std::string CrossReferenceEntry(store::Table& keyBlanks, const std::string& storedLock, int targetSupplier)
{
    if (IsEmptyLock(storedLock) || targetSupplier == ErrebiSupplier)
        return UnscrambleText(storedLock);
    // Supplier 0 is never a target here.
    if (targetSupplier < 1 || targetSupplier >= SupplierCount)
        return {};
    if (!SeekBlankOfLock(keyBlanks, storedLock))
        return {};
    return UnscrambleText(ReadStored(keyBlanks, Suppliers()[static_cast<std::size_t>(targetSupplier)].fieldCode));
}

std::optional<store::Bookmark> SearchVehicle(store::Table& vehicles, const std::string& makeText,
                                             const std::string& typeText)
{
    if (vehicles.RecordCount() == 0) {
        if (!typeText.empty())
            vehicles.SetIndex("TYP");
        if (!makeText.empty())
            vehicles.SetIndex("MARKE");
        return std::nullopt;
    }
    const store::Bookmark pageStart = vehicles.GetBookmark();
    std::optional<store::Bookmark> target;

    // The rows whose type begins with the type text; a set, so that finding
    // the first make-run row among them costs one lookup per row.
    std::unordered_set<store::Bookmark> typeRun;
    if (!typeText.empty()) {
        vehicles.SetIndex("TYP");
        vehicles.Seek(">=", ScrambleText(typeText));
        if (!vehicles.NoMatch()) {
            target = vehicles.GetBookmark();
            if (!makeText.empty())
                WalkRun(vehicles, "TYP", typeText, [&](store::Bookmark row) {
                    typeRun.insert(row);
                    return false;
                });
        }
    }

    if (!makeText.empty()) {
        vehicles.SetIndex("MARKE");
        vehicles.Seek(">=", ScrambleText(makeText));
        if (!vehicles.NoMatch()) {
            target = vehicles.GetBookmark();
            if (!typeRun.empty()) {
                std::optional<store::Bookmark> common;
                const bool makeRunHasRows = WalkRun(vehicles, "MARKE", makeText, [&](store::Bookmark row) {
                    if (typeRun.contains(row))
                        common = row;
                    return common.has_value();
                });
                // With rows in both runs only a common row counts.
                if (makeRunHasRows)
                    target = common;
            }
        }
    }

    vehicles.SetBookmark(target.value_or(pageStart));
    return target;
}

} // namespace quintar::vehicle
