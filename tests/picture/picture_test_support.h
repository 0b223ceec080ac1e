/*
 * Shared helpers for the picture tests. One reads a fixture file whole. The other turns an image
 * into text rows, so expected drawings can be written as strings.
 */
#pragma once

#include "picture/image_canvas.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quintar::test {

inline std::string ReadPictureFixture(const std::string& name)
{
    // Binary mode keeps every byte of the picture as stored.
    std::ifstream file(std::string(QUINTAR_TEST_FIXTURES) + "pictures/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// The image as rows of '#' (foreground) and '.' (anything else).
inline std::vector<std::string> Art(const QImage& image, QColor foreground = Qt::black)
{
    // Row y of the result is image row y, and each character is one pixel.
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += image.pixelColor(x, y) == foreground ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace quintar::test
