/*
 * Draws the pictures at ratios 1 and 2 and judges them by their pixels, with no reference images
 * to compare against. Tables pair a drawing function with the size or colour expected of it, and
 * the tests loop over them, with a trace naming the picture and ratio that failed. For the colour
 * checks Pixels brings a pixmap to one fixed format and Histogram counts its colours. The
 * application's icon is checked through the sizes it offers, and ratios that make no sense must
 * throw.
 */
#include "platform/forms/Pictures.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

using namespace orvo::pictures;

namespace {

using Draw = std::function<QPixmap(qreal)>;

// Holds the function and not its result, because a QPixmap may be made only once the GUI
// application exists, while these tables are filled before main runs.
struct Picture {
    const char* name;
    Draw draw;
    // Multiplied by the ratio this gives the device pixels: {66, 48} at 2x must be 132 by 96.
    QSize size;  // logical pixels, as the windows lay them out
};

const Picture kAll[] = {
    {"WindowIcon", WindowIcon, {16, 16}},
    {"CloseCross", CloseCross, {11, 11}},
    {"Emblem", Emblem, {66, 48}},
    {"OpenFolder", OpenFolder, {16, 10}},
    {"PlaySign", PlaySign, {12, 11}},
    {"PauseSign", PauseSign, {10, 10}},
    {"StopSign", StopSign, {11, 11}},
    {"PlayGlyph", PlayGlyph, {16, 16}},
    {"PauseGlyph", PauseGlyph, {16, 16}},
    {"StopGlyph", StopGlyph, {16, 16}},
    {"MenuOpen", MenuOpen, {16, 16}},
    {"MenuMainWindow", MenuMainWindow, {16, 16}},
    {"MenuStart", MenuStart, {16, 16}},
    {"MenuPause", MenuPause, {16, 16}},
    {"MenuStop", MenuStop, {16, 16}},
    {"MenuFullScreen", MenuFullScreen, {16, 16}},
    {"AboutIcon", AboutIcon, {32, 32}},
};

// The main window's pictures, drawn in the skin's blue for its light-blue ground.
const Picture kSkin[] = {
    {"CloseCross", CloseCross, {11, 11}}, {"Emblem", Emblem, {66, 48}},       {"OpenFolder", OpenFolder, {16, 10}},
    {"PlaySign", PlaySign, {12, 11}},     {"PauseSign", PauseSign, {10, 10}}, {"StopSign", StopSign, {11, 11}},
};

// qRgb sets alpha to 255, so only an opaque grey pixel equals this.
const QRgb kMenuGrey = qRgb(192, 192, 192);

// Takes degrees, both ends included. When from is greater than to, the range runs through 0: 350
// to 10 accepts 355 and 5 but not 180. A grey has hue -1, so h is -360, which passes the wrapped
// test. A caller with such a range must check the saturation too.
bool Hue(const QColor& c, double from, double to) {
    const double h = c.hsvHueF() * 360.0;
    return from <= to ? (h >= from && h <= to) : (h >= from || h <= to);
}

// Colour names as a person would read them off the menu.
bool IsYellow(const QColor& c) { return Hue(c, 40, 65) && c.hsvSaturationF() >= 0.6 && c.valueF() >= 0.85; }
// The upper limit on the value parts olive from yellow: (128, 128, 0) has hue 60 and value 0.5 and
// passes, while (255, 255, 0) has the same hue but value 1 and fails.
bool IsOlive(const QColor& c) {
    return Hue(c, 50, 70) && c.hsvSaturationF() >= 0.6 && c.valueF() >= 0.35 && c.valueF() <= 0.65;
}
// (128, 0, 0) has hue 0, which is inside only because the range wraps. The saturation limit turns
// away greys, whose missing hue would pass.
bool IsDarkRed(const QColor& c) {
    return Hue(c, 350, 10) && c.hsvSaturationF() >= 0.7 && c.valueF() >= 0.35 && c.valueF() <= 0.7;
}
// The upper limit on saturation keeps strong blues out: the skin's (0, 128, 192) has hue 200 but
// saturation 1.
bool IsLightBlue(const QColor& c) {
    return Hue(c, 195, 225) && c.hsvSaturationF() >= 0.15 && c.hsvSaturationF() <= 0.6 && c.valueF() >= 0.85;
}
bool IsVioletBlue(const QColor& c) { return Hue(c, 235, 265) && c.hsvSaturationF() >= 0.4 && c.valueF() >= 0.5; }

// One format without premultiplied alpha lets pixel values be compared directly with qRgb
// constants. The image is in device pixels, so a 16 by 16 picture at 2x gives 32 by 32.
QImage Pixels(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

// Colour counts, in unpremultiplied ARGB.
std::map<QRgb, int> Histogram(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    return counts;
}

}  // namespace

TEST(Pictures, EachHasItsLogicalSizeAndRatioScaledPixels) {
    for (const Picture& picture : kAll) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << picture.name << " at " << ratio << "x");
            const QPixmap pixmap = picture.draw(ratio);
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(picture.size));
            // Both sizes are needed: a pixmap with doubled pixels but its ratio left at 1 would be
            // laid out twice as large.
            EXPECT_EQ(pixmap.size(), picture.size * ratio);
        }
    }
}

TEST(Pictures, NoneIsBlank) {
    for (const Picture& picture : kAll) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << picture.name << " at " << ratio << "x");
            const QImage image = Pixels(picture.draw(ratio));
            const std::map<QRgb, int> counts = Histogram(image);
            // The ground is transparent or, for the menu, its grey.
            int ink = 0;
            // Half-transparent edge pixels count as ink too; only fully clear ones and the exact
            // grey are left out.
            for (const auto& [rgb, n] : counts)
                if (qAlpha(rgb) != 0 && rgb != kMenuGrey) ink += n;
            // A tenth of the area, rounded down: 25 of 256 pixels for a 16 by 16 picture at 1x,
            // 102 of 1024 at 2x.
            EXPECT_GE(ink, image.width() * image.height() / 10);
            // The ground counts as a colour here, so one ink on a clear ground is enough. A filled
            // square would pass the ink check and fail this one.
            EXPECT_GE(counts.size(), 2u) << "one flat colour is no picture";
        }
    }
}

TEST(Pictures, SkinPicturesAreSkinBlueOnTransparent) {
    const QRgb blue = qRgb(0, 128, 192);
    for (const Picture& picture : kSkin) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << picture.name << " at " << ratio << "x");
            const QImage image = Pixels(picture.draw(ratio));
            int clear = 0, solid = 0, foreign = 0;
            for (const auto& [rgb, n] : Histogram(image)) {
                if (qAlpha(rgb) == 0) clear += n;
                // Pixels with alpha from 1 to 254 fall in none of the three counts, so smoothed
                // edges are allowed and their colour is not judged.
                if (qAlpha(rgb) == 255) (rgb == blue ? solid : foreign) += n;
            }
            EXPECT_GT(clear, 0) << "the window's colour must show through";
            EXPECT_GT(solid, 0);
            EXPECT_EQ(foreign, 0) << "every solid pixel is the skin's blue";
        }
    }
}

TEST(Pictures, MenuPicturesShowTheirColourOnLightGrey) {
    const struct {
        const char* name;
        Draw draw;
        const char* colour;
        // Decides the case; the colour's name beside it only serves the failure message.
        bool (*is)(const QColor&);
    } cases[] = {
        {"MenuOpen", MenuOpen, "yellow", IsYellow},
        {"MenuMainWindow", MenuMainWindow, "dark red", IsDarkRed},
        {"MenuStart", MenuStart, "olive", IsOlive},
        {"MenuPause", MenuPause, "light blue", IsLightBlue},
        {"MenuStop", MenuStop, "dark red", IsDarkRed},
        {"MenuFullScreen", MenuFullScreen, "violet-blue", IsVioletBlue},
    };
    for (const auto& c : cases) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio << "x");
            const QPixmap pixmap = c.draw(ratio);
            EXPECT_FALSE(pixmap.hasAlphaChannel()) << "menu pictures are plain 24-bit colour";
            const QImage image = Pixels(pixmap);
            const int w = image.width() - 1, h = image.height() - 1;
            // The last pixel is at width - 1, so at 2x the corners of a 16 by 16 picture are at 0
            // and 31.
            for (QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
                EXPECT_EQ(image.pixel(corner), kMenuGrey) << "corner " << corner.x() << "," << corner.y();

            std::map<QRgb, int> counts = Histogram(image);
            const int ground = counts[kMenuGrey];
            // The ground's count must be read before this, and the grey must go, or it would win
            // as the dominant colour.
            counts.erase(kMenuGrey);
            // Must stop the test here: with nothing left, begin() below could not be dereferenced.
            ASSERT_FALSE(counts.empty());
            auto dominant = counts.begin();
            for (auto it = counts.begin(); it != counts.end(); ++it)
                if (it->second > dominant->second) dominant = it;
            EXPECT_GT(ground, dominant->second) << "the ground is the commonest colour";
            const QColor colour = QColor::fromRgb(dominant->first);
            EXPECT_TRUE(c.is(colour)) << "dominant " << qPrintable(colour.name()) << " is not " << c.colour;
        }
    }
}

TEST(Pictures, AboutIconUsesOnlyTheSixteenClassicColours) {
    const std::set<QRgb> classic = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "at " << ratio << "x");
        for (const auto& [rgb, n] : Histogram(Pixels(AboutIcon(ratio)))) {
            // The classic colours are all opaque, so a half-transparent pixel is neither clear nor
            // in the set and fails. The icon may have no smoothed edges.
            const bool clear = qAlpha(rgb) == 0;
            EXPECT_TRUE(clear || classic.count(rgb))
                << n << " pixels of " << qPrintable(QColor::fromRgba(rgb).name(QColor::HexArgb));
        }
    }
}

TEST(Pictures, ApplicationIconOffersEveryDesktopSize) {
    const QIcon icon = ApplicationIcon();
    std::set<int> sizes;
    for (const QSize& s : icon.availableSizes()) {
        EXPECT_EQ(s.width(), s.height());
        sizes.insert(s.width());
    }
    // Comparing whole sets catches a missing size as well as an extra one.
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
    for (int size : sizes) {
        SCOPED_TRACE(size);
        // The ratio is given as 1, so that the pixels asked for do not depend on the screen. QIcon
        // may return less than was asked, which the size check below would show.
        const QImage image = Pixels(icon.pixmap(QSize(size, size), 1.0));
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_GE(Histogram(image).size(), 2u);
    }
}

TEST(Pictures, RefuseANonsenseRatio) {
    // NaN compares false with everything, so a plain test for zero or less would let it through,
    // and infinity is positive. Each needs its own refusal.
    for (qreal ratio : {0.0, -1.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity()}) {
        SCOPED_TRACE(ratio);
        EXPECT_THROW(CloseCross(ratio), std::invalid_argument);
        EXPECT_THROW(MenuStart(ratio), std::invalid_argument);
    }
}
