// The installed program driven as a user drives it: real X input through
// xdotool, what is on screen read back from the X server. Nothing of the
// program's insides is used here.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/Screen.h"
#include "support/XWindows.h"

using orvo::test::ChildProgram;

namespace {

const QString kOrvo = QStringLiteral(ORVO_INSTALLED_BINARY);

QString Clip(const char* name) { return QStringLiteral(ORVO_CLIPS_DIR "/") + name; }

QString XDoOutput(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

int XDo(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The program's top-level windows below window: its own children, or, in
// a window manager's frames, theirs. A window of the program's is not looked
// into, so the video surface inside the video window is not one of them.
void TopLevels(xcb_window_t window, std::uint32_t pid, int depth, QStringList& found) {
    for (xcb_window_t child : orvo::test::x::Children(window)) {
        const auto owner = orvo::test::x::Property32(child, "_NET_WM_PID");
        if (!owner.empty() && owner[0] == pid) {
            if (orvo::test::x::Viewable(child)) found << QString::number(child);
        } else if (depth > 1) {
            TopLevels(child, pid, depth - 1, found);
        }
    }
}

// Mapped top-level windows of the program, framed by a window manager or not.
QStringList VisibleWindows(qint64 pid) {
    QStringList windows;
    TopLevels(orvo::test::x::Root(), std::uint32_t(pid), 3, windows);
    return windows;
}

// The window's client area on the screen.
QRect Geometry(const QString& window) { return orvo::test::x::ClientRect(window.toUInt()); }

QString WindowNamed(qint64 pid, const QString& name) {
    for (const QString& w : VisibleWindows(pid))
        if (XDoOutput({"getwindowname", w}).startsWith(name)) return w;
    return {};
}

QImage Screen(const QRect& r) { return orvo::test::ScreenArea(r); }

void Key(const QString& window, const char* keys) {
    XDo({"windowfocus", "--sync", window});
    ASSERT_EQ(XDo({"key", "--clearmodifiers", keys}), 0);
}

void ClickAt(QPoint p, int button = 1) {
    ASSERT_EQ(XDo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}), 0);
    ASSERT_EQ(XDo({"click", QString::number(button)}), 0);
}


// The window that has the X input focus, as the server names it.
QString FocusedWindow() { return XDoOutput({"getwindowfocus", "-f"}); }

// The one mapped window of the program that is none of those known.
QString NewWindow(qint64 pid, const QStringList& known) {
    QStringList others;
    for (const QString& w : VisibleWindows(pid))
        if (!known.contains(w)) others << w;
    return others.size() == 1 ? others.front() : QString();
}

// A dialog takes typed keys once the server has given it the focus.
void WaitDialogFocused(qint64 pid, const QStringList& known) {
    QString dialog;
    ASSERT_TRUE(WaitUntil([&] { return !(dialog = NewWindow(pid, known)).isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == dialog; }))
        << "focus on " << FocusedWindow().toStdString() << ", dialog " << dialog.toStdString();
}

// Points of the control window's bar that show nothing but its light blue
// background, relative to the window: all of them are that blue on screen
// exactly when the window lies in front of whatever is behind it.
bool ControlWindowOnTop(const QRect& main) {
    const QImage shot = Screen(main);
    for (const QPoint p : {QPoint(250, 45), QPoint(300, 45), QPoint(330, 50), QPoint(50, 88)})
        if (shot.pixel(p) != qRgb(166, 202, 240)) return false;
    return true;
}

// Frame numbers of the picture the video window shows, read from the screen.
int ShownFrame(const QRect& picture) { return orvo::test::DecodeFrameNumber(Screen(picture)); }

}  // namespace

TEST(EndToEnd, OpenPlayFullScreenStopAndExit) {
    ChildProgram orvo(kOrvo, {});
    QString main;
    ASSERT_TRUE(WaitUntil([&] { return !(main = WindowNamed(orvo.Pid(), "Orvo Player 0.9")).isEmpty(); }));
    // Only the main control window is mapped.
    EXPECT_EQ(VisibleWindows(orvo.Pid()).size(), 1);
    EXPECT_EQ(Geometry(main), QRect(184, 112, 423, 194));
    Screen(QRect(0, 0, 1024, 768)).save(orvo::test::x::ShotName("e2e-start"));
    ASSERT_TRUE(MoveItsControlWindowAside(orvo));
    QRect mainRect;
    ASSERT_TRUE(WaitUntil([&] { return (mainRect = Geometry(main)).topLeft() != QPoint(184, 112); }));

    // A right click opens the command menu.
    ClickAt(mainRect.topLeft() + QPoint(300, 40), 3);
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 2; }));
    ASSERT_EQ(XDo({"key", "Escape"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 1; }));

    // Ctrl+O opens the file dialog; a typed path and Enter open the clip.
    Key(main, "ctrl+o");
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 2; }));
    WaitDialogFocused(orvo.Pid(), {main});
    ASSERT_EQ(XDo({"type", "--delay", "5", Clip("clip320.avi")}), 0);
    ASSERT_EQ(XDo({"key", "Return"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(orvo.Pid(), "Orvo Player 0.9 - [").isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 1; }));

    // Ctrl+S plays: the video window at (0, 0) at the clip's size, its frames advancing.
    Key(main, "ctrl+s");
    QString video;
    ASSERT_TRUE(WaitUntil([&] { return !(video = WindowNamed(orvo.Pid(), "Просмотр")).isEmpty(); }));
    EXPECT_EQ(Geometry(video), QRect(0, 0, 320, 240));
    int first = -1;
    ASSERT_TRUE(WaitUntil([&] { return (first = ShownFrame(QRect(0, 0, 320, 240))) >= 0; }));
    ASSERT_TRUE(WaitUntil([&] { return ShownFrame(QRect(0, 0, 320, 240)) > first + 3; }));
    Screen(QRect(0, 0, 1024, 768)).save(orvo::test::x::ShotName("e2e-playing"));

    // F11 covers the screen.
    Key(video, "F11");
    ASSERT_TRUE(WaitUntil([&] { return Geometry(video) == QRect(0, 0, 1024, 768); }));
    // Ctrl+R stops: the picture goes back to frame 0 and stays.
    Key(video, "ctrl+r");
    ASSERT_TRUE(WaitUntil([&] { return ShownFrame(QRect(0, 0, 1024, 768)) == 0; }));
    Screen(QRect(0, 0, 1024, 768)).save(orvo::test::x::ShotName("e2e-stopped"));

    // "Выход", the menu's last item, ends the program with exit code 0.
    Key(main, "ctrl+m");
    ClickAt(mainRect.topLeft() + QPoint(300, 40), 3);
    QString menu;
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& w : VisibleWindows(orvo.Pid()))
            if (w != main && w != video) menu = w;
        return !menu.isEmpty();
    }));
    const QRect menuRect = Geometry(menu);
    ClickAt(QPoint(menuRect.center().x(), menuRect.bottom() - 8));
    ASSERT_TRUE(orvo.process.waitForFinished(20000));
    EXPECT_EQ(orvo.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvo.process.exitCode(), 0);
}

TEST(EndToEnd, AFileOnTheCommandLinePlaysAtOnceWithSubtitles) {
    ChildProgram orvo(kOrvo, {QStringLiteral(ORVO_DEMO_DIR "/demo.avi")});
    QString video;
    ASSERT_TRUE(WaitUntil([&] { return !(video = WindowNamed(orvo.Pid(), "Просмотр")).isEmpty(); }));
    EXPECT_EQ(Geometry(video), QRect(0, 0, 640, 360));
    const QString main = WindowNamed(orvo.Pid(), "Orvo Player 0.9 - [");
    ASSERT_FALSE(main.isEmpty());

    // Subtitles as a user loads them: menu, "Субтитры", "Установка", "Из файла", OK.
    Key(main, "ctrl+m");
    const QRect mainRect = Geometry(main);
    ClickAt(mainRect.topLeft() + QPoint(300, 40), 3);
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 3; }));
    for (const char* key : {"Down", "Down", "Down", "Down", "Right", "Return"}) ASSERT_EQ(XDo({"key", key}), 0);
    QString dialog;
    ASSERT_TRUE(WaitUntil([&] { return !(dialog = WindowNamed(orvo.Pid(), "Установка субтитров")).isEmpty(); }));
    const QRect dialogRect = Geometry(dialog);
    ClickAt(dialogRect.topLeft() + QPoint(8 + 37, 8 + 12));   // "Из файла"
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 4; }));
    WaitDialogFocused(orvo.Pid(), {main, video, dialog});
    ASSERT_EQ(XDo({"type", "--delay", "5", QStringLiteral(ORVO_DEMO_DIR "/demo.sub")}), 0);
    ASSERT_EQ(XDo({"key", "Return"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 3; }));
    ClickAt(dialogRect.topLeft() + QPoint(128 + 37, 176 + 12));   // "OK"
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 2; }));

    // Stop and play again: the subtitle window comes with play.
    Key(main, "ctrl+r");
    Key(main, "ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(orvo.Pid()).size() == 3; }));
    // The first cue starts at frame 25: wait for the subtitle window to take its text's size.
    QString subtitles;
    ASSERT_TRUE(WaitUntil([&] {
        subtitles = WindowNamed(orvo.Pid(), "Form6");
        return !subtitles.isEmpty() && Geometry(subtitles).width() > 100 && Geometry(subtitles).height() < 95;
    }));
    const QRect sub = Geometry(subtitles);
    EXPECT_EQ(sub.bottom() + 1, 360);
    EXPECT_NEAR(sub.center().x(), 320, 1);
    // Play keeps the control window in front of the picture, which would
    // cover it. (Key gives the window the focus itself, which raises nothing,
    // so only the screen tells.)
    ASSERT_TRUE(Geometry(video).contains(mainRect));
    EXPECT_TRUE(WaitUntil([&] { return ControlWindowOnTop(mainRect); }));
    // A window manager brings the picture forward on a click; "Основная
    // форма" brings the control window in front again.
    if (orvo::test::x::UnderWindowManager()) {
        ClickAt(QPoint(40, 40));
        EXPECT_TRUE(WaitUntil([&] { return !ControlWindowOnTop(mainRect); }));
        Key(main, "ctrl+m");
        EXPECT_TRUE(WaitUntil([&] { return ControlWindowOnTop(mainRect); }));
    }
    Screen(QRect(0, 0, 1024, 768)).save(orvo::test::x::ShotName("e2e-subtitles"));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QDir().mkpath(QStringLiteral(ORVO_SCREENSHOTS_DIR));
    return RUN_ALL_TESTS();
}
