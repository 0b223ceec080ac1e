/*
 * Makes the design's controls. Each control gets its object name and geometry through Placed or
 * MakeControl, its font from SansFont, and its colours through palettes. ApplyDesignColours
 * repaints a finished window to the design's colours. The centring helpers place a window on the
 * primary screen or a widget over a sibling. The logo that stands in for a missing profile is
 * painted at run time from the shared key outline.
 */
#include "look/look.h"

#include "look/logo_artwork.h"
#include "text/win1252.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace quintar {

namespace {

// The start window's key over the program's name, navy on grey.
QPixmap CatalogueLogo()
{
    // Pixels(1425) = 1432 / 15 = 95 and Pixels(1275) = 85, so the logo is 95 x 85. Scaled by 1.6
    // and shifted to x 27.5, y 34, the key spans about x 10 to 87 and y 16 to 52. That leaves y 56
    // to 80 free for the name.
    QPixmap logo(Pixels(1425), Pixels(1275));
    logo.fill(Grey);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(logo.width() / 2.0 - 20, 34);
    painter.scale(1.6, 1.6);
    painter.setPen(QPen(Navy, 1.25));
    painter.drawPath(LogoKeyShape());
    // The name's rectangle is given in plain pixmap pixels, so the key's shift and scale must be
    // undone first.
    painter.resetTransform();
    painter.setFont(SansFont(9.75, true, true));
    painter.drawText(QRect(0, 56, logo.width(), 24), Qt::AlignCenter, QStringLiteral("Quintar II"));
    return logo;
}

} // namespace

QFont SansFont(double points, bool bold, bool italic, bool underline)
{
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
    // Base covers text areas, and setting it alongside Window is what fills them too. Without
    // auto-fill, a plain widget such as a QFrame would not paint the Window colour at all.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void ApplyDesignColours(QWidget& window)
{
    QPalette palette = window.palette();
    // Only the Active and Inactive groups are set; the Disabled group keeps the desktop's colours.
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, Grey);
        palette.setColor(group, QPalette::Button, Grey);
        palette.setColor(group, QPalette::Base, Grey);
        palette.setColor(group, QPalette::AlternateBase, Grey);
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            palette.setColor(group, role, Qt::black);
    }
    window.setPalette(palette);
    // Text boxes are white, as on the design.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->inherits("QLineEdit") && !child->inherits("QPlainTextEdit"))
            continue;
        QPalette box = child->palette();
        box.setColor(QPalette::Base, Qt::white);
        box.setColor(QPalette::Text, Qt::black);
        child->setPalette(box);
    }
}

QFrame* RaisedPanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = Placed(new QFrame(parent), name, geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    SetBackground(panel, Grey);
    return panel;
}

QFrame* GroupFrame(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* frame = MakeControl<QFrame>(parent, name, geometry);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

QFrame* GreyFrame(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* frame = MakeControl<QFrame>(parent, name, geometry);
    SetBackground(frame, Grey);
    return frame;
}

QLabel* Heading(QWidget* parent, const char* name, const QRect& geometry, const char* caption, double points)
{
    auto* label = Placed(new QLabel(ToQString(caption), parent), name, geometry);
    label->setFont(SansFont(points, true, true, true));
    // A label does not paint its background unless auto-fill is on, so without it the navy would
    // not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Navy);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

QLabel* Label(QWidget* parent, const char* name, const QRect& geometry, const char* caption, const QFont& font)
{
    auto* label = Placed(new QLabel(ToQString(caption), parent), name, geometry);
    label->setFont(font);
    return label;
}

QLabel* RedLabel(QWidget* parent, const char* name, const QRect& geometry, const char* caption)
{
    auto* label = Label(parent, name, geometry, caption, SansFont(8.25, true, false, true));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Red);
    label->setPalette(palette);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* caption)
{
    return Button(parent, name, geometry, caption, SansFont(8.25, false));
}

QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* caption, const QFont& font)
{
    auto* button = Placed(new QPushButton(ToQString(caption), parent), name, geometry);
    button->setFont(font);
    // Enter belongs to the key map, never to a default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QFrame* Shape(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* shape = Placed(new QFrame(parent), name, geometry);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setLineWidth(1);
    // lower() puts the shape at the bottom of its siblings' stacking order, so controls made
    // before it also draw above it.
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    shape->lower(); // drawn on the container, beneath every control
    return shape;
}

QLineEdit* TextBox(QWidget* parent, const char* name, const QRect& geometry, const QFont& font)
{
    auto* box = MakeControl<QLineEdit>(parent, name, geometry);
    box->setFont(font);
    return box;
}

QLineEdit* SearchBox(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = TextBox(parent, name, geometry, SansFont(9.75, true));
    box->setMaxLength(30);
    box->hide();
    return box;
}

QLabel* LogoPicture(QWidget* parent, const char* name)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QString::fromUtf8(name));
    picture->setPixmap(CatalogueLogo());
    picture->setFrameStyle(QFrame::NoFrame);
    // No geometry is given, so the label takes the pixmap's 95 x 85.
    picture->resize(picture->pixmap().size());
    picture->hide();
    return picture;
}

void CentreOnScreen(QWidget& window)
{
    // adjustSize first, so the size used for centring is final. Example: on a 1920 x 1080 screen,
    // a 640 x 480 window moves to (640, 300). With no primary screen, the window is not moved.
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
    }
}

void CentreOver(QWidget& widget, const QWidget& area)
{
    // area's x and y are relative to its parent, so the result is right only when widget shares
    // that parent.
    widget.move(area.x() + (area.width() - widget.width()) / 2, area.y() + (area.height() - widget.height()) / 2);
}

} // namespace quintar
