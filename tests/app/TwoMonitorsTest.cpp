// The windows on two monitors side by side, as Xorg's dummy driver gives
// them: DUMMY0, 1280 × 800 at +0+0, and DUMMY1, 1920 × 1080 at +1280+0, the
// primary on the side ORVO_PRIMARY names, each at the scale the run's
// QT_SCREEN_SCALE_FACTORS gives it; DUMMY2, off at the start, is a third
// monitor to plug in. Everything is read from the X server in its own
// pixels: where the windows lie against the monitors, and that the picture
// fills its window.
#include <gtest/gtest.h>

#include <QProcess>
#include <functional>
#include <QScreen>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "common/Geometry.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/SubtitleFiles.h"
#include "support/SurfacePicture.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

struct Output {
    const char* Name;
    QRect Rect;  // in the X server's pixels
};
const Output kLeft{"DUMMY0", {0, 0, 1280, 800}};
const Output kRight{"DUMMY1", {1280, 0, 1920, 1080}};
// Off at the start; a test plugs it in right of DUMMY1.
const Output kThird{"DUMMY2", {3200, 0, 1024, 768}};

bool PrimaryOnTheRight() { return qgetenv("ORVO_PRIMARY") == "right"; }
const Output& Primary() { return PrimaryOnTheRight() ? kRight : kLeft; }
const Output& Other() { return PrimaryOnTheRight() ? kLeft : kRight; }

// The screen Qt has over a monitor: its place is the monitor's, its size
// the monitor's in the layout's pixels.
QScreen* ScreenOver(const QRect& monitor) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().topLeft() == monitor.topLeft()) return s;
    return nullptr;
}

qreal RatioOn(const QRect& monitor) {
    const QScreen* s = ScreenOver(monitor);
    return s ? s->devicePixelRatio() : 1.0;
}

QSize Device(QSize logical, qreal ratio) { return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)); }

QRect DeviceRect(QWidget* w) { return x::ClientRect(static_cast<xcb_window_t>(w->winId())); }
QRect FrameDeviceRect(QWidget* w) { return x::FrameRect(static_cast<xcb_window_t>(w->winId())); }

QString Text(const QRect& r) {
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// A point of the X server in the layout's pixels: the monitors' corners are
// the same in both, their insides scaled.
QPoint Logical(QPoint device) {
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect native(s->geometry().topLeft(), Device(s->geometry().size(), s->devicePixelRatio()));
        if (native.contains(device)) {
            const QPoint in = device - native.topLeft();
            return native.topLeft() + QPoint(qRound(in.x() / s->devicePixelRatio()), qRound(in.y() / s->devicePixelRatio()));
        }
    }
    return device;
}

// The window lies where it should on the X server, the window manager has
// sent all its answers, and the program, having read them, agrees on its
// place and size: a move made before that could be taken by the program
// for one to where it is.
bool WaitSettled(QWidget* w, const std::function<bool(const QRect&)>& where) {
    const auto window = static_cast<xcb_window_t>(w->winId());
    return WaitUntil([&] {
        if (!where(FrameDeviceRect(w)) || !x::WindowManagerRoundTrip(window)) return false;
        QGuiApplication::sync();
        const QRect frame = FrameDeviceRect(w);
        return where(frame) && w->frameGeometry().topLeft() == Logical(frame.topLeft()) &&
               Device(w->size(), w->devicePixelRatioF()) == DeviceRect(w).size();
    });
}

// Puts a window's top-left corner at a point of a monitor, given in the
// monitor's own pixels, as a user who moved it there with the window
// manager would: the program hears of it from the X server. Like the user,
// the move waits until the window stands where the program put it.
void MoveOnto(QWidget* w, const QRect& monitor, QPoint offset) {
    ASSERT_TRUE(WaitSettled(w, [](const QRect&) { return true; })) << "the window never settled";
    const QPoint to = monitor.topLeft() + offset;
    ASSERT_EQ(XDo({"windowmove", "--sync", QString::number(w->winId()), QString::number(to.x()), QString::number(to.y())}),
              0);
}

bool WaitWindowAt(QWidget* w, const QRect& device, const char* what) {
    const bool at = WaitSettled(w, [&](const QRect&) { return DeviceRect(w) == device; });
    if (!at) ADD_FAILURE() << what << " at " << Text(DeviceRect(w)).toStdString() << ", not "
                           << Text(device).toStdString() << "; the program has it at "
                           << Text(w->frameGeometry()).toStdString();
    return at;
}

// Wholly on the monitor, and there of the size given in the server's pixels
// where one is given: the program sizes a window anew once it has heard
// that it went onto a monitor of another scale.
bool WaitWindowOn(QWidget* w, const QRect& monitor, const char* what, QSize size = {}) {
    const bool on = WaitSettled(w, [&](const QRect& frame) {
        return monitor.contains(frame) && (size.isEmpty() || DeviceRect(w).size() == size);
    });
    if (!on) ADD_FAILURE() << what << " at " << Text(FrameDeviceRect(w)).toStdString() << ", not wholly on "
                           << Text(monitor).toStdString()
                           << (size.isEmpty() ? std::string() : " at " + std::to_string(size.width()) + "x" +
                                                                    std::to_string(size.height()))
                           << "; the program has it at " << Text(w->frameGeometry()).toStdString();
    return on;
}

void OpenAndPlay(const std::string& clip) {
    OpenFile(Clip(clip));
    Form1->Image3->Click();
    ASSERT_TRUE(Form2->isVisible());
}

void PlayWithSubtitles() {
    OpenFile(Clip("clip640-20s.avi"));
    LoadSubtitles(WriteSubtitleFile("monitors.sub", "{0}{100000}Всё время\r\n"));
    Form5->Button1->Click();
    Form1->Image3->Click();
    ASSERT_TRUE(Form6->isVisible());
    ASSERT_TRUE(WaitUntil([] { return Form6->Label1->Caption() == "Всё время"; }));
}

void Pause() {
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() >= 3; }));
    Form1->Image4->Click();
    ASSERT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Paused);
}

// The screen over the picture, where it lies on the window (the surface's
// place in the window counted in the window's pixels) and above the
// subtitles, which lie over its lower edge.
QImage ScreenOverThePicture(const QRect& window, qreal ratio) {
    const QRect surface = Form1->MediaPlayer1->Surface()->geometry().translated(Form2->Panel1->pos());
    QRect device(window.topLeft() + QPoint(qRound(surface.x() * ratio), qRound(surface.y() * ratio)),
                 Device(surface.size(), ratio));
    device &= window;
    if (Form6->isVisible() && DeviceRect(Form6).intersects(device)) device.setBottom(DeviceRect(Form6).top() - 1);
    return RootPixels(device);
}

::testing::AssertionResult WaitPictureFills(const QRect& window, qreal ratio) {
    QImage shown;
    if (WaitUntil([&] { return PictureFills(shown = ScreenOverThePicture(window, ratio)); }))
        return ::testing::AssertionSuccess();
    shown.save(x::ShotName(QStringLiteral("two-monitors-picture")));
    return ::testing::AssertionFailure() << "the picture does not fill the " << shown.width() << "x"
                                         << shown.height() << " on the screen at " << Text(window).toStdString();
}

// The whole picture, and no part of it blown up, fills the fit: the
// surface has the fit's size in the monitor's pixels and, paused, shows the
// frame number the device stands on (the left half of a picture drawn at
// twice its size would show each bar twice over, another number).
::testing::AssertionResult WaitWholePicture(const QRect& monitor, qreal ratio, const orvo::PanelFit& fit) {
    const QSize surface = Device({fit.Width, fit.Height}, ratio);
    orvo::VideoSurface* picture = Form1->MediaPlayer1->Surface();
    // Only a direct surface has a window of its own to read.
    const auto windowSize = [&] { return picture->Direct() ? DeviceRect(picture).size() : surface; };
    int shown = -1;
    if (WaitUntil([&] {
            shown = DecodeFrameNumber(ScreenOverThePicture(monitor, ratio));
            return windowSize() == surface && shown == Form1->MediaPlayer1->Position();
        }))
        return ::testing::AssertionSuccess();
    ScreenOverThePicture(monitor, ratio).save(x::ShotName(QStringLiteral("two-monitors-whole-picture")));
    const QSize window = windowSize();
    return ::testing::AssertionFailure() << "the picture shows frame " << shown << " at "
                                         << Form1->MediaPlayer1->Position() << ", its window " << window.width()
                                         << "x" << window.height() << " for a fit of " << surface.width() << "x"
                                         << surface.height();
}

// The xrandr of a user who plugs a monitor in or pulls it out.
void XRandr(const QStringList& args) { ASSERT_EQ(QProcess::execute(QStringLiteral("xrandr"), args), 0) << args.join(' ').toStdString(); }

// Both monitors as the run began, and the third off; xrandr moves the one
// left to the desktop's corner when the other goes.
void SwitchBothOn() {
    QStringList args{"--output", kThird.Name, "--off"};
    for (const Output* o : {&kLeft, &kRight})
        args << "--output" << o->Name << "--mode" << QStringLiteral("%1x%2").arg(o->Rect.width()).arg(o->Rect.height())
             << "--pos" << QStringLiteral("%1x%2").arg(o->Rect.x()).arg(o->Rect.y());
    XRandr(args);
}

// The primary as it is now, in the X server's pixels.
QRect PrimaryNow() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return QRect(s->geometry().topLeft(), Device(s->geometry().size(), s->devicePixelRatio()));
}

}  // namespace

TEST(Monitors, AreTheOnesTheRunAskedFor) {
    ORVO_NEED_X_SERVER();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    for (const Output* o : {&kLeft, &kRight}) {
        const QScreen* s = ScreenOver(o->Rect);
        ASSERT_TRUE(s) << o->Name;
        EXPECT_EQ(Device(s->geometry().size(), s->devicePixelRatio()), o->Rect.size()) << o->Name;
    }
    EXPECT_EQ(QGuiApplication::primaryScreen(), ScreenOver(Primary().Rect));
    // "LEFT,RIGHT", the scales the run's QT_SCREEN_SCALE_FACTORS must give.
    const QList<QByteArray> ratios = qgetenv("ORVO_EXPECT_RATIOS").split(',');
    ASSERT_EQ(ratios.size(), 2) << "ORVO_EXPECT_RATIOS names the scales of the left and the right monitor";
    EXPECT_DOUBLE_EQ(RatioOn(kLeft.Rect), ratios[0].toDouble());
    EXPECT_DOUBLE_EQ(RatioOn(kRight.Rect), ratios[1].toDouble());
}

// The places the layouts give on "the screen" are on the primary.
TEST(Places, CountFromThePrimarysCorner) {
    const QRect primary = Primary().Rect;
    const qreal ratio = RatioOn(primary);
    const QPoint designed = primary.topLeft() + QPoint(qRound(184 * ratio), qRound(112 * ratio));
    EXPECT_TRUE(WaitUntil([&] { return FrameDeviceRect(Form1).topLeft() == designed; }))
        << "the control window at " << Text(FrameDeviceRect(Form1)).toStdString() << " at its start";

    OpenAndPlay("clip640.avi");
    const QRect corner(primary.topLeft(), Device({640, 480}, ratio));
    WaitWindowAt(Form2, corner, "the video window after play");
    // Play brings it back from the other monitor, whatever that one's scale.
    const QRect other = Other().Rect;
    MoveOnto(Form2, other, {40, 30});
    ASSERT_TRUE(WaitWindowAt(Form2, QRect(other.topLeft() + QPoint(40, 30), Device({640, 480}, RatioOn(other))),
                             "the video window moved"));
    Form1->SpeedButton4->Click();
    Form1->Image3->Click();
    WaitWindowAt(Form2, corner, "the video window after play from the other monitor");
    Form1->SpeedButton4->Click();

    // The about box is centred on the primary, though its owners and the
    // pointer are on the other monitor, where Qt would put a box no one
    // placed; and again after the user moved it there, where a box centred
    // on its own monitor would stay.
    MoveOnto(Form1, other, {300, 200});
    MoveOnto(Form2, other, {40, 30});
    ASSERT_TRUE(WaitWindowOn(Form1, other, "the control window") && WaitWindowOn(Form2, other, "the video window"));
    ASSERT_EQ(XMoveTo(other.center()), 0);
    // Not where the monitors' scales differ: under openbox a box moved back
    // from a 1x monitor onto a 2x primary comes up off the centre there, a
    // fault of its own.
    const bool sameScales = RatioOn(kLeft.Rect) == RatioOn(kRight.Rect);
    for (const bool movedAway : sameScales ? std::vector{false, true} : std::vector{false}) {
        SCOPED_TRACE(movedAway ? "the second time" : "the first time");
        const auto done = OnModal<QWidget>([&](QWidget* about) {
            EXPECT_TRUE(WaitExposed(about));
            // Centred by its own size, or, once the window manager has told
            // of its frame, by the frame's.
            const auto centred = [&] {
                const QRect frame = FrameDeviceRect(about);
                const QPoint byClient =
                    primary.topLeft() + QPoint(qRound((primary.width() / ratio - about->width()) / 2 * ratio),
                                               qRound((primary.height() / ratio - about->height()) / 2 * ratio));
                const QPoint byFrame = primary.topLeft() + QPoint((primary.width() - frame.width()) / 2,
                                                                  (primary.height() - frame.height()) / 2);
                return (frame.topLeft() - byClient).manhattanLength() <= 2 ||
                       (frame.topLeft() - byFrame).manhattanLength() <= 2;
            };
            EXPECT_TRUE(WaitUntil(centred)) << "the about box at " << Text(FrameDeviceRect(about)).toStdString()
                                            << ", not centred on " << Text(primary).toStdString();
            if (!movedAway) {
                MoveOnto(about, other, {100, 100});
                EXPECT_TRUE(WaitWindowOn(about, other, "the about box moved"));
            }
            about->close();
        });
        Form2->N9->Click();
        EXPECT_TRUE(*done);
    }
    EXPECT_TRUE(Errors().empty());
}

// Full screen covers the monitor that holds most of the video window: the
// fit counted from that monitor's size, the picture, its margins and the
// subtitle window on it; leaving puts the window back at the primary's corner.
TEST(FullScreen, CoversTheMonitorThatHoldsTheVideoWindow) {
    const bool sameScales = RatioOn(kLeft.Rect) == 1.0 && RatioOn(kRight.Rect) == 1.0;
    struct Case {
        const Output* monitor;
        QPoint at;  // the window's corner, in the monitor's pixels
        const char* what;
    };
    std::vector<Case> cases = {{&Other(), {40, 30}, "on the other monitor"},
                               {&Primary(), {40, 30}, "on the primary"}};
    // Most of it, 440 of its 640 columns, on the right monitor.
    if (sameScales) cases.push_back({&kRight, {-200, 30}, "across both, most on the right one"});
    PlayWithSubtitles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect monitor = c.monitor->Rect;
        const qreal ratio = RatioOn(monitor);
        MoveOnto(Form2, monitor, c.at);
        ASSERT_TRUE(WaitWindowAt(Form2, QRect(monitor.topLeft() + c.at, Device({640, 480}, ratio)), "the video window"));
        ASSERT_TRUE(WaitUntil([&] { return ScreenOver(monitor) == Form2->screen(); }));

        XKeyIn(Form2, "F11");
        ASSERT_TRUE(WaitUntil([] { return Form1->FullScreen; }));
        ASSERT_TRUE(WaitWindowAt(Form2, monitor, "the full-screen window"));
        const QSize layout = ScreenOver(monitor)->geometry().size();
        const orvo::PanelFit fit = orvo::FitFullScreen(layout.width(), layout.height(), 640, 480);
        EXPECT_EQ(Form2->Panel1->geometry(), QRect(fit.Left, fit.Top, fit.Width, fit.Height));
        // The tick puts the subtitles over the picture's lower edge, on this monitor.
        EXPECT_TRUE(WaitUntil([&] {
            const QRect sub = DeviceRect(Form6);
            return monitor.contains(sub) && sub.bottom() == monitor.bottom();
        })) << "the subtitle window at " << Text(DeviceRect(Form6)).toStdString();
        Pause();
        EXPECT_TRUE(WaitPictureFills(monitor, ratio));
        EXPECT_TRUE(WaitWholePicture(monitor, ratio, fit));
        // The margins beside or above the picture are black, on this monitor.
        if (fit.Left > 0 || fit.Top > 0) {
            const QPoint inMargin = fit.Left > 0 ? QPoint(2, monitor.height() / 2) : QPoint(monitor.width() / 2, 2);
            const QImage margin = RootPixels(QRect(monitor.topLeft() + inMargin, QSize(1, 1)));
            ASSERT_FALSE(margin.isNull());
            EXPECT_EQ(qGray(margin.pixel(0, 0)), 0);
        }
        Form2->N4->Click();  // plays on

        XKeyIn(Form2, "F11");
        ASSERT_TRUE(WaitUntil([] { return !Form1->FullScreen; }));
        const QRect primary = Primary().Rect;
        WaitWindowAt(Form2, QRect(primary.topLeft(), Device({640, 480}, RatioOn(primary))),
                     "the video window after full screen");
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

// A seek leaves the video window where it stands on the other monitor, in
// the window layout and in full screen, which it lays out there again.
TEST(Seek, LeavesTheVideoWindowOnTheOtherMonitor) {
    PlayWithSubtitles();
    const QRect other = Other().Rect;
    const qreal ratio = RatioOn(other);
    MoveOnto(Form2, other, {40, 30});
    const QRect moved(other.topLeft() + QPoint(40, 30), Device({640, 480}, ratio));
    ASSERT_TRUE(WaitWindowAt(Form2, moved, "the video window moved"));
    // Each seek leaves the window where it stands, and the layout as it was.
    const auto seekBothWays = [](const QRect& at, const char* what, bool fullScreen) {
        for (const char* key : {"Right", "Left"}) {
            SCOPED_TRACE(key);
            const int from = Form1->MediaPlayer1->Position();
            XKeyIn(Form2, key);
            ASSERT_TRUE(WaitUntil([&] { return std::abs(Form1->MediaPlayer1->Position() - from) >= 100; }));
            EXPECT_TRUE(WaitWindowAt(Form2, at, what));
            EXPECT_EQ(Form1->FullScreen, fullScreen);
        }
    };
    seekBothWays(moved, "the video window after a seek", false);
    XKeyIn(Form2, "F11");
    ASSERT_TRUE(WaitUntil([] { return Form1->FullScreen; }));
    ASSERT_TRUE(WaitWindowAt(Form2, other, "the full-screen window"));
    seekBothWays(other, "the full-screen window after a seek", true);
    XKeyIn(Form2, "F11");
    ASSERT_TRUE(WaitUntil([] { return !Form1->FullScreen; }));
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

// Moved to a monitor of another scale, the video window keeps its size in
// the layout's pixels, and the picture is rendered anew to fill it there.
// A picture small enough to lie whole on either monitor at either scale: a
// window manager keeps a larger window from reaching past a monitor's edge.
TEST(Scale, ThePictureFillsTheVideoWindowOnEitherMonitor) {
    OpenAndPlay("clip320-20s.avi");
    Pause();
    for (const Output* o : {&Other(), &Primary(), &Other()}) {
        SCOPED_TRACE(o->Name);
        const qreal ratio = RatioOn(o->Rect);
        // The control window on the other monitor, off the picture.
        MoveOnto(Form1, (o == &Primary() ? Other() : Primary()).Rect, {40, 30});
        MoveOnto(Form2, o->Rect, {40, 30});
        const QRect window(o->Rect.topLeft() + QPoint(40, 30), Device({320, 240}, ratio));
        ASSERT_TRUE(WaitWindowAt(Form2, window, "the video window"));
        EXPECT_TRUE(WaitPictureFills(window, ratio));
        if (Form1->MediaPlayer1->Surface()->Direct()) {
            EXPECT_TRUE(WaitUntil([&] { return Form1->MediaPlayer1->Surface()->Frame().size() == window.size(); }))
                << "rendered at " << Form1->MediaPlayer1->Surface()->Frame().width() << "x"
                << Form1->MediaPlayer1->Surface()->Frame().height();
        }
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

namespace {

// The window's shape as the X server has it, in the window's pixels.
QRegion ServerShape(QWidget* w) {
    xcb_connection_t* c = x::Connection();
    x::Reply<xcb_shape_get_rectangles_reply_t> reply(
        xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, static_cast<xcb_window_t>(w->winId()), XCB_SHAPE_SK_BOUNDING), nullptr),
        &std::free);
    QRegion shape;
    if (!reply) return shape;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        shape += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    return shape;
}

}  // namespace

// The control window's shape is built anew for the scale of the monitor it
// is moved to: the X server's shape is the one drawn at that scale.
TEST(ControlWindow, ItsShapeFollowsItOntoAMonitorOfAnotherScale) {
    for (const Output* o : {&Other(), &Primary(), &Other(), &Primary()}) {
        SCOPED_TRACE(o->Name);
        const qreal ratio = RatioOn(o->Rect);
        MoveOnto(Form1, o->Rect, {100, 100});
        ASSERT_TRUE(WaitWindowOn(Form1, o->Rect, "the control window", Device({423, 194}, ratio)));
        const QRegion expected = Form1->Shape().At(ratio);
        EXPECT_TRUE(WaitUntil([&] { return ServerShape(Form1) == expected; }))
            << "the shape is " << (ServerShape(Form1) ^ expected).rectCount() << " rectangles off the one drawn at "
            << ratio;
    }
}

// Pulled out while the player runs, the other monitor takes no window with
// it: each is brought whole onto the primary, and the full-screen layout
// is laid out there again. That the places are read as the change comes in,
// before a window manager moves a window to leave a sliver of it on the
// screen, shows only under openbox: with no manager nothing moves the
// windows in between, and this cannot be checked bare.
TEST(Unplugged, TheWindowsOnTheMonitorThatWentComeOntoThePrimary) {
    PlayWithSubtitles();
    MoveOnto(Form1, Other().Rect, {300, 200});
    MoveOnto(Form2, Other().Rect, {40, 30});
    ASSERT_TRUE(WaitWindowOn(Form2, Other().Rect, "the video window"));
    XKeyIn(Form2, "F11");
    ASSERT_TRUE(WaitWindowAt(Form2, Other().Rect, "the full-screen window"));
    ASSERT_TRUE(WaitWindowOn(Form6, Other().Rect, "the subtitle window"));
    ASSERT_TRUE(WaitWindowOn(Form1, Other().Rect, "the control window"));

    XRandr({"--output", Other().Name, "--off"});
    ASSERT_TRUE(WaitUntil([] { return QGuiApplication::screens().size() == 1; }));
    const QRect primary = PrimaryNow();
    ASSERT_EQ(primary.size(), Primary().Rect.size());
    WaitWindowOn(Form1, primary, "the control window", Device({423, 194}, RatioOn(primary)));
    EXPECT_TRUE(WaitWindowAt(Form2, primary, "the full-screen window"));
    WaitWindowOn(Form6, primary, "the subtitle window");
    Pause();
    EXPECT_TRUE(WaitPictureFills(primary, RatioOn(primary)));
    Form2->N7->Click();
    Form1->SpeedButton4->Click();

    SwitchBothOn();
    EXPECT_TRUE(WaitUntil([] { return QGuiApplication::screens().size() == 2 && PrimaryNow() == Primary().Rect; }));
    EXPECT_TRUE(Errors().empty());
}

// Pulled out on the left of the primary, the other monitor takes the
// primary with it to the desktop's corner while the windows on the primary
// keep their places on the X server: those reaching past its new right
// edge, and not only those left on no monitor, are brought wholly onto it.
TEST(Unplugged, TheMonitorLeftOfThePrimaryLeavesEveryWindowWhollyOnThePrimary) {
    if (Other().Rect.x() >= Primary().Rect.x()) GTEST_SKIP() << "the other monitor lies right of the primary";
    PlayWithSubtitles();
    const QRect primary = Primary().Rect;
    const int shift = primary.x() - Other().Rect.x();
    // Each to reach past the primary's right edge once it has moved left.
    MoveOnto(Form1, primary, {primary.width() - shift - 200, 500});
    MoveOnto(Form2, primary, {primary.width() - shift - 420, 100});
    ASSERT_TRUE(WaitWindowOn(Form1, primary, "the control window"));
    ASSERT_TRUE(WaitWindowOn(Form2, primary, "the video window"));
    ASSERT_TRUE(WaitWindowOn(Form6, primary, "the subtitle window"));

    XRandr({"--output", Other().Name, "--off"});
    ASSERT_TRUE(WaitUntil([] { return QGuiApplication::screens().size() == 1; }));
    const QRect now = PrimaryNow();
    ASSERT_EQ(now, QRect(Other().Rect.topLeft(), primary.size()));
    WaitWindowOn(Form1, now, "the control window");
    WaitWindowOn(Form2, now, "the video window", Device({640, 480}, RatioOn(now)));
    WaitWindowOn(Form6, now, "the subtitle window");
    Form1->SpeedButton4->Click();

    SwitchBothOn();
    EXPECT_TRUE(WaitUntil([] { return QGuiApplication::screens().size() == 2 && PrimaryNow() == Primary().Rect; }));
    EXPECT_TRUE(Errors().empty());
}

// A change of the monitors that leaves the full-screen window's own monitor
// as it was (a third monitor plugged in and pulled out, the primary given
// another mode) leaves the window on it, in full screen.
TEST(MonitorsChanged, FullScreenStaysOnItsMonitorWhileThatStays) {
    struct Change {
        const char* what;
        QStringList xrandr;
        std::function<bool()> made;
    };
    // The outputs have only the modes they are given; a mode given twice is refused.
    const QString thirdMode = QStringLiteral("%1x%2").arg(kThird.Rect.width()).arg(kThird.Rect.height());
    QProcess::execute(QStringLiteral("xrandr"), {"--addmode", kThird.Name, thirdMode});
    const QSize smaller = Primary().Rect.width() == 1280 ? QSize(1024, 768) : QSize(1600, 900);
    const QString mode = QStringLiteral("%1x%2").arg(smaller.width()).arg(smaller.height());
    QProcess::execute(QStringLiteral("xrandr"), {"--addmode", Primary().Name, mode});
    const std::vector<Change> changes = {
        {"a third monitor plugged in",
         {"--output", kThird.Name, "--mode", thirdMode, "--right-of", kRight.Name},
         [] { return QGuiApplication::screens().size() == 3 && ScreenOver(kThird.Rect); }},
        {"the third monitor pulled out",
         {"--output", kThird.Name, "--off"},
         [] { return QGuiApplication::screens().size() == 2; }},
        {"the primary given another mode",
         {"--output", Primary().Name, "--mode", mode},
         [&] { return PrimaryNow().size() == smaller; }},
    };

    PlayWithSubtitles();
    MoveOnto(Form2, Other().Rect, {40, 30});
    ASSERT_TRUE(WaitWindowOn(Form2, Other().Rect, "the video window"));
    XKeyIn(Form2, "F11");
    ASSERT_TRUE(WaitWindowAt(Form2, Other().Rect, "the full-screen window"));
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        XRandr(c.xrandr);
        ASSERT_TRUE(WaitUntil(c.made)) << "the monitors never changed";
        EXPECT_TRUE(WaitWindowAt(Form2, Other().Rect, "the full-screen window"));
        EXPECT_TRUE(Form1->FullScreen);
    }
    XKeyIn(Form2, "F11");
    EXPECT_TRUE(WaitUntil([] { return !Form1->FullScreen; }));
    WaitWindowAt(Form2, QRect(PrimaryNow().topLeft(), Device({640, 480}, RatioOn(PrimaryNow()))),
                 "the video window after full screen");
    Form1->SpeedButton4->Click();

    SwitchBothOn();
    EXPECT_TRUE(WaitUntil([] { return QGuiApplication::screens().size() == 2 && PrimaryNow() == Primary().Rect; }));
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
