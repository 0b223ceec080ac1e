#pragma once

// The start window's logo animation: a strip of 18 cells (3 rows of 6, each
// 66 x 61 pixels, numbered row by row) shown one after the other.

#include <cstdint>

namespace quintar {

class LogoAnimation {
public:
    static constexpr int StripWidth = 396;
    static constexpr int StripHeight = 183;
    static constexpr int Columns = 6;
    static constexpr int Rows = 3;
    static constexpr int CellCount = Columns * Rows;
    static constexpr int CellWidth = StripWidth / Columns; // 66
    static constexpr int CellHeight = StripHeight / Rows; // 61
    static constexpr int IntervalMs = 50;

    // Advances to the next cell and returns its number: 1, 2, ... 17, 0, 1, ...
    int tick();
    int cell() const { return frame_; }

    static int cellLeft(int cell) { return (cell % Columns) * CellWidth; }
    static int cellTop(int cell) { return (cell / Columns) * CellHeight; }

private:
    std::int16_t frame_ = 0;
};

} // namespace quintar
