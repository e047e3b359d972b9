// Renders every picture into one PNG contact sheet for looking at:
// each picture at 1× and 2×, both zoomed with nearest-neighbour pixels, and
// the main window's pictures in place on their circles.
//   pictures_sheet [out.png [name]]   (default /tmp/orvo-pictures.png)
// With a name, only the pictures whose names contain it; "place" shows only
// the pictures in place.
#include "platform/forms/Colors.h"
#include "platform/forms/Pictures.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

using namespace orvo;
using forms::ToQColor;

namespace {

// A picture to show: draw takes the device pixel ratio, and a fully transparent ground asks for
// the checker instead of a plain colour.
struct Entry {
    const char* name;
    std::function<QPixmap(qreal)> draw;
    QColor ground;
};

// Has to be even: the 2× picture is enlarged by kZoom / 2 to come out as large as the 1× one.
constexpr int kZoom = 8;
constexpr int kRowGap = 10;
constexpr int kColumnGap = 16;
// Ascending. The row height is taken from index 5, the largest size, so a change to the list must
// keep that index right.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

QColor Skin() { return ToQColor(forms::clLightBlue); }

// A 4-px checker shows where a picture is transparent.
void Checker(QPainter& p, const QRect& r) {
    // Lays the light ground, then dark squares 8 apart. Every second row starts 4 further right,
    // and the squares are clipped so that none spills over the edge of r.
    p.fillRect(r, QColor(235, 235, 235));
    for (int y = r.top(); y < r.bottom(); y += 4)
        for (int x = r.left() + ((y - r.top()) / 4 % 2) * 4; x < r.right(); x += 8)
            p.fillRect(QRect(x, y, 4, 4).intersected(r), QColor(205, 205, 205));
}

QImage Zoomed(const QPixmap& pixmap, int factor) {
    QImage image = pixmap.toImage();
    // With the ratio set to 1 the image is drawn at its real pixel count. A 16-pixel picture drawn
    // at 2× has 32 pixels, and a factor of 4 makes it 128. A factor of 1 serves just to drop the
    // ratio.
    image.setDevicePixelRatio(1.0);
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The corner of the main window where the pictures sit, at the given ratio.
QImage InPlace(qreal ratio) {
    QImage image(QSize(150, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Lets the drawing below use the same window coordinates at either ratio; at 2 the image has
    // 300 by 200 pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor skin = Skin(), ink = ToQColor(forms::clLineBlue);
    auto circle = [&](int x, int y, int d) {
        QPen pen(ink, 2);
        p.setPen(pen);
        p.setBrush(skin);
        // The outline is centred on the path. For circle(88, 68, 21) the path runs from 88.5 to
        // 108.5 across, and the pen of width 2 adds one on each side.
        p.drawEllipse(QRectF(x + 0.5, y + 0.5, d - 1, d - 1));
    };
    auto rect = [&](int x, int y, int w, int h) {
        QPen pen(ink, 2);
        // Keeps the corners square; a pen's default join would cut them off.
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(skin);
        p.drawRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
    };
    // Drawn first so that the circles lie over it. It would reach x = 401 and is cut off at the
    // image's edge, 150.
    rect(84, 30, 317, 40);
    circle(0, 0, 99);
    circle(88, 68, 21);
    circle(83, 9, 23);
    circle(1, 1, 21);
    p.drawPixmap(6, 6, pictures::CloseCross(ratio));
    p.drawPixmap(16, 27, pictures::Emblem(ratio));
    p.drawPixmap(88, 16, pictures::OpenFolder(ratio));
    // Without an outline the bar keeps exactly its given size. circle() sets its own pen again
    // afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(107, 57, 289, 9));
    p.drawPixmap(94, 73, pictures::PlaySign(ratio));
    // These circles overlap, as the one before ends at 88 + 21 = 109, past 105. The order of
    // drawing decides which edge stays visible.
    circle(105, 68, 21);
    circle(121, 68, 21);
    p.drawPixmap(110, 74, pictures::PauseSign(ratio));
    p.drawPixmap(126, 73, pictures::StopSign(ratio));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which chooses its platform when constructed. A value already
    // set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/orvo-pictures.png");

    const QColor grey = ToQColor(forms::clSilver), button(225, 225, 225);
    std::vector<Entry> entries = {
        {"WindowIcon", pictures::WindowIcon, Qt::transparent},
        {"CloseCross", pictures::CloseCross, Skin()},
        {"Emblem", pictures::Emblem, Skin()},
        {"OpenFolder", pictures::OpenFolder, Skin()},
        {"PlaySign", pictures::PlaySign, Skin()},
        {"PauseSign", pictures::PauseSign, Skin()},
        {"StopSign", pictures::StopSign, Skin()},
        {"PlayGlyph", pictures::PlayGlyph, button},
        {"PauseGlyph", pictures::PauseGlyph, button},
        {"StopGlyph", pictures::StopGlyph, button},
        {"MenuOpen", pictures::MenuOpen, grey},
        {"MenuMainWindow", pictures::MenuMainWindow, grey},
        {"MenuStart", pictures::MenuStart, grey},
        {"MenuPause", pictures::MenuPause, grey},
        {"MenuStop", pictures::MenuStop, grey},
        {"MenuFullScreen", pictures::MenuFullScreen, grey},
        {"AboutIcon", pictures::AboutIcon, Skin()},
    };

    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Without a name everything is shown. With "place" the list is emptied; with another name it
    // is filtered, case-sensitively, and the in-place part is dropped: "Glyph" leaves three
    // pictures.
    const bool inPlace = only.isEmpty() || only == QLatin1String("place");
    if (only == QLatin1String("place")) entries.clear();
    if (!inPlace)
        std::erase_if(entries, [&](const Entry& e) { return !QString::fromLatin1(e.name).contains(only); });

    const int nameWidth = 130;
    int height = kRowGap, width = 0;
    // This pass only measures, because the sheet needs its size before anything can be painted.
    // Its sums have to match the steps of the painting loop below.
    for (const Entry& e : entries) {
        const QPixmap one = e.draw(1.0);
        const QSize s = one.size();
        // 1×, 2×, and both zoomed to the same size.
        const int w = nameWidth + 3 * s.width() + 2 * kColumnGap + 2 * (kZoom * s.width() + kColumnGap);
        // For a picture 16 wide, w is 130 + 48 + 32 + 2 * (128 + 16) = 498, which is where x
        // stands after the four images are put.
        width = std::max(width, w);
        height += kZoom * s.height() + kRowGap;
    }
    // The factors 4 and 2 make both views 600 by 400, so they can be compared side by side.
    const QImage place1 = Zoomed(QPixmap::fromImage(InPlace(1.0)), 4);
    const QImage place2 = Zoomed(QPixmap::fromImage(InPlace(2.0)), 2);
    // Room for the icon row and the in-place row: 256 + 10 + 400 + 10 = 676.
    if (inPlace) height += kIconSizes[5] + kRowGap + place1.height() + kRowGap;
    width = std::max(width, nameWidth + place1.width() + kColumnGap + place2.width() + kColumnGap);

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setFont(QFont("DejaVu Sans", 9));
    int y = kRowGap;
    for (const Entry& e : entries) {
        const QPixmap one = e.draw(1.0), two = e.draw(2.0);
        const QSize s = one.size();
        p.setPen(Qt::black);
        p.drawText(QRect(8, y, nameWidth - 8, 30), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("%1\n%2×%3").arg(e.name).arg(s.width()).arg(s.height()));
        int x = nameWidth;
        // Works on the loop's own x and y: each call paints at the current place and moves x on
        // for the next.
        const auto put = [&](const QImage& image) {
            const QRect r(QPoint(x, y), image.size());
            if (e.ground.alpha() == 0)
                Checker(p, r);
            else
                p.fillRect(r, e.ground);
            p.drawImage(r.topLeft(), image);
            x += image.width() + kColumnGap;
        };
        put(Zoomed(one, 1));
        put(Zoomed(two, 1));
        put(Zoomed(one, kZoom));
        put(Zoomed(two, kZoom / 2));
        y += kZoom * s.height() + kRowGap;
    }
    if (inPlace) {
        p.setPen(Qt::black);
        p.drawText(QRect(8, y, nameWidth - 8, 40), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("ApplicationIcon\n16…256"));
        const QIcon icon = pictures::ApplicationIcon();
        int x = nameWidth;
        for (int size : kIconSizes) {
            Checker(p, QRect(x, y, size, size));
            p.drawPixmap(x, y, icon.pixmap(QSize(size, size), 1.0));
            x += size + kColumnGap;
        }
        y += kIconSizes[5] + kRowGap;
        p.drawText(QRect(8, y, nameWidth - 8, 40), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("in place\n1× ×4, 2× ×2"));
        p.drawImage(nameWidth, y, place1);
        p.drawImage(nameWidth + place1.width() + kColumnGap, y, place2);
    }
    // Painting has to be finished before the image is saved.
    p.end();
    // The format follows from the file name's ending. A failed write is reported on stderr and
    // gives exit code 1.
    if (!sheet.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
