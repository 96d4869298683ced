/*
 * Paints a face on a 32-bit canvas, then turns each pixel into an index into a fixed table of 17
 * colours. The icon holds the result at two sizes, each drawn afresh from the same shapes instead
 * of being scaled from the other.
 */
#include "smiley_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

#include <climits>

namespace velgor {

namespace {

// The standard 16-colour palette, then the transparent background.
const QList<QRgb>& IconColours() {
    static const QList<QRgb> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
        qRgba(0, 0, 0, 0)};
    return colours;
}

int NearestColour(QRgb pixel) {
    const QList<QRgb>& colours = IconColours();
    // Less than half opaque counts as background, the last entry, index 16.
    if (qAlpha(pixel) < 128) {
        return static_cast<int>(colours.size()) - 1;
    }
    int best = 0;
    int bestDistance = INT_MAX;
    // Stops before the transparent entry, so an opaque pixel cannot become background. Grey 200,
    // 200, 200 is at squared distance 192 from index 7 and 9075 from white, so it gets 7. On a tie
    // the lower index stays.
    for (int i = 0; i + 1 < colours.size(); ++i) {
        const int dr = qRed(pixel) - qRed(colours[i]);
        const int dg = qGreen(pixel) - qGreen(colours[i]);
        const int db = qBlue(pixel) - qBlue(colours[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void PaintFace(QPainter& painter, double size) {
    // Shapes are laid out on a 32 by 32 grid; at size 16 a unit is half a pixel.
    const double unit = size / 32.0;
    QPen outline(Qt::black, unit * 1.5);
    painter.setPen(outline);
    painter.setBrush(QColor(255, 255, 0));
    // The pen adds 0.75 units on each side, so the outline spans 0.75 to 31.25 and is not cut off.
    painter.drawEllipse(QRectF(1.5 * unit, 1.5 * unit, 29 * unit, 29 * unit));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(10 * unit, 8 * unit, 4 * unit, 7 * unit));
    painter.drawEllipse(QRectF(18 * unit, 8 * unit, 4 * unit, 7 * unit));

    QPainterPath mouth;
    mouth.moveTo(8 * unit, 19 * unit);
    // The curve does not reach its control point: its lowest point is at 24, halfway between 19
    // and 29.
    mouth.quadTo(16 * unit, 29 * unit, 24 * unit, 19 * unit);
    painter.setPen(QPen(Qt::black, unit * 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mouth);
}

}  // namespace

QImage SmileyImage(int size) {
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
        // No antialiasing: every pixel stays one of the palette's colours.
        QPainter painter(&canvas);
        PaintFace(painter, size);
    }
    QImage indexed(size, size, QImage::Format_Indexed8);
    indexed.setColorTable(IconColours());
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // For an indexed image setPixel takes a table index, not a colour, so the table has to
            // be set first.
            indexed.setPixel(x, y, NearestColour(canvas.pixel(x, y)));
        }
    }
    return indexed;
}

QIcon SmileyIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(SmileyImage(32)));
    icon.addPixmap(QPixmap::fromImage(SmileyImage(16)));
    return icon;
}

}  // namespace velgor
