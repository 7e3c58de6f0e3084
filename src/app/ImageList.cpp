/*
 * Draws every tool bar and menu picture in code with QPainter on a 16 x 16 grid. The painter is
 * scaled to the requested pixel size, and the result is a transparent image. paint chooses the
 * drawing by index from small shared helpers (page, folder, arrowhead, round sign, text lines).
 * pixmap renders one size and can pass the result through greyed for the disabled look. icon
 * bundles 16- and 32-pixel normal and disabled renderings, and programIcon reuses the GaugeRead
 * drawing at four sizes.
 */
#include "app/ImageList.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace ImageList1 {
namespace {

// Every picture is drawn on a 16 x 16 grid and scaled to the requested size.
const QColor Outline(60, 60, 60);
const QColor Paper(255, 255, 255);
const QColor FolderBack(214, 160, 40);
const QColor FolderFront(250, 208, 90);
const QColor Blue(40, 100, 190);
const QColor DarkBlue(25, 60, 130);
const QColor Green(40, 160, 60);
const QColor Red(205, 45, 40);
const QColor Grey(150, 150, 150);

// Round joins and caps keep the ends of thick strokes, such as the 3-unit Delete cross, round at
// small sizes.
QPen pen(const QColor& c, qreal width = 1.0) {
    QPen p(c, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// Draws a sheet whose top-right corner is cut by fold units, then fills the cut triangle light
// grey as a turned-down corner. Example: r = (3, 1, 10, 14) with fold 3 cuts from (10, 1) to (13,
// 4).
void page(QPainter& p, const QRectF& r, qreal fold = 3.0) {
    QPolygonF shape;
    shape << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
          << r.bottomRight() << r.bottomLeft();
    p.setPen(pen(Outline));
    p.setBrush(Paper);
    p.drawPolygon(shape);
    QPolygonF corner;
    corner << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
           << QPointF(r.right(), r.top() + fold);
    p.setBrush(QColor(220, 220, 220));
    p.drawPolygon(corner);
}

// Draws count horizontal lines step units apart, starting at top. Example: top 7 and count 4 give
// lines at y = 7, 9, 11 and 13.
void textLines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step = 2.0) {
    p.setPen(pen(QColor(150, 160, 180), 0.8));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

// Uses no pen, so the tip is a filled triangle with no outline, and shafts drawn before it meet it
// seamlessly.
void arrowHead(QPainter& p, const QPointF& tip, const QPointF& a, const QPointF& b, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF() << tip << a << b);
}

// The back shape has a tab at its top left. The open front is slanted and reaches past the back to
// x = 15.5, while the closed front covers the back below y = 6.5.
void folder(QPainter& p, bool open) {
    QPolygonF back;
    back << QPointF(0.5, 3) << QPointF(5.5, 3) << QPointF(7, 4.5) << QPointF(14.5, 4.5) << QPointF(14.5, 13.5)
         << QPointF(0.5, 13.5);
    p.setPen(pen(QColor(140, 95, 10)));
    p.setBrush(FolderBack);
    p.drawPolygon(back);
    QPolygonF front;
    if (open)
        front << QPointF(3, 7) << QPointF(15.5, 7) << QPointF(13.5, 13.5) << QPointF(0.5, 13.5);
    else
        front << QPointF(0.5, 6.5) << QPointF(14.5, 6.5) << QPointF(14.5, 13.5) << QPointF(0.5, 13.5);
    p.setBrush(FolderFront);
    p.drawPolygon(front);
}

void circleSign(QPainter& p, const QColor& fill, const QString& sign) {
    p.setPen(pen(fill.darker(140)));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont f;
    f.setBold(true);
    // The pixel size is in grid units, so the letter scales with the picture: 11 units become 22
    // pixels at size 32.
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, sign);
}

void undoArrow(QPainter& p, bool mirrored) {
    p.save();
    // Translating by 16 and then scaling x by -1 maps x to 16 - x, so Redo is Undo flipped
    // horizontally. For example, the arrow tip at x = 0.5 lands at 15.5. save and restore keep the
    // flip from reaching later drawing.
    if (mirrored) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(13.5, 13);
    path.cubicTo(14.5, 6.5, 10, 4.5, 5, 5.5);
    p.setPen(pen(Blue, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    arrowHead(p, QPointF(0.5, 5.8), QPointF(6, 1.5), QPointF(6.2, 9.8), Blue);
    p.restore();
}

void paint(QPainter& p, int index) {
    switch (index) {
    case NewFile: {
        page(p, QRectF(3, 1, 10, 14));
        textLines(p, 5, 11, 7, 4);
        // a small star: something new
        QPolygonF star;
        // The star has eight points at 45-degree steps, alternating between radius 3.2 and 1.2
        // around (4, 4). x uses sin and y uses -cos, so i = 0 is the top point at (4, 0.8).
        for (int i = 0; i < 8; ++i) {
            const qreal r = (i % 2 == 0) ? 3.2 : 1.2;
            const qreal a = i * 3.14159265 / 4;
            star << QPointF(4 + r * std::sin(a), 4 - r * std::cos(a));
        }
        p.setPen(pen(QColor(200, 120, 0), 0.6));
        p.setBrush(QColor(255, 200, 30));
        p.drawPolygon(star);
        break;
    }
    case Open:
        folder(p, true);
        break;
    case Save:
        p.setPen(pen(DarkBlue));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Paper);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(4, 2, 8, 5));
        textLines(p, 5, 11, 3.5, 2);
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        p.setBrush(DarkBlue);
        p.drawRect(QRectF(9, 10.5, 1.5, 3));
        break;
    case GaugeRead:
        // the instrument with its display, an arrow going out of it
        p.setPen(pen(Outline));
        p.setBrush(QColor(225, 150, 40));
        p.drawRoundedRect(QRectF(0.5, 0.5, 9, 15), 1.5, 1.5);
        p.setBrush(QColor(150, 200, 120));
        p.drawRect(QRectF(2, 2.5, 6, 4.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Outline);
        // Draws a keypad of 2 rows by 3 columns of dots, 2 units apart across and 2.6 units apart
        // down.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawEllipse(QRectF(2.2 + c * 2, 9 + r * 2.6, 1.4, 1.4));
        p.setBrush(Green);
        p.drawRect(QRectF(9.5, 7, 3, 2.4));
        arrowHead(p, QPointF(15.8, 8.2), QPointF(11.8, 4.4), QPointF(11.8, 12), Green);
        break;
    case Report:
        p.setPen(pen(Outline));
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 1, 8, 5));
        p.setBrush(QColor(170, 175, 185));
        p.drawRoundedRect(QRectF(0.5, 5.5, 15, 6.5), 1, 1);
        p.setBrush(Paper);
        p.drawRect(QRectF(3.5, 9.5, 9, 6));
        textLines(p, 5, 11, 11.5, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawEllipse(QRectF(12.5, 7, 1.6, 1.6));
        break;
    case LangEng: {
        const QRectF flag(0.5, 3, 15, 10);
        p.save();
        // The clip keeps the 3-unit-wide diagonals inside the flag. The drawing order matters:
        // white diagonals, then thin red diagonals, then the white cross, then the red cross on
        // top. restore removes the clip before the border is drawn.
        p.setClipRect(flag);
        p.fillRect(flag, QColor(1, 33, 105));
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(flag.topLeft(), flag.bottomRight());
        p.drawLine(flag.bottomLeft(), flag.topRight());
        p.setPen(QPen(QColor(200, 16, 46), 1));
        p.drawLine(flag.topLeft(), flag.bottomRight());
        p.drawLine(flag.bottomLeft(), flag.topRight());
        p.fillRect(QRectF(6, 3, 4, 10), Qt::white);
        p.fillRect(QRectF(0.5, 6, 15, 4), Qt::white);
        p.fillRect(QRectF(7, 3, 2, 10), QColor(200, 16, 46));
        p.fillRect(QRectF(0.5, 7, 15, 2), QColor(200, 16, 46));
        p.restore();
        p.setPen(pen(Grey, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(flag);
        break;
    }
    case LangRus: {
        const QRectF flag(0.5, 3, 15, 10);
        // Three equal horizontal bands, each 10/3 units high, fill the 10-unit-high flag.
        p.fillRect(QRectF(0.5, 3, 15, 10.0 / 3), Qt::white);
        p.fillRect(QRectF(0.5, 3 + 10.0 / 3, 15, 10.0 / 3), QColor(0, 57, 166));
        p.fillRect(QRectF(0.5, 3 + 20.0 / 3, 15, 10.0 / 3), QColor(213, 43, 30));
        p.setPen(pen(Grey, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(flag);
        break;
    }
    case About:
        circleSign(p, Blue, QStringLiteral("i"));
        break;
    case Delete:
        p.setPen(pen(Red, 3));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Help:
        circleSign(p, QColor(30, 140, 200), QStringLiteral("?"));
        break;
    case Exit:
        // a door and an arrow leaving through it
        p.setPen(pen(QColor(90, 55, 20)));
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(1.5, 0.5, 8, 15));
        p.setBrush(QColor(240, 200, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(7, 7.5, 1.6, 1.6));
        p.setBrush(Red);
        p.drawRect(QRectF(8, 7, 4, 2.4));
        arrowHead(p, QPointF(15.8, 8.2), QPointF(11.5, 4.2), QPointF(11.5, 12.2), Red);
        break;
    case Close:
        folder(p, false);
        p.setPen(pen(Red, 2));
        p.drawLine(QPointF(9.5, 8.5), QPointF(14, 13));
        p.drawLine(QPointF(14, 8.5), QPointF(9.5, 13));
        break;
    case Screenshot:
        p.setPen(pen(Outline));
        p.setBrush(QColor(90, 95, 105));
        p.drawRect(QRectF(4, 2.5, 4, 2.5));
        p.drawRoundedRect(QRectF(0.5, 4, 15, 10.5), 1.5, 1.5);
        p.setBrush(QColor(210, 225, 245));
        p.drawEllipse(QRectF(4.5, 5.5, 7, 7));
        p.setBrush(DarkBlue);
        p.drawEllipse(QRectF(6.5, 7.5, 3, 3));
        break;
    case Copy:
        page(p, QRectF(1, 0.5, 9, 11), 2.5);
        textLines(p, 2.5, 7.5, 4, 3);
        page(p, QRectF(6, 4.5, 9, 11), 2.5);
        textLines(p, 7.5, 12.5, 8.5, 3);
        break;
    case Undo:
        undoArrow(p, false);
        break;
    case Redo:
        undoArrow(p, true);
        break;
    case EEPROMRead:
        // a memory chip
        p.setPen(pen(Grey, 1.2));
        for (int i = 0; i < 4; ++i) {
            const qreal y = 4 + i * 2.7;
            p.drawLine(QPointF(1, y), QPointF(4, y));
            p.drawLine(QPointF(12, y), QPointF(15, y));
        }
        p.setPen(pen(Outline));
        p.setBrush(QColor(45, 45, 50));
        p.drawRect(QRectF(4, 2, 8, 12));
        p.setBrush(QColor(120, 120, 125));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(5, 3, 2, 2));
        break;
    case MaterialParam:
        // a table with a title row
        p.setPen(pen(Outline));
        p.setBrush(Paper);
        p.drawRect(QRectF(0.5, 1.5, 15, 13));
        p.setBrush(Blue);
        p.drawRect(QRectF(0.5, 1.5, 15, 3));
        p.setPen(pen(Grey, 0.8));
        for (int i = 1; i < 3; ++i)
            p.drawLine(QPointF(0.5, 4.5 + i * 3.33), QPointF(15.5, 4.5 + i * 3.33));
        p.drawLine(QPointF(6, 4.5), QPointF(6, 14.5));
        p.drawLine(QPointF(11, 4.5), QPointF(11, 14.5));
        break;
    case Sort:
        p.setPen(Qt::NoPen);
        p.setBrush(DarkBlue);
        // The bars shrink (8, 6 and 4 units wide) next to a downward arrow.
        p.drawRect(QRectF(1, 2, 8, 2));
        p.drawRect(QRectF(1, 7, 6, 2));
        p.drawRect(QRectF(1, 12, 4, 2));
        p.setPen(pen(Green, 1.8));
        p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 11));
        arrowHead(p, QPointF(12.5, 15.5), QPointF(9, 10.5), QPointF(16, 10.5), Green);
        break;
    case Clear:
        // a waste bin
        p.setPen(pen(Outline));
        p.setBrush(QColor(190, 195, 205));
        p.drawRect(QRectF(6, 1, 4, 2));
        p.drawRect(QRectF(2, 3, 12, 2));
        p.drawPolygon(QPolygonF() << QPointF(3.5, 5) << QPointF(12.5, 5) << QPointF(11.5, 15)
                                  << QPointF(4.5, 15));
        p.setPen(pen(QColor(110, 115, 125)));
        p.drawLine(QPointF(6.3, 7), QPointF(6.6, 13));
        p.drawLine(QPointF(8, 7), QPointF(8, 13));
        p.drawLine(QPointF(9.7, 7), QPointF(9.4, 13));
        break;
    case Debug:
        // a bug
        p.setPen(pen(Outline, 1));
        for (int i = 0; i < 3; ++i) {
            const qreal y = 7 + i * 3;
            // Legs start at y = 7, 10 and 13, and their outer ends are at y = 5.5, 10 and 14.5, so
            // the legs fan out from front to back.
            p.drawLine(QPointF(4.5, y), QPointF(1, y - 1.5 + i * 1.5));
            p.drawLine(QPointF(11.5, y), QPointF(15, y - 1.5 + i * 1.5));
        }
        p.drawLine(QPointF(6.5, 2.5), QPointF(5, 0.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(11, 0.5));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QRectF(5.5, 1.5, 5, 4));
        p.setBrush(Red);
        p.drawEllipse(QRectF(4, 4.5, 8, 11));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 15.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QRectF(5.3, 7.5, 1.8, 1.8));
        p.drawEllipse(QRectF(8.9, 10.5, 1.8, 1.8));
        break;
    // An unknown index draws nothing, which leaves a fully transparent picture.
    default:
        break;
    }
}

QImage greyed(const QImage& source) {
    // Converting to non-premultiplied ARGB32 lets qGray and qAlpha work on the real colour values
    // of the premultiplied source.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            // Grey levels are squeezed into 110 to 220, and opacity drops to 3/5. Example: black
            // gives 110, white gives 220, and alpha 255 becomes 153.
            const int g = 110 + qGray(c) * 110 / 255;
            line[x] = qRgba(g, g, g, qAlpha(c) * 3 / 5);
        }
    }
    return out;
}

} // namespace

QPixmap pixmap(int index, int size, bool disabled) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The factor maps the 16-unit grid to size pixels: 2 for 32 and 4 for 64.
        p.scale(size / 16.0, size / 16.0);
        paint(p, index);
    }
    return QPixmap::fromImage(disabled ? greyed(image) : image);
}

QIcon icon(int index) {
    QIcon result;
    // Only icon checks the index. pixmap with an out-of-range index returns a transparent picture.
    if (index < 0 || index >= Count)
        return result;
    for (int size : {16, 32}) {
        result.addPixmap(pixmap(index, size, false), QIcon::Normal);
        result.addPixmap(pixmap(index, size, true), QIcon::Disabled);
    }
    return result;
}

QIcon programIcon() {
    QIcon result;
    for (int size : {16, 32, 48, 64})
        result.addPixmap(pixmap(GaugeRead, size));
    return result;
}

} // namespace ImageList1
