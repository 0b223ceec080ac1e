#pragma once

// Texts that must fit the box a label was placed in: the desktop's font is
// wider than the design's, and the five languages' texts differ in length.

class QLabel;
class QWidget;

namespace quintar {

// Whether the label's text, in its font, fits inside its box (width, and
// height of its lines or of its wrapped text).
bool LabelTextFits(const QLabel& label);

// Gives the label its placed font size again and, while its text does not
// fit, a smaller one in steps of a quarter point, down to 5 points.
void FitLabelText(QLabel& label);

// FitLabelText for every label of `window`.
void FitLabelTexts(QWidget& window);

} // namespace quintar
