#pragma once

// The rows of a chart, read from the stores one at a time, so a chart of any
// length needs the memory of one row. Each source has its own cursor and
// never moves the windows' shared ones.

#include "store/store.h"

#include <array>
#include <memory>
#include <string>

namespace quintar::chart {

// One pair of a from -> to chart; plain, trimmed numbers.
struct KeyBlankPair {
    std::string from;
    std::string to;     // empty when the target numbering has none
    std::string errebi; // names the blank's profile picture
};

// Every blank with a number for `from`, in the order of from's index (the
// key-blank window's order), with its number for `to`.
class KeyBlankRows {
public:
    KeyBlankRows(store::Database& keyBlanks, int from, int to, bool onlyMatched);
    ~KeyBlankRows();
    void Rewind();
    bool Next(KeyBlankPair& row); // false after the last row

private:
    std::unique_ptr<store::Table> table_;
    int from_, to_;
    bool onlyMatched_;
    bool atRow_ = false;
};

inline constexpr int LockCount = 5;
inline constexpr std::array<const char*, 3> VehicleKinds{"AUTO", "LKW", "MOTORRAD"};

struct VehicleChartRow {
    std::string make, type, yearFrom, yearTo;
    // Each lock's blank in the target numbering: empty for a vehicle without
    // that lock, "–" (the missing mark) when the target has no number for it.
    std::array<std::string, LockCount> blanks;
    std::array<std::string, LockCount> errebi; // the locks' own numbers
};

// The vehicles of one kind in make, type and year order, each lock's blank
// translated to `to` as the vehicle window does (Errebi: the lock value itself).
class VehicleRows {
public:
    VehicleRows(store::Database& vehicles, store::Database& keyBlanks, int to);
    ~VehicleRows();
    void Rewind(const char* kind);
    bool Next(VehicleChartRow& row);

private:
    std::unique_ptr<store::Table> vehicles_;
    std::unique_ptr<store::Table> keyBlanks_;
    int to_;
    std::string kind_;
    bool atRow_ = false;
};

// Windows-1252 en dash: the mark of a number the target numbering lacks.
inline constexpr const char* MissingMark = "\x96";

} // namespace quintar::chart
