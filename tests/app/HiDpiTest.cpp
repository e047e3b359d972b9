// The windows on a scaled screen, read from the screen itself in its own
// pixels: the picture fills the video window and the full-screen layout,
// the control window's shape follows its painting, clicks at the screen's
// pixels land on the control drawn there, and dialogs and the menu are whole.
//
// The run's scale comes from its environment (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS or Xft.dpi); ORVO_EXPECT_RATIO says which scale
// that must give, so a setting that did not take fails instead of passing at
// 1×. ORVO_SHOT_TAG names the run's screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "Display/Display.h"
#include "FileInfo/FileInfo.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menu.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

bool OnX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

qreal Ratio() { return qApp->devicePixelRatio(); }

// A window's place on the screen in the screen's pixels, as the X server has it.
QRect DeviceRect(QWidget* w) { return x::ClientRect(xcb_window_t(w->winId())); }

QImage Shown(QWidget* window) {
    return OnX() ? RootPixels(DeviceRect(window)) : window->grab().toImage();
}

void Shot(const QImage& image, const QString& what) {
    const QString tag = QString::fromLocal8Bit(qgetenv("ORVO_SHOT_TAG"));
    image.save(x::ShotName(QStringLiteral("hidpi-") + what + QStringLiteral("-") + tag));
}

bool White(QRgb p) { return qGray(p) > 128; }

// Where a frame of the test clips lies in an image, found from its bars
// alone: the edges of the white bars of frame n on the row y lie at
// left + k × width / 10 for the bar boundaries k where a bit changes.
struct Extent {
    double Left = 0, Width = 0;
};

std::optional<Extent> PictureAcross(const QImage& image, int y, int n) {
    std::vector<int> boundaries;  // bar boundaries 0..10 where the colour changes
    for (int k = 0; k <= kFrameCodeBars; ++k) {
        const bool before = k > 0 && (n >> (k - 1) & 1);
        const bool after = k < kFrameCodeBars && (n >> k & 1);
        if (before != after) boundaries.push_back(k);
    }
    std::vector<int> edges;  // columns where the row turns white or black
    for (int x = 1; x < image.width(); ++x)
        if (White(image.pixel(x, y)) != White(image.pixel(x - 1, y))) edges.push_back(x);
    if (White(image.pixel(0, y))) edges.insert(edges.begin(), 0);
    if (White(image.pixel(image.width() - 1, y))) edges.push_back(image.width());
    if (boundaries.size() < 2 || edges.size() != boundaries.size()) return std::nullopt;
    const double width = double(edges.back() - edges.front()) * kFrameCodeBars /
                         double(boundaries.back() - boundaries.front());
    return Extent{edges.front() - boundaries.front() * width / kFrameCodeBars, width};
}

// The rows a white bar of frame n covers in the column through its middle.
std::optional<Extent> PictureDown(const QImage& image, const Extent& across, int n) {
    int k = 0;
    while (k < kFrameCodeBars && !(n >> k & 1)) ++k;
    if (k == kFrameCodeBars) return std::nullopt;
    const int x = int(across.Left + (k + 0.5) * across.Width / kFrameCodeBars);
    if (x < 0 || x >= image.width()) return std::nullopt;
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (White(image.pixel(x, y))) {
            top = std::min(top, y);
            bottom = y;
        }
    if (bottom < 0) return std::nullopt;
    return Extent{double(top), double(bottom - top + 1)};
}

// Compression blurs the bars' edges by a pixel or two of the clip, which
// are more of the screen's on a scaled one.
double Slack() { return 3 * Ratio(); }

// The picture of frame n lies exactly over the rectangle of the image.
void ExpectPictureOver(const QImage& image, const QRect& expected, int n, const char* where) {
    ASSERT_FALSE(image.isNull()) << where;
    for (int y : {expected.top() + 2, expected.center().y(), expected.bottom() - 2}) {
        const auto across = PictureAcross(image, y, n);
        ASSERT_TRUE(across) << where << ": the bars of frame " << n << " are not on row " << y;
        EXPECT_NEAR(across->Left, expected.left(), Slack()) << where << ", row " << y;
        EXPECT_NEAR(across->Width, expected.width(), Slack()) << where << ", row " << y;
        const auto down = PictureDown(image, *across, n);
        ASSERT_TRUE(down) << where;
        EXPECT_NEAR(down->Left, expected.top(), 1) << where;
        EXPECT_NEAR(down->Width, expected.height(), 1) << where;
    }
}

void OpenAndPlay(const std::string& clip) {
    OpenFile(Clip(clip));
    Form1->Image3->Click();
    ASSERT_TRUE(Form2->isVisible());
}

QSize DeviceSize(QSize logical) {
    return QSize(qRound(logical.width() * Ratio()), qRound(logical.height() * Ratio()));
}

// Pauses once the picture shows a frame with enough bits to place it, and
// returns what the screen shows once it has held still for a while.
QImage PauseOnAFrame(const std::function<QImage()>& read) {
    EXPECT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() >= 40; }));
    Form2->N4->Click();
    QImage last;
    QElapsedTimer still;
    EXPECT_TRUE(WaitUntil([&] {
        const QImage now = read();
        if (now.isNull() || now != last || Form1->MediaPlayer1->Mode() != orvo::MediaMode::Paused) {
            last = now;
            still.start();
            return false;
        }
        return still.elapsed() > 300;
    })) << "the paused picture never stood still";
    return last;
}

// The frame number, read where the program has put its panel; where the
// picture lies is checked from the bars themselves.
int FrameOverThePanel(const QImage& shown) {
    const QRect panel = Form2->Panel1->geometry();
    const QRect read(QPoint(qRound(panel.x() * Ratio()), qRound(panel.y() * Ratio())), DeviceSize(panel.size()));
    return DecodeFrameNumber(shown.copy(read));
}

}  // namespace

TEST(Scale, IsTheOneTheRunAskedFor) {
    const QByteArray expected = qgetenv("ORVO_EXPECT_RATIO");
    ASSERT_FALSE(expected.isEmpty()) << "ORVO_EXPECT_RATIO names the scale this run must have";
    EXPECT_DOUBLE_EQ(Ratio(), expected.toDouble());
    const QByteArray direct = qgetenv("ORVO_EXPECT_DIRECT");
    if (!direct.isEmpty()) {
        OpenAndPlay("clip640.avi");
        EXPECT_EQ(Form1->MediaPlayer1->Surface()->Direct(), direct == "1");
        Form1->SpeedButton4Click(nullptr);
    }
}

TEST(VideoWindow, ThePictureFillsTheWholeWindowInTheScreensPixels) {
    OpenAndPlay("clip640.avi");
    const QSize device = DeviceSize(QSize(640, 480));
    if (OnX()) {
        ASSERT_TRUE(WaitUntil([&] { return DeviceRect(Form2).size() == device; }))
            << "the video window is " << DeviceRect(Form2).width() << "x" << DeviceRect(Form2).height();
    }
    const QImage shown = PauseOnAFrame([] { return Shown(Form2); });
    const int n = FrameOverThePanel(shown);
    ASSERT_GT(n, 0);
    ASSERT_EQ(shown.size(), device);
    // Rendered at that size, not blown up from the clip's.
    EXPECT_EQ(Form1->MediaPlayer1->Surface()->Frame().size(), device);
    ExpectPictureOver(shown, QRect(QPoint(0, 0), device), n, "the video window");
    Shot(shown, QStringLiteral("video"));
    Form1->SpeedButton4Click(nullptr);
}

// The fit counts the layout's pixels, as every other place and size of the
// windows does; the picture is then rendered at the screen's resolution.
TEST(FullScreen, CoversTheScreenWithThePictureCentred) {
    OpenAndPlay("clip640.avi");
    Form2->N7->Click();
    const QRect screen(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size() * Ratio());
    if (OnX()) {
        ASSERT_TRUE(WaitUntil([&] { return DeviceRect(Form2).contains(screen); }))
            << "the full-screen window does not cover the " << screen.width() << "x" << screen.height() << " screen";
    }
    const QImage shown = PauseOnAFrame([&] { return OnX() ? RootPixels(screen) : Form2->grab().toImage(); });
    const int n = FrameOverThePanel(shown);
    ASSERT_GT(n, 0);
    Shot(shown, QStringLiteral("fullscreen"));
    const auto across = PictureAcross(shown, shown.height() / 2, n);
    ASSERT_TRUE(across) << "no picture of frame " << n << " across the screen";
    const auto down = PictureDown(shown, *across, n);
    ASSERT_TRUE(down) << "frame " << n;
    // Centred both ways, as wide or as high as the screen, in the clip's shape.
    EXPECT_NEAR(across->Left, shown.width() - (across->Left + across->Width), Slack()) << "frame " << n;
    EXPECT_NEAR(down->Left, shown.height() - (down->Left + down->Width), 1) << "frame " << n;
    EXPECT_TRUE(std::abs(across->Width - shown.width()) <= Slack() || std::abs(down->Width - shown.height()) <= 1)
        << "the picture is " << across->Width << "x" << down->Width << ", frame " << n;
    EXPECT_NEAR(across->Width / down->Width, 640.0 / 480.0, 0.01) << "frame " << n;
    Form2->N7->Click();
    Form1->SpeedButton4Click(nullptr);
}

// The control window on the screen, against a root of a colour the skin
// never has: each pixel at the shape's edge shows the figures' pen, not the
// fill beside it, and no pen the window paints lies outside the shape.
TEST(ControlWindow, ItsShapeFollowsItsPaintingAndClicksLandOnThePictureDrawnThere) {
    if (!OnX()) GTEST_SKIP() << "the shape is the X server's";
    xcb_connection_t* c = x::Connection();
    const std::uint32_t magenta = 0xff00ff;
    xcb_change_window_attributes(c, x::Root(c), XCB_CW_BACK_PIXEL, &magenta);
    xcb_clear_area(c, 0, x::Root(c), 0, 0, 0, 0);
    xcb_flush(c);
    // Beside the video window, which opens at the screen's corner.
    Form1->move(700, 500);
    ASSERT_TRUE(WaitExposed(Form1));
    const QPoint place(qRound(700 * Ratio()), qRound(500 * Ratio()));
    ASSERT_TRUE(WaitUntil([&] { return DeviceRect(Form1).topLeft() == place; }));
    const QRect at = DeviceRect(Form1);
    ASSERT_EQ(at.size(), DeviceSize(QSize(423, 194)));
    // How much of the pen blue (red 0) against the light blue (red 166) a pixel holds.
    const auto ink = [](QRgb p) { return (166.0 - qRed(p)) / 166.0; };
    // Fill at the shape's edge, and pen outside it, for a shape given by
    // what a pixel of the window shows.
    struct Misfit {
        int Gaps = 0, Cuts = 0;
    };
    const auto misfit = [&](const QImage& seen, const QImage& painted, const std::function<bool(int, int)>& inside) {
        Misfit m;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x) {
                if (!inside(x, y)) {
                    m.Cuts += ink(painted.pixel(x, y)) > 0.5;
                    continue;
                }
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                m.Gaps += edge && ink(seen.pixel(x, y)) < 0.2;
            }
        return m;
    };
    const auto paint = [&](qreal ratio) {
        QImage painted(ratio == 1.0 ? QSize(423, 194) : DeviceSize(QSize(423, 194)), QImage::Format_RGB32);
        painted.setDevicePixelRatio(ratio);
        Form1->render(&painted, QPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
        return painted;
    };
    // The unscaled window's own slivers and antialiased rims are the design's:
    // its fill at the shape's edge read from the skin's reference screenshot
    // (on a black root), its pen outside the shape from its unscaled
    // painting. A scaled window may have as many, in proportion, and no more.
    const QImage reference =
        QImage(QStringLiteral(ORVO_SOURCE_DIR "/tests/Orvo/reference/main-start.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), QSize(423, 194));
    const QImage painted1 = paint(1.0);
    const QRegion shape1 = Form1->Shape().At(1.0);
    Misfit unscaled;
    unscaled.Gaps = misfit(reference, reference, [&](int x, int y) {
        return reference.rect().contains(x, y) && (reference.pixel(x, y) & 0xffffff) != 0;
    }).Gaps;
    unscaled.Cuts = misfit(painted1, painted1, [&](int x, int y) { return shape1.contains(QPoint(x, y)); }).Cuts;
    const QImage painted = paint(Ratio());
    const auto onShape = [&](const QImage& seen, int x, int y) {
        return x >= 0 && y >= 0 && x < seen.width() && y < seen.height() && (seen.pixel(x, y) & 0xffffff) != magenta;
    };
    // Read once the screen shows the window painted and still: before that
    // (an unpainted, black window) it has neither fill nor pen out of place.
    const auto showsPainting = [&](const QImage& seen) {
        if (seen.size() != painted.size()) return false;
        int same = 0, on = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                if (onShape(seen, x, y)) {
                    ++on;
                    same += seen.pixel(x, y) == painted.pixel(x, y);
                }
        return on > 0 && same >= 0.9 * on;
    };
    QImage shown, last;
    QElapsedTimer still;
    EXPECT_TRUE(WaitUntil([&] {
        shown = RootPixels(DeviceRect(Form1));
        if (!showsPainting(shown) || shown != last) {
            last = shown;
            still.start();
            return false;
        }
        return still.elapsed() > 300;
    })) << "the control window never showed its painting and stood still";
    Shot(shown, QStringLiteral("control"));
    // Scaled, the shape is made in the screen's pixels and follows the
    // figures at least as closely as the unscaled one: no more fill at its
    // (longer) edge than the unscaled window shows. Measured: 426 unscaled;
    // 316 at 2x and 229 at 1.5x; a shape blown up from the unscaled one
    // leaves 725 and 535.
    const Misfit scaled = misfit(shown, painted, [&](int x, int y) { return onShape(shown, x, y); });
    EXPECT_LE(scaled.Gaps, unscaled.Gaps) << "pixels of fill at the shape's edge";
    EXPECT_LE(scaled.Cuts, Ratio() * (unscaled.Cuts + 2)) << "pixels of pen outside the shape; unscaled "
                                                          << unscaled.Cuts;

    // A press at the screen's pixels on the track seeks to that place: at
    // half the track's travel, half the clip.
    OpenAndPlay("clip640-20s.avi");
    const auto toScreen = [&](double x, double y) {
        const QRect now = DeviceRect(Form1);
        return QPoint(now.x() + int(x * Ratio()), now.y() + int(y * Ratio()));
    };
    const int travel = Form1->Shape1->Width() - Form1->Shape2->Width();
    ASSERT_EQ(XMoveTo(toScreen(Form1->Shape1->Left() + travel / 2.0 + 0.5, Form1->Shape1->Top() + 4.5)), 0);
    ASSERT_EQ(XDo({"click", "1"}), 0);
    const int half = Form1->MediaLength / 2;
    EXPECT_TRUE(WaitUntil([&] { return std::abs(Form1->MediaPlayer1->Position() - half) <= 25; }))
        << "at " << Form1->MediaPlayer1->Position() << " of " << Form1->MediaLength;
    // A click on the pause picture pauses.
    ASSERT_EQ(XMoveTo(toScreen(Form1->Image4->Left() + 5.5, Form1->Image4->Top() + 5.5)), 0);
    ASSERT_EQ(XDo({"click", "1"}), 0);
    EXPECT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Mode() == orvo::MediaMode::Paused; }));
    Form1->SpeedButton4Click(nullptr);
}

// Every control of a dialog that shows in it and every item of the menu
// lies inside its window, and the window inside the screen, at the
// screen's own pixels.
void ExpectWhole(QWidget* window, const char* what) {
    const QRect screen(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size() * Ratio());
    const QRect at = DeviceRect(window);
    EXPECT_TRUE(screen.contains(at)) << what << " reaches off the screen";
    EXPECT_EQ(at.size(), DeviceSize(window->size())) << what;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->isWindow()) continue;
        const QRect r(child->mapTo(window, QPoint(0, 0)), child->size());
        // Controls the design keeps wholly outside a window (the settings
        // dialog's cue lists) are never seen, so never cut.
        if (!window->rect().intersects(r)) continue;
        EXPECT_TRUE(window->rect().contains(r)) << what << ": " << child->metaObject()->className() << " cut";
    }
}

// Checks the modal window that comes while show runs, and closes it.
template <class Window>
void ExpectWholeWhenShown(const std::function<void()>& show, const QString& shot, const char* what) {
    const auto done = OnModal<Window>([&](Window* dialog) {
        EXPECT_TRUE(WaitExposed(dialog));
        QImage shown;
        EXPECT_TRUE(WaitUntil([&] {
            shown = RootPixels(DeviceRect(dialog));
            return !shown.isNull();
        })) << what;
        ExpectWhole(dialog, what);
        if (!shot.isEmpty()) Shot(shown, shot);
        if (auto* form = dynamic_cast<orvo::forms::Form*>(dialog))
            form->Close();
        else
            dialog->close();
    });
    show();
    EXPECT_TRUE(WaitUntil([&] { return *done && !QApplication::activeModalWidget(); })) << what << " did not come";
}

TEST(Dialogs, TheDialogsAndTheMenuAreWhole) {
    if (!OnX()) GTEST_SKIP() << "read from the X server";
    const struct {
        orvo::forms::MenuItem* Item;
        const char* Shot;
        const char* What;
    } dialogs[] = {
        {Form2->N13, "dialog", "the file information dialog"},
        {Form2->N9, "about", "the about box"},
        {Form2->N14, "playlist", "the playlist window"},
        {Form2->N16, "subtitles", "the subtitle settings dialog"},
    };
    for (const auto& d : dialogs)
        ExpectWholeWhenShown<QWidget>([&] { d.Item->Click(); }, QString::fromLatin1(d.Shot), d.What);

    // The open dialog, from a click at the screen's pixels on the folder picture.
    const QRect control = DeviceRect(Form1);
    const QPoint folder(control.x() + int((Form1->Image7->Left() + 8.5) * Ratio()),
                        control.y() + int((Form1->Image7->Top() + 5.5) * Ratio()));
    ExpectWholeWhenShown<QFileDialog>([&] {
        ASSERT_EQ(XMoveTo(folder), 0);
        ASSERT_EQ(XDo({"click", "1"}), 0);
    }, QStringLiteral("open"), "the open dialog from the folder picture");

    const QRect at = DeviceRect(Form1);
    ASSERT_EQ(XMoveTo(at.topLeft() + QPoint(int(300 * Ratio()), int(50 * Ratio()))), 0);
    ASSERT_EQ(XDo({"click", "3"}), 0);
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    })) << "no menu";
    for (QAction* action : menu->actions())
        EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(action))) << action->text().toStdString();
    ExpectWhole(menu, "the menu");
    QImage shown;
    ASSERT_TRUE(WaitUntil([&] {
        shown = RootPixels(DeviceRect(menu));
        return !shown.isNull() && qGray(shown.pixel(shown.width() / 2, shown.height() - 2)) > 0;
    }));
    Shot(shown, QStringLiteral("menu"));
    menu->close();
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
