#pragma once

// The rows of a chart, read from the stores one at a time. Each source has
// its own cursor and never moves the windows' shared ones.

#include "store/store.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quintar::chart {

// One row of a from -> to chart; plain, trimmed numbers.
struct KeyBlankPair {
    std::string from;
    std::vector<std::string> to; // one per target; the missing mark when it has none
    std::string errebi; // names the blank's profile picture
};

// Every blank with a number for `from`, in the order of from's index (the
// key-blank window's order), with its number for each of `to`.
class KeyBlankRows {
public:
    KeyBlankRows(store::Database& keyBlanks, int from, std::vector<int> to, bool onlyMatched);
    ~KeyBlankRows();
    void Rewind();
    bool Next(KeyBlankPair& row); // false after the last row
    // Rows of the table, an upper bound of the rows Next gives.
    std::int64_t Total() const;

private:
    std::unique_ptr<store::Table> table_;
    int from_;
    std::vector<int> to_;
    bool onlyMatched_;
    bool atRow_ = false;
};

inline constexpr int LockCount = 5;
inline constexpr std::array<const char*, 3> VehicleKinds { "AUTO", "LKW", "MOTORRAD" };
// The section of the vehicles of any other kind, after the three above.
inline constexpr int OtherKindsSection = 3;

struct VehicleChartRow {
    std::string make, type, yearFrom, yearTo;
    std::string kind; // plain, trimmed
    // Each lock's blank in the target numbering: empty for a vehicle without
    // that lock, "–" (the missing mark) when the target has no number for it.
    std::array<std::string, LockCount> blanks;
    std::array<std::string, LockCount> errebi; // the locks' own numbers
};

// The section of a plain kind: 0-2 for AUTO, LKW, MOTORRAD, else OtherKindsSection.
int SectionOfKind(const std::string& kind);

// Every vehicle in the order of the make index, each lock's blank
// translated to `to` as the vehicle window does (Errebi: the lock value itself).
class VehicleRows {
public:
    VehicleRows(store::Database& vehicles, store::Database& keyBlanks, int to);
    ~VehicleRows();
    void Rewind();
    bool Next(VehicleChartRow& row);
    std::int64_t Total() const;

private:
    std::unique_ptr<store::Table> vehicles_;
    std::unique_ptr<store::Table> keyBlanks_;
    int to_;
    bool atRow_ = false;
};

// Windows-1252 en dash: the mark of a number the target numbering lacks.
inline constexpr const char* MissingMark = "\x96";

} // namespace quintar::chart
