#pragma once

#include <QString>

namespace quintar::chart {

// DejaVu Sans, which has every Windows-1252 letter (ä, ß, É, Š, ...) and is
// embedded in the PDF; loaded from its file when the font database lacks it.
QString ChartFontFamily();

} // namespace quintar::chart
