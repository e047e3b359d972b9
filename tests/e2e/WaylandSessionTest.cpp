// The installed program in a Wayland session, as a desktop runs it: a
// compositor with its X server (XWayland), and one without. Nothing of the
// program's insides is used; what it shows is read from the X server and
// from the requests the compositor logs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "platform/forms/WindowSystem.h"
#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/Weston.h"
#include "support/XWindows.h"

using orvo::test::ChildProgram;
using orvo::test::Weston;
namespace x = orvo::test::x;

namespace {

constexpr int kTimeoutMs = 30000;

const QString kOrvo = QStringLiteral(ORVO_INSTALLED_BINARY);

QString Clip(const char* name) { return QStringLiteral(ORVO_CLIPS_DIR "/") + name; }

bool WaitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTimeoutMs); }

// A client of an X server that looks at the windows of a program there.
class XView {
public:
    struct Window {
        xcb_window_t id = 0;
        QString name;
        QRect rect;  // on the screen
    };

    explicit XView(const QString& display) : c_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~XView() { xcb_disconnect(c_); }
    XView(const XView&) = delete;
    XView& operator=(const XView&) = delete;

    bool Connected() const { return xcb_connection_has_error(c_) == 0; }

    // The program's mapped top-level windows, whether a window manager has
    // put them into frames or not.
    std::vector<Window> WindowsOf(qint64 pid) {
        std::vector<Window> windows;
        Collect(x::Root(c_), pid, 1, windows);
        return windows;
    }

    Window Named(qint64 pid, const QString& prefix) {
        for (const Window& w : WindowsOf(pid))
            if (w.name.startsWith(prefix)) return w;
        return {};
    }

    // What the window shows, as the server holds it.
    QImage Picture(const Window& w) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w.id, 0, 0, w.rect.width(), w.rect.height(), ~0u),
            nullptr);
        QImage picture;
        if (image && image->depth == 24 && xcb_get_image_data_length(image) == w.rect.width() * w.rect.height() * 4)
            picture = QImage(xcb_get_image_data(image), w.rect.width(), w.rect.height(), QImage::Format_RGB32).copy();
        free(image);
        return picture;
    }

private:
    void Collect(xcb_window_t parent, qint64 pid, int framesLeft, std::vector<Window>& out) {
        for (const xcb_window_t w : x::Children(c_, parent)) {
            const std::vector<std::uint32_t> owner = x::Property32(c_, w, "_NET_WM_PID");
            if (!owner.empty()) {
                if (owner[0] == quint32(pid) && x::Viewable(c_, w))
                    out.push_back({w, QString::fromStdString(x::Text(c_, w, "_NET_WM_NAME")), x::ClientRect(c_, w)});
            } else if (framesLeft > 0) {
                Collect(w, pid, framesLeft - 1, out);
            }
        }
    }

    xcb_connection_t* c_;
};


// A session's end: SIGTERM, and the program quits as if closed.
void EndsCleanlyOnTerm(ChildProgram& program) {
    program.process.terminate();
    EXPECT_TRUE(program.EndsWell());
}

// Surface commits the compositor logged after the first request holding
// marker: a window that is painted again and again commits again and again.
int CommitsAfter(const QString& log, const QString& marker) {
    const qsizetype at = log.indexOf(marker);
    return at < 0 ? 0 : int(log.mid(at).count(QStringLiteral(".commit()")));
}

// What ORVO_FRAME_REPORT prints at the end: the frames painted on the surface.
int PaintedFrames(const QByteArray& stderrText) {
    static const QRegularExpression painted(QStringLiteral("orvo frames: .* painted (\\d+);"));
    const auto match = painted.match(QString::fromUtf8(stderrText));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// An X display no server answers on: no socket and no lock for it.
QString UnusedXDisplay() {
    QFile unix(QStringLiteral("/proc/net/unix"));
    const QString sockets = unix.open(QIODevice::ReadOnly) ? QString::fromLatin1(unix.readAll()) : QString();
    for (int n = 500;; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!QFile::exists(socket) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !sockets.contains(socket + '\n'))
            return QStringLiteral(":%1").arg(n);
    }
}

// The program as a Wayland client of weston: its two playback windows come
// (their titles are asked for), the picture is painted on and on, it keeps
// running while whileShown looks, and SIGTERM ends it with exit code 0.
void PlaysAsAWaylandClient(const Weston& weston, QProcessEnvironment env,
                           const std::function<void(qint64 pid)>& whileShown) {
    env.insert("ORVO_FRAME_REPORT", "1");
    ChildProgram orvo(kOrvo, {Clip("clip640-20s.avi")}, env);
    const QString videoTitle = QStringLiteral("set_title(\"Просмотр - [");
    ASSERT_TRUE(WaitUntil([&] { return CommitsAfter(weston.Log(), videoTitle) >= 60; }))
        << "the video window was not painted on; weston's log ends:\n"
        << weston.Log().right(3000).toStdString();
    EXPECT_TRUE(weston.Log().contains(QStringLiteral("set_title(\"Orvo Player 0.9 - [")));
    whileShown(orvo.Pid());
    ASSERT_EQ(orvo.process.state(), QProcess::Running);
    EndsCleanlyOnTerm(orvo);
    EXPECT_GE(PaintedFrames(orvo.process.readAllStandardError()), 10);
}

}  // namespace

// Through XWayland the windows keep their designed places: the control
// window at (184, 112) and the picture at the clip's size, playing.
TEST(WaylandSession, WithXWaylandThePlayerUsesXAndItsWindowsKeepTheirPlaces) {
    Weston weston(true);
    ASSERT_TRUE(weston.Started());
    ASSERT_FALSE(weston.XDisplay().isEmpty());
    // Held for the whole test: weston's X server ends with its last client.
    XView x(weston.XDisplay());
    ASSERT_TRUE(x.Connected());
    EXPECT_TRUE(orvo::forms::XServerAnswers(weston.XDisplay().toStdString()));

    ChildProgram orvo(kOrvo, {Clip("clip320.avi")}, weston.ClientEnvironment());
    XView::Window video;
    ASSERT_TRUE(WaitUntil([&] { return (video = x.Named(orvo.Pid(), "Просмотр")).id != 0; }));
    const XView::Window main = x.Named(orvo.Pid(), "Orvo Player 0.9 - [");
    ASSERT_NE(main.id, 0u);
    EXPECT_EQ(main.rect, QRect(184, 112, 423, 194));
    // Weston's window manager takes a place of (0, 0) for no place asked and
    // puts such a window where it likes; the size is the program's.
    EXPECT_EQ(video.rect.size(), QSize(320, 240));
    int first = -1;
    ASSERT_TRUE(WaitUntil([&] { return (first = orvo::test::DecodeFrameNumber(x.Picture(video))) >= 0; }));
    ASSERT_TRUE(WaitUntil([&] { return orvo::test::DecodeFrameNumber(x.Picture(video)) > first + 3; }));
    // Nothing was shown as a Wayland client.
    EXPECT_FALSE(weston.Log().contains(QStringLiteral("set_title(\"Orvo Player")));
    EndsCleanlyOnTerm(orvo);
}

TEST(WaylandSession, AWaylandPlatformTheUserChoseIsLeftAlone) {
    Weston weston(true);
    ASSERT_TRUE(weston.Started());
    ASSERT_FALSE(weston.XDisplay().isEmpty());
    XView x(weston.XDisplay());
    ASSERT_TRUE(x.Connected());
    QProcessEnvironment env = weston.ClientEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    PlaysAsAWaylandClient(weston, env, [&](qint64 pid) { EXPECT_TRUE(x.WindowsOf(pid).empty()); });
}

// Without an X server the player is a Wayland client: placement is the
// compositor's, but it starts, shows its windows, plays and quits.
TEST(WaylandSession, WithoutAnXServerItRunsAsAWaylandClient) {
    Weston weston(false);
    ASSERT_TRUE(weston.Started());
    QProcessEnvironment env = weston.ClientEnvironment();
    const QString nobody = UnusedXDisplay();
    EXPECT_FALSE(orvo::forms::XServerAnswers(nobody.toStdString()));
    env.insert("DISPLAY", nobody);
    PlaysAsAWaylandClient(weston, env, [](qint64) {});
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
