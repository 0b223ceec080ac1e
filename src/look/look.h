#pragma once

// The look every window shares: geometry in twips, the design's colours and
// fonts, and the controls made from them. Every control is made under its
// object name and at its place; captions are Windows-1252.

#include "look/twips.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quintar {

inline const QColor Grey { 0xC0, 0xC0, 0xC0 };
inline const QColor Navy { 0x00, 0x00, 0x80 };
inline const QColor Red { 0xFF, 0x00, 0x00 };

// The desktop's sans-serif font at the design's point size.
QFont SansFont(double points, bool bold, bool italic = false, bool underline = false);

// Fills the widget's background, its text areas included, with `colour`.
void SetBackground(QWidget* widget, const QColor& colour);

// The catalogue windows' colours whatever the desktop's theme: grey panels
// and lists, black text, white text boxes. A profile is drawn in the text
// colour, so it stays black on its light area.
void ApplyDesignColours(QWidget& window);

// Any control, named and placed.
template <typename Control> Control* Placed(Control* control, const char* name, const QRect& geometry)
{
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(geometry);
    return control;
}
template <typename Control> Control* MakeControl(QWidget* parent, const char* name, const QRect& geometry)
{
    return Placed(new Control(parent), name, geometry);
}

QFrame* RaisedPanel(QWidget* parent, const char* name, const QRect& geometry);
// A group of a panel: grey, with a sunken border or none.
QFrame* GroupFrame(QWidget* parent, const char* name, const QRect& geometry);
QFrame* GreyFrame(QWidget* parent, const char* name, const QRect& geometry);
// A heading: white on navy, bold italic underlined.
QLabel* Heading(QWidget* parent, const char* name, const QRect& geometry, const char* caption, double points = 13.5);
QLabel* Label(QWidget* parent, const char* name, const QRect& geometry, const char* caption, const QFont& font);
// A centred sign in red, bold and underlined.
QLabel* RedLabel(QWidget* parent, const char* name, const QRect& geometry, const char* caption);
// A button in the regular 8.25 pt font, or in `font`. Enter never presses it
// as a default button.
QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* caption);
QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* caption, const QFont& font);
// A decoration drawn beneath the controls; it never takes the mouse.
QFrame* Shape(QWidget* parent, const char* name, const QRect& geometry);
QLineEdit* TextBox(QWidget* parent, const char* name, const QRect& geometry, const QFont& font);
// A search box of at most 30 characters, hidden until the search opens it.
QLineEdit* SearchBox(QWidget* parent, const char* name, const QRect& geometry);
// The logo that stands in for a missing profile, at its own size, hidden.
QLabel* LogoPicture(QWidget* parent, const char* name);

// The window in the middle of the screen, at the size its layout gives it.
void CentreOnScreen(QWidget& window);
// `widget` in the middle of `area`, a sibling.
void CentreOver(QWidget& widget, const QWidget& area);

} // namespace quintar
