#pragma once

// The pieces both catalogue windows are built from: their geometry in
// twips, fonts, colours, and the controls they have alike.

#include "catalogue/twips.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <optional>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quintar {

inline const QColor Grey{0xC0, 0xC0, 0xC0};
inline const QColor Navy{0x00, 0x00, 0x80};

// The desktop's sans-serif font at the design's point size.
QFont SansFont(double points, bool bold, bool italic = false, bool underline = false);

// Fills the widget's background, its text areas included, with `colour`.
void SetBackground(QWidget* widget, const QColor& colour);

// Controls, each under its object name; captions are Windows-1252.
QFrame* RaisedPanel(QWidget* parent, const char* name, const QRect& geometry);
// A heading: white on navy, bold italic underlined.
QLabel* Heading(QWidget* parent, const char* name, const QRect& geometry, const char* caption,
                double points = 13.5);
QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* caption);
// A decoration drawn beneath the controls; it never takes the mouse.
QFrame* Shape(QWidget* parent, const char* name, const QRect& geometry);
// A search box of at most 30 characters, hidden until the search opens it.
QLineEdit* SearchBox(QWidget* parent, const char* name, const QRect& geometry);
// The logo that stands in for a missing profile, at its own size, hidden.
QLabel* LogoPicture(QWidget* parent, const char* name);

// Shows a stored note (UTF-8; none: empty) in a note box. A box that already
// shows it (the note just typed and saved) is left as it is, caret included.
void ShowNoteInBox(QPlainTextEdit* box, const std::optional<std::string>& note);

// The window in the middle of the screen, at the size its layout gives it.
void CentreOnScreen(QWidget& window);
// `widget` in the middle of `area`, a sibling.
void CentreOver(QWidget& widget, const QWidget& area);

// Key preview: the window sees the key-downs of its controls first. Open
// menus keep their own keys.
void InstallKeyPreview(QWidget& window);
// A catalogue window that becomes active hides the start window behind it.
void CatalogueWindowActivated(QWidget& window);

} // namespace quintar
