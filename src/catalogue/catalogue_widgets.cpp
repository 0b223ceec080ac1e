/*
 * Builds the controls the catalogue windows share, plus a few window-wide helpers. Each control
 * factory creates its widget under the parent, names and positions it through Place, then sets its
 * font, palette or visibility. Captions go through ToQString because they are Windows-1252. The
 * other helpers centre windows, route a window's key-downs to the window itself through event
 * filters, hide the start window when a catalogue window activates, and rewrite a note box only
 * when its text differs.
 */
#include "catalogue/catalogue_widgets.h"

#include "platform/dialog_service.h"
#include "shell/logo_artwork.h"
#include "text/win1252.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace quintar {

namespace {

// Sets the object name, read as UTF-8, and the geometry, then returns the same pointer, so a
// factory can wrap its `new` in one expression and keep the derived type.
template <typename Control>
Control* Place(Control* control, const char* name, const QRect& geometry)
{
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(geometry);
    return control;
}

// The start window's key over the program's name, navy on grey.
QPixmap CatalogueLogo()
{
    QPixmap logo(Pixels(1425), Pixels(1275));
    // Filling with grey first makes the parts the key and caption leave unpainted match the panels
    // around the logo.
    logo.fill(Grey);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to 20 left of the horizontal middle and 34 down, then doubles nothing but
    // scales by 1.6, so the key path is drawn enlarged about that point. resetTransform afterwards
    // puts the caption back in plain pixel coordinates.
    painter.translate(logo.width() / 2.0 - 20, 34);
    painter.scale(1.6, 1.6);
    painter.setPen(QPen(Navy, 1.25));
    painter.drawPath(LogoKeyShape());
    painter.resetTransform();
    painter.setFont(SansFont(9.75, true, true));
    painter.drawText(QRect(0, 56, logo.width(), 24), Qt::AlignCenter, QStringLiteral("Quintar II"));
    return logo;
}

} // namespace

QFont SansFont(double points, bool bold, bool italic, bool underline)
{
    // Starts from the application font so the family follows the desktop; the style hint only
    // steers the fallback toward a sans-serif face.
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    // Without autoFillBackground a child widget does not paint its palette's Window colour, so the
    // colour would not show.
    widget->setAutoFillBackground(true);
}

QFrame* RaisedPanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = Place(new QFrame(parent), name, geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    SetBackground(panel, Grey);
    return panel;
}

QLabel* Heading(QWidget* parent, const char* name, const QRect& geometry, const char* caption, double points)
{
    auto* label = Place(new QLabel(ToQString(caption), parent), name, geometry);
    label->setFont(SansFont(points, true, true, true));
    // Autofill plus the label's own Window and WindowText colours paint the navy band behind white
    // text, whatever the parent's palette is.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Navy);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* caption)
{
    auto* button = Place(new QPushButton(ToQString(caption), parent), name, geometry);
    button->setFont(SansFont(8.25, false));
    // Enter belongs to the key map, never to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QFrame* Shape(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* shape = Place(new QFrame(parent), name, geometry);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setLineWidth(1);
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    shape->lower(); // drawn on the container, beneath every control
    return shape;
}

QLineEdit* SearchBox(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = Place(new QLineEdit(parent), name, geometry);
    box->setMaxLength(30);
    box->setFont(SansFont(9.75, true));
    box->hide();
    return box;
}

QLabel* LogoPicture(QWidget* parent, const char* name)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QString::fromUtf8(name));
    picture->setPixmap(CatalogueLogo());
    picture->setFrameStyle(QFrame::NoFrame);
    // The label has no layout to size it, so it takes the pixmap's size explicitly.
    picture->resize(picture->pixmap().size());
    picture->hide();
    return picture;
}

void CentreOnScreen(QWidget& window)
{
    // adjustSize comes first so that width() and height() below are the final ones. With no
    // primary screen the window stays where it is.
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // For a 1920×1080 screen at 0,0 and an 800×600 window, the window moves to 560,240.
        window.move(area.x() + (area.width() - window.width()) / 2,
                    area.y() + (area.height() - window.height()) / 2);
    }
}

void CentreOver(QWidget& widget, const QWidget& area)
{
    // Uses the area's x and y in its parent's coordinates. For an area at 100,50 sized 400×300 and
    // a 200×100 widget, the widget moves to 200,150.
    widget.move(area.x() + (area.width() - widget.width()) / 2, area.y() + (area.height() - widget.height()) / 2);
}

void InstallKeyPreview(QWidget& window)
{
    // The window filters its own events and those of every focusable child, so its eventFilter
    // sees a key-down before the control handles it. Children created after this call get no
    // filter.
    window.installEventFilter(&window);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Menus and the menu bar are skipped so their keyboard navigation stays theirs.
        if (qobject_cast<QMenu*>(child) || qobject_cast<QMenuBar*>(child))
            continue;
        // Only a control that can hold the focus receives keys.
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(&window);
    }
}

void CatalogueWindowActivated(QWidget& window)
{
    // window() climbs from the parent to its top-level window before hiding it. A window without a
    // parent hides nothing.
    if (QWidget* start = window.parentWidget())
        start->window()->hide();
}

void ShowNoteInBox(QPlainTextEdit* box, const std::optional<std::string>& note)
{
    const QString text = note ? QString::fromStdString(*note) : QString();
    // Comparing first avoids setPlainText, which would also clear the box's undo history and move
    // the caret when the same note is shown again.
    if (box->toPlainText() != text)
        box->setPlainText(text);
}

} // namespace quintar
