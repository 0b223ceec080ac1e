// make_icons OUT_DIR: the program's icon, the key of the start window's logo
// across a lock's face, as OUT_DIR/org.quintar.Quintar.svg and as PNG files
// of 48 and 128 pixels (OUT_DIR/48/…, OUT_DIR/128/…). Run by the build.

#include "look/logo_artwork.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTransform>

#include <cstdio>
#include <vector>

namespace {

constexpr double IconSize = 128; // the drawing's own units, one per pixel at 128

// One filled and outlined path in the 128-unit drawing. The SVG text and the PNG painter both use
// it, so the two outputs show the same shapes.
struct Shape {
    QPainterPath path;
    QColor fill;
    QColor stroke;
    double strokeWidth;
};

// The same colours as the logo: a grey lock face, a brass key.
std::vector<Shape> iconShapes()
{
    // Radius 58 plus half of the 4-unit stroke reaches 60, inside the 128 square.
    QPainterPath face;
    face.addEllipse(QPointF(64, 64), 58, 58);
    QPainterPath keyway;
    keyway.addEllipse(QPointF(64, 64), 20, 20);
    // The steps apply to the key's points in reverse order: shift by -13, scale by 2.3, turn by
    // -45 degrees, then move to (64, 64). The key point (13, 0) thus lands on the face's centre.
    QTransform keyPlacement;
    keyPlacement.translate(64, 64);
    keyPlacement.rotate(-45);
    keyPlacement.scale(2.3, 2.3);
    keyPlacement.translate(-13, 0); // the key's middle on the face's centre
    // The list order is the paint order, so the key is drawn over the keyway and the keyway over
    // the face.
    return {
        { face, QColor(0xC0, 0xC0, 0xC0), QColor(0x40, 0x40, 0x40), 4 },
        { keyway, QColor(0xA0, 0xA0, 0xA0), QColor(0x40, 0x40, 0x40), 3 },
        { keyPlacement.map(quintar::LogoKeyShape()), QColor(0xE0, 0xB0, 0x20), QColor(0x60, 0x40, 0x00), 3 },
    };
}

QString number(double value)
{
    // Two decimals, then trailing zeros and a bare dot are stripped: 4.00 gives "4" and 64.50
    // gives "64.5".
    return QString::number(value, 'f', 2).remove(QRegularExpression("\\.?0+$"));
}

// Each cubic is stored as a CurveToElement followed by two CurveToDataElements. The curve case
// reads both and skips them with i += 2, which leaves nothing for the CurveToDataElement case to
// do.
QString svgPathData(const QPainterPath& path)
{
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data += QString("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            data += QString("L%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += QString("C%1 %2 %3 %4 %5 %6")
                        .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x), number(end.y));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return data;
}

QString svg(const std::vector<Shape>& shapes)
{
    QString text = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                           "viewBox=\"0 0 %1 %1\">\n")
                       .arg(IconSize);
    for (const Shape& shape : shapes)
        text += QString("  <path d=\"%1\" fill=\"%2\" fill-rule=\"%3\" stroke=\"%4\" stroke-width=\"%5\" "
                        "stroke-linejoin=\"round\"/>\n")
                    .arg(svgPathData(shape.path), shape.fill.name(),
                        shape.path.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero", shape.stroke.name(),
                        number(shape.strokeWidth));
    return text + "</svg>\n";
}

QImage png(const std::vector<Shape>& shapes, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the 128-unit drawing to the image: 0.375 for 48 pixels, 1 for 128.
    painter.scale(size / IconSize, size / IconSize);
    for (const Shape& shape : shapes) {
        QPen pen(shape.stroke, shape.strokeWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(shape.fill);
        painter.drawPath(shape.path);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = "org.quintar.Quintar";
    const std::vector<Shape> shapes = iconShapes();
    // Creates OUT_DIR and any missing parents before the SVG is written.
    QDir().mkpath(out);
    QFile file(out + "/" + name + ".svg");
    if (!file.open(QIODevice::WriteOnly) || file.write(svg(shapes).toUtf8()) < 0) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    // Each size goes into its own subfolder under the same file name, and the first failed save
    // ends the program with 1.
    for (int size : { 48, 128 }) {
        const QString folder = out + "/" + QString::number(size);
        QDir().mkpath(folder);
        if (!png(shapes, size).save(folder + "/" + name + ".png", "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
