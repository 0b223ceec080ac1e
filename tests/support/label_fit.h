#pragma once

// Whether the texts of a window's labels fit their boxes, as they are drawn
// now (font, scale and language as set): a label cut short or running into
// its neighbour is a fault on the screen, whichever language shows it.

#include <string>
#include <vector>

class QWidget;

namespace quintar::test {

// The labels of `window` (those shown, with a text) whose text is wider or
// taller than the box it is drawn in, each described with its object name,
// its text and both sizes in pixels; empty when every text fits.
std::vector<std::string> CutLabels(const QWidget& window);

} // namespace quintar::test
