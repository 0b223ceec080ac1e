#include "vehicle/vehicle_catalogue.h"

#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"

#include <array>
#include <unordered_set>

namespace quintar::vehicle {

namespace {

// Whether the plain value of a stored field begins with a search text.
// Scrambling shifts each position by a fixed amount (modulo 256), so while
// the text's stored form holds no blank the plain value begins with the text
// exactly when the stored value begins with that stored form, and no
// unscrambling is needed. A blank in the stored form (only a control
// character scrambles to one) would stop UnscrambleText: then compare plainly.
class BeginsWith {
public:
    explicit BeginsWith(const std::string& text)
        : text_(text)
        , key_(ScrambleText(text))
        , byStoredForm_(key_.find(' ') == std::string::npos)
    {
    }

    const std::string& key() const { return key_; }
    // With a stored form free of blanks, the rows from the seek on whose
    // values begin with the text are all the rows that do: they stand
    // together in index order, and a row is in the run if its value begins
    // with the text.
    bool byStoredForm() const { return byStoredForm_; }

    bool operator()(const std::string& stored) const
    {
        return byStoredForm_ ? stored.starts_with(key_) : UnscrambleText(stored).starts_with(text_);
    }

private:
    std::string text_;
    std::string key_;
    bool byStoredForm_;
};

// Walks the run of rows from the current one whose `field` begins with the
// text, calling `visit` with each row until it returns true. Returns whether
// the run held at least one row.
template <typename Visit> bool WalkRun(store::Table& vehicles, int field, const BeginsWith& begins, Visit visit)
{
    bool any = false;
    while (!vehicles.EOF()) {
        if (!begins(vehicles.Value(field).value_or(std::string())))
            break;
        any = true;
        if (visit())
            break;
        vehicles.MoveNext();
    }
    return any;
}

} // namespace

const char* LockFieldName(int lockPosition)
{
    static constexpr std::array<const char*, 5> Fields { "ZUENDUNG", "TUER_LENK", "KOFFER_SIT", "TANK", "HAND_HELM" };
    if (lockPosition < 1 || lockPosition > 5)
        return nullptr;
    return Fields[static_cast<std::size_t>(lockPosition - 1)];
}

std::uint64_t VehiclePageRules::OthersChanges() const
{
    const store::Table* keyBlanks = state_.KeyBlanks.table.get();
    return PageRules::OthersChanges() + (keyBlanks && keyBlanks->IsOpen() ? keyBlanks->OthersChanges() : 0);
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
    return { UnscrambleText(ReadStored(vehicles, "MARKE")), UnscrambleText(ReadStored(vehicles, "TYP")),
        UnscrambleText(ReadStored(vehicles, "BJ_VON")), UnscrambleText(ReadStored(vehicles, "BJ_BIS")) };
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

// NOLINTNEXTLINE(readability-function-cognitive-complexity): older than the check; split it when next changed
std::optional<store::Bookmark> SearchVehicle(
    store::Table& vehicles, const std::string& makeText, const std::string& typeText)
{
    if (vehicles.RecordCount() == 0) {
        if (!typeText.empty())
            vehicles.SetIndex("TYP");
        if (!makeText.empty())
            vehicles.SetIndex("MARKE");
        return std::nullopt;
    }
    const store::Bookmark pageStart = vehicles.GetBookmark();
    const int makeField = vehicles.Definition().FieldIndex("MARKE");
    const int typeField = vehicles.Definition().FieldIndex("TYP");
    const BeginsWith makeBegins(makeText);
    const BeginsWith typeBegins(typeText);
    std::optional<store::Bookmark> target;

    // The type run: its rows are known by their stored type alone, or else
    // collected into a set. Either way a make-run row is checked in one step.
    bool typeRunHasRows = false;
    std::unordered_set<store::Bookmark> typeRun;
    if (!typeText.empty()) {
        vehicles.SetIndex("TYP");
        vehicles.Seek(">=", typeBegins.key());
        if (!vehicles.NoMatch()) {
            target = vehicles.GetBookmark();
            if (!makeText.empty()) {
                if (typeBegins.byStoredForm())
                    typeRunHasRows = typeBegins(vehicles.Value(typeField).value_or(std::string()));
                else
                    typeRunHasRows = WalkRun(vehicles, typeField, typeBegins, [&] {
                        typeRun.insert(vehicles.GetBookmark());
                        return false;
                    });
            }
        }
    }
    auto inTypeRun = [&] {
        if (typeBegins.byStoredForm())
            return typeBegins(vehicles.Value(typeField).value_or(std::string()));
        return typeRun.contains(vehicles.GetBookmark());
    };

    if (!makeText.empty()) {
        vehicles.SetIndex("MARKE");
        vehicles.Seek(">=", makeBegins.key());
        if (!vehicles.NoMatch()) {
            target = vehicles.GetBookmark();
            if (typeRunHasRows) {
                // The first make-run row, in make order, that is in the type run.
                std::optional<store::Bookmark> common;
                const bool makeRunHasRows = WalkRun(vehicles, makeField, makeBegins, [&] {
                    if (inTypeRun())
                        common = vehicles.GetBookmark();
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

void VehiclePageRules::PrepareOtherTables() const
{
    if (state_.KeyBlanks.isOpen() && state_.KeyBlankTable().Index() != "ERR")
        state_.KeyBlankTable().SetIndex("ERR");
    if (state_.Pictures.isOpen() && state_.PictureTable().Index() != "NAME" && state_.PictureTable().RecordCount() > 0)
        state_.PictureTable().SetIndex("NAME");
}

bool VehiclePageRules::SeekStart(store::Table& table) const
{
    table.MoveFirst();
    return !table.EOF();
}

bool VehiclePageRules::SeekFirstPage(store::Table& table) const
{
    table.Seek(">", BlankKey);
    // When no row has a leading key the first page is simply the first rows.
    if (table.NoMatch())
        table.MoveFirst();
    return !table.EOF();
}

PageRow VehiclePageRules::ReadRow(const store::Table& table) const
{
    const VehicleRow row = ReadVehicleRow(table);
    return { row.make, row.type, row.yearFrom, row.yearTo };
}

} // namespace quintar::vehicle
