#include "platform/forms/Pictures.h"

#include "platform/forms/Colors.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <stdexcept>

// Coordinates are logical pixels; pixel (x, y) covers [x, x+1) × [y, y+1).
// Fills have their edges on whole numbers and 1-px strokes run along pixel
// centres (x + 0.5), so every straight edge is sharp at 1× and at 2×.

namespace orvo::pictures {
namespace {

using forms::ToQColor;

const QColor kInk = ToQColor(forms::clLineBlue);    // the skin's lines
const QColor kSkin = ToQColor(forms::clLightBlue);  // the skin's ground
const QColor kMenuGround = ToQColor(forms::clSilver);

enum class Ground { Transparent, MenuGrey };

template <typename Draw>
QPixmap Paint(int width, int height, qreal ratio, Ground ground, Draw&& draw, bool antialias = true) {
    if (!(ratio > 0.0 && ratio <= 16.0)) throw std::invalid_argument("picture ratio must lie in (0, 16]");
    const bool opaque = ground == Ground::MenuGrey;
    QImage image(static_cast<int>(std::lround(width * ratio)), static_cast<int>(std::lround(height * ratio)),
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(opaque ? kMenuGround : QColor(Qt::transparent));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        p.setPen(Qt::NoPen);
        draw(p);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Lines are filled outlines: Qt hands a pen of one device pixel or less to
// its cosmetic line drawer, whose ends and corners come out faint.
void StrokePath(QPainter& p, const QPainterPath& path, qreal width, const QColor& color) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    p.fillPath(stroker.createStroke(path), color);
}

QPainterPath Line(std::initializer_list<QPointF> points, bool closed = false) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    if (closed) path.closeSubpath();
    return path;
}

void StrokeRect(QPainter& p, const QRectF& r, qreal width, const QColor& color) {
    QPainterPath path;
    path.addRect(r);
    StrokePath(p, path, width, color);
}

void FillPolygon(QPainter& p, const QColor& color, std::initializer_list<QPointF> points) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// ---- play, pause and stop, shared by the skin, the buttons and the menu

// The upright side on a whole column keeps it sharp; the tip is free.
void DrawPlay(QPainter& p, const QColor& color, qreal left, qreal top, qreal bottom, qreal tip) {
    FillPolygon(p, color, {{left, top}, {left, bottom}, {tip, (top + bottom) / 2}});
}

// Two bars, one at each side of the box.
void DrawPause(QPainter& p, const QColor& color, const QRectF& box, qreal bar) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(box.left(), box.top(), bar, box.height()));
    p.drawRect(QRectF(box.right() - bar, box.top(), bar, box.height()));
}

void DrawStop(QPainter& p, const QColor& color, const QRectF& box) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(box);
}

// ---- the emblem motif: a film strip whose middle frame holds a play triangle

void DrawEmblem(QPainter& p) {
    // Outer edge, 2 px like the skin's shapes: rows 6-7 and 40-41, columns 0-1 and 64-65.
    StrokeRect(p, QRectF(1, 7, 64, 34), 2, kInk);
    // Perforations: seven 4 × 4 holes a row, centred on the strip.
    p.setBrush(kInk);
    for (int k = 0; k < 7; ++k) {
        const qreal x = 7 + 8 * k;
        p.drawRoundedRect(QRectF(x, 9, 4, 4), 1, 1);
        p.drawRoundedRect(QRectF(x, 35, 4, 4), 1, 1);
    }
    // Frame lines between the perforations and the pictures, and between the frames.
    StrokePath(p, Line({{2, 14.5}, {64, 14.5}}), 1, kInk);
    StrokePath(p, Line({{2, 33.5}, {64, 33.5}}), 1, kInk);
    StrokePath(p, Line({{21.5, 15}, {21.5, 33}}), 1, kInk);
    StrokePath(p, Line({{44.5, 15}, {44.5, 33}}), 1, kInk);
    // The middle frame plays; the triangle's centroid sits on the frame's centre.
    DrawPlay(p, kInk, 29, 17, 31, 41);
}

// The 16-px tile of the icon: a solid strip, its holes and picture cut out
// in the skin's light blue.
void DrawIconTile(QPainter& p) {
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(0, 0, 16, 16), 1.5, 1.5);
    p.setBrush(kSkin);
    for (int k = 0; k < 4; ++k) {
        p.drawRect(QRectF(1 + 4 * k, 1, 2, 2));
        p.drawRect(QRectF(1 + 4 * k, 13, 2, 2));
    }
    p.drawRect(QRectF(1, 4, 14, 8));
    FillPolygon(p, kInk, {{6, 5}, {6, 11}, {11.5, 8}});
}

}  // namespace

QPixmap WindowIcon(qreal ratio) { return Paint(16, 16, ratio, Ground::Transparent, DrawIconTile); }

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap = WindowIcon(size / 16.0);
        pixmap.setDevicePixelRatio(1.0);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap CloseCross(qreal ratio) {
    return Paint(11, 11, ratio, Ground::Transparent, [](QPainter& p) {
        // A stroke of √2 along the pixel centres' diagonal fills exactly
        // one pixel a row at 1×: a clean line, not a smudge.
        StrokePath(p, Line({{1.5, 1.5}, {9.5, 9.5}}), std::sqrt(2.0), kInk);
        StrokePath(p, Line({{9.5, 1.5}, {1.5, 9.5}}), std::sqrt(2.0), kInk);
    });
}

QPixmap Emblem(qreal ratio) { return Paint(66, 48, ratio, Ground::Transparent, DrawEmblem); }

QPixmap OpenFolder(qreal ratio) {
    return Paint(16, 10, ratio, Ground::Transparent, [](QPainter& p) {
        // Back with its tab, as a line; the front flap tipped open, filled.
        StrokePath(p, Line({{0.5, 10}, {0.5, 0.5}, {5.5, 0.5}, {6.5, 1.5}, {12.5, 1.5}, {12.5, 4}}), 1, kInk);
        FillPolygon(p, kInk, {{0, 10}, {3, 4}, {16, 4}, {13, 10}});
    });
}

QPixmap PlaySign(qreal ratio) {
    // The next circle's ring covers the last columns of the control: the
    // triangle keeps clear of it and centres on what stays visible.
    return Paint(12, 11, ratio, Ground::Transparent,
                 [](QPainter& p) { DrawPlay(p, kInk, 1, 0, 11, 9.5); });
}

QPixmap PauseSign(qreal ratio) {
    return Paint(10, 10, ratio, Ground::Transparent,
                 [](QPainter& p) { DrawPause(p, kInk, QRectF(2, 0, 8, 10), 3); });
}

QPixmap StopSign(qreal ratio) {
    return Paint(11, 11, ratio, Ground::Transparent,
                 [](QPainter& p) { DrawStop(p, kInk, QRectF(2, 2, 8, 8)); });
}

QPixmap PlayGlyph(qreal ratio) {
    return Paint(16, 16, ratio, Ground::Transparent,
                 [](QPainter& p) { DrawPlay(p, kInk, 5, 2, 14, 14); });
}

QPixmap PauseGlyph(qreal ratio) {
    return Paint(16, 16, ratio, Ground::Transparent,
                 [](QPainter& p) { DrawPause(p, kInk, QRectF(3, 2, 10, 12), 4); });
}

QPixmap StopGlyph(qreal ratio) {
    return Paint(16, 16, ratio, Ground::Transparent,
                 [](QPainter& p) { DrawStop(p, kInk, QRectF(3, 3, 10, 10)); });
}

// ---- the command menu

QPixmap MenuOpen(qreal ratio) {
    return Paint(16, 16, ratio, Ground::MenuGrey, [](QPainter& p) {
        const QColor outline(128, 96, 0), back(224, 176, 32), front(255, 224, 64);
        // Filled back and front flap, then one outline round the silhouette:
        // the front's top edge shows by its brightness alone.
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRect(QRectF(1, 3, 12, 11));
        p.setBrush(front);
        p.drawPolygon(QPolygonF({{1, 14}, {4, 8}, {16, 8}, {13, 14}}));
        StrokePath(p,
                   Line({{12.5, 7.5}, {12.5, 3.5}, {6.5, 3.5}, {5.5, 2.5}, {1.5, 2.5}, {1.5, 13.5}, {12.5, 13.5},
                         {15.5, 7.5}},
                        true),
                   1, outline);
    });
}

QPixmap MenuMainWindow(qreal ratio) {
    return Paint(16, 16, ratio, Ground::MenuGrey, [](QPainter& p) {
        // The emblem's strip at a quarter: frame, three holes a side, the triangle.
        const QColor ink = ToQColor(forms::clMaroon);
        StrokeRect(p, QRectF(0.5, 1.5, 15, 13), 1, ink);
        for (int k = 0; k < 3; ++k) {
            p.fillRect(QRectF(3 + 4 * k, 3, 2, 1), ink);
            p.fillRect(QRectF(3 + 4 * k, 12, 2, 1), ink);
        }
        DrawPlay(p, ink, 6, 5, 11, 12);
    });
}

QPixmap MenuStart(qreal ratio) {
    return Paint(16, 16, ratio, Ground::MenuGrey,
                 [](QPainter& p) { DrawPlay(p, ToQColor(forms::clOlive), 5, 2, 14, 14); });
}

QPixmap MenuPause(qreal ratio) {
    return Paint(16, 16, ratio, Ground::MenuGrey, [](QPainter& p) {
        // Light blue on light grey needs a dark edge to be seen at all.
        for (qreal left : {1.0, 9.0}) {
            p.fillRect(QRectF(left, 2, 6, 12), QColor(0, 96, 176));
            p.fillRect(QRectF(left + 1, 3, 4, 10), kSkin);
        }
    });
}

QPixmap MenuStop(qreal ratio) {
    return Paint(16, 16, ratio, Ground::MenuGrey,
                 [](QPainter& p) { DrawStop(p, ToQColor(forms::clMaroon), QRectF(3, 3, 10, 10)); });
}

QPixmap MenuFullScreen(qreal ratio) {
    return Paint(16, 16, ratio, Ground::MenuGrey, [](QPainter& p) {
        const QColor ink(96, 64, 224);
        // Block letters 6 wide and 12 high; the S has its outer corners cut.
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({{1, 2}, {7, 2}, {7, 4}, {3, 4}, {3, 7}, {6, 7}, {6, 9}, {3, 9}, {3, 14}, {1, 14}}));
        p.drawPolygon(QPolygonF({{15, 2}, {15, 4}, {11, 4}, {11, 7}, {14, 7}, {15, 8}, {15, 13}, {14, 14},
                                 {9, 14}, {9, 12}, {13, 12}, {13, 9}, {10, 9}, {9, 8}, {9, 3}, {10, 2}}));
    });
}

// ---- the about box

QPixmap AboutIcon(qreal ratio) {
    // Aliased on purpose: every pixel stays one of the sixteen colours.
    return Paint(
        32, 32, ratio, Ground::Transparent,
        [](QPainter& p) {
            const QColor strip = ToQColor(forms::clNavy), hole = ToQColor(forms::clWhite),
                         frame = ToQColor(forms::clTeal), play = ToQColor(forms::clYellow),
                         shadow = ToQColor(forms::clGray);
            p.fillRect(QRectF(2, 4, 30, 26), shadow);
            p.fillRect(QRectF(1, 3, 30, 26), strip);
            for (int k = 0; k < 5; ++k) {
                p.fillRect(QRectF(2 + 6 * k, 5, 4, 3), hole);
                p.fillRect(QRectF(2 + 6 * k, 24, 4, 3), hole);
            }
            p.fillRect(QRectF(2, 10, 28, 12), frame);
            // Slopes of one in two step evenly without antialiasing.
            DrawPlay(p, play, 12, 11, 21, 22);
        },
        false);
}

}  // namespace orvo::pictures
