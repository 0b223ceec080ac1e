/*
 * Reads chart rows one at a time from the key-blank and vehicle tables, each source through
 * cursors it opens and closes itself. KeyBlankRows walks the key-blank table in the order of the
 * `from` supplier's index, starting past the rows without a `from` number, and gives the `from`
 * number, each target's number and the Errebi number. VehicleRows walks the vehicle table by make
 * and translates each lock into the target numbering by seeking in a second key-blank cursor. Call
 * Rewind before Next: until then, and after the last row, Next returns false.
 */
#include "chart/chart_rows.h"

#include "store/catalogue_schema.h"
#include "text/scramble.h"
#include "text/win1252.h"
#include "vehicle/vehicle_catalogue.h"

namespace quintar::chart {

namespace {

// Seek ">" with blanks reaches the first row that has a number in the index.
const std::string NoNumber(20, ' ');

// Every number the rows give comes through here: the stored text is unscrambled, then trimmed of
// blanks.
std::string Plain(const store::Table& table, int field)
{
    return TrimBlanks(UnscrambleText(table.Text(field)));
}

} // namespace

KeyBlankRows::KeyBlankRows(store::Database& keyBlanks, int from, std::vector<int> to, bool onlyMatched)
    : table_(keyBlanks.OpenTable(schema::KeyBlankTableName))
    , from_(from)
    , to_(std::move(to))
    , onlyMatched_(onlyMatched)
{
    // `from` indexes Suppliers() directly, so it must be a valid supplier index.
    table_->SetIndex(Suppliers()[static_cast<std::size_t>(from)].fieldCode);
}

KeyBlankRows::~KeyBlankRows()
{
    table_->Close();
}

void KeyBlankRows::Rewind()
{
    table_->Seek(">", NoNumber);
    // NoMatch means no row has a number for `from`, and Next then gives nothing.
    atRow_ = !table_->NoMatch();
}

std::int64_t KeyBlankRows::Total() const
{
    // Counts the rows without a `from` number and the rows `onlyMatched` skips too.
    return table_->RecordCount();
}

bool KeyBlankRows::Next(KeyBlankPair& row)
{
    // Sized on every call because the caller may reuse one row whose target list has another
    // length.
    row.to.resize(to_.size());
    while (atRow_ && !table_->EOF()) {
        row.from = Plain(*table_, from_);
        bool matched = false;
        for (std::size_t t = 0; t < to_.size(); ++t) {
            row.to[t] = Plain(*table_, to_[t]);
            matched = matched || !row.to[t].empty();
        }
        row.errebi = Plain(*table_, ErrebiSupplier);
        // The cursor moves before the filter, so a skipped row is still left behind; otherwise the
        // loop would reread it forever.
        table_->MoveNext();
        // For example, with two targets both empty and onlyMatched set, the row is skipped and the
        // loop reads the next one.
        if (!matched && onlyMatched_)
            continue;
        // Done after the filter, so `matched` saw the real empty numbers and not the mark.
        for (std::string& number : row.to)
            if (number.empty())
                number = MissingMark;
        return true;
    }
    atRow_ = false;
    return false;
}

int SectionOfKind(const std::string& kind)
{
    // Compared exactly, so the kind must already be trimmed: "LKW" gives 1, "BUS" gives
    // OtherKindsSection (3).
    for (std::size_t k = 0; k < VehicleKinds.size(); ++k)
        if (kind == VehicleKinds[k])
            return static_cast<int>(k);
    return OtherKindsSection;
}

VehicleRows::VehicleRows(store::Database& vehicles, store::Database& keyBlanks, int to)
    : vehicles_(vehicles.OpenTable(schema::VehicleTableName))
    , keyBlanks_(keyBlanks.OpenTable(schema::KeyBlankTableName))
    , to_(to)
{
    vehicles_->SetIndex("MARKE");
    // The key-blank cursor is put on the Errebi supplier's index before any lock is looked up in
    // Next.
    keyBlanks_->SetIndex(Suppliers()[ErrebiSupplier].fieldCode);
}

VehicleRows::~VehicleRows()
{
    keyBlanks_->Close();
    vehicles_->Close();
}

std::int64_t VehicleRows::Total() const
{
    return vehicles_->RecordCount();
}

void VehicleRows::Rewind()
{
    vehicles_->MoveFirst();
    // An empty vehicle table leaves atRow_ false, so Next gives nothing.
    atRow_ = !vehicles_->EOF();
}

bool VehicleRows::Next(VehicleChartRow& row)
{
    if (atRow_ && !vehicles_->EOF()) {
        row.kind = TrimBlanks(vehicle::ReadVehicleKind(*vehicles_));
        const vehicle::VehicleRow plain = vehicle::ReadVehicleRow(*vehicles_);
        row.make = TrimBlanks(plain.make);
        row.type = TrimBlanks(plain.type);
        row.yearFrom = TrimBlanks(plain.yearFrom);
        row.yearTo = TrimBlanks(plain.yearTo);
        for (int lock = 0; lock < LockCount; ++lock) {
            const std::string stored = vehicle::ReadStored(*vehicles_, vehicle::LockFieldName(lock + 1));
            std::string& blank = row.blanks[static_cast<std::size_t>(lock)];
            // Filled for every lock, even an empty one, since it is the lock's own stored value.
            row.errebi[static_cast<std::size_t>(lock)] = TrimBlanks(UnscrambleText(stored));
            // The row may be reused, so a blank left from the previous vehicle must not stay.
            blank.clear();
            if (!vehicle::IsEmptyLock(stored)) {
                // An Errebi target needs no lookup because the lock's value is already the Errebi
                // number.
                if (to_ == ErrebiSupplier)
                    blank = TrimBlanks(UnscrambleText(stored));
                else if (vehicle::SeekBlankOfLock(*keyBlanks_, stored))
                    blank = Plain(*keyBlanks_, to_);
                // The lock is present but has no number in the target, or its seek failed: it
                // shows the missing mark, while a vehicle without the lock keeps an empty text.
                if (blank.empty())
                    blank = MissingMark;
            }
        }
        vehicles_->MoveNext();
        return true;
    }
    atRow_ = false;
    return false;
}

} // namespace quintar::chart
