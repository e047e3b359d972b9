#pragma once
// A headless Wayland compositor of the test's own: its own runtime folder
// (never the user's), optionally with its X server (XWayland), stopped with
// everything it started when the fixture goes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TiedChild.h"

namespace orvo::test {

class Weston {
public:
    static constexpr int kTimeoutMs = 30000;

    explicit Weston(bool xwayland) {
        EXPECT_TRUE(runtime_.isValid());
        chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) env.remove(name);
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        process_.setProcessEnvironment(env);
        process_.setProgram("weston");
        // "proto" logs every request of the clients: what a Wayland client
        // shows can be read from there.
        QStringList args = {"--backend=headless-backend.so", "--socket=" + kSocket, "--width=1024",
                            "--height=768", "--no-config", "--log=" + LogPath(), "--logger-scopes=log,proto"};
        if (xwayland) args << "--xwayland";
        process_.setArguments(args);
        // Its own process group, so that the compositor, its helpers and
        // its X server end together.
        process_.setChildProcessModifier(TiedToThisProcess(true));
        process_.setStandardOutputFile(runtime_.filePath("weston.out"));
        process_.setStandardErrorFile(runtime_.filePath("weston.out"), QIODevice::Append);
        process_.start();
        EXPECT_TRUE(process_.waitForStarted(kTimeoutMs)) << "weston: " << process_.errorString().toStdString();
        group_ = pid_t(process_.processId());
        const QString socket = runtime_.filePath(kSocket);
        started_ = QTest::qWaitFor([&] { return QFile::exists(socket) || process_.state() != QProcess::Running; },
                                   kTimeoutMs) &&
                   QFile::exists(socket);
        EXPECT_TRUE(started_) << "weston offers no socket; its log:\n" << Log().toStdString();
        if (started_ && xwayland) {
            // The X server listens on the display named here and is started
            // on the first connection to it.
            static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
            (void)QTest::qWaitFor([&] { return !(xDisplay_ = listening.match(Log()).captured(1)).isEmpty(); }, kTimeoutMs);
            EXPECT_FALSE(xDisplay_.isEmpty()) << "weston offers no X display; its log:\n" << Log().toStdString();
        }
    }

    ~Weston() {
        if (group_ <= 0) return;
        kill(-group_, SIGTERM);
        if (!process_.waitForFinished(kTimeoutMs)) kill(-group_, SIGKILL);
        kill(-group_, SIGKILL);  // helpers that outlived the compositor
        process_.waitForFinished(kTimeoutMs);
    }

    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool Started() const { return started_; }
    QString XDisplay() const { return xDisplay_; }

    // The environment of a client of this compositor: the session's own
    // variables replaced by the fixture's.
    QProcessEnvironment ClientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
                                 "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("WAYLAND_DISPLAY", kSocket);
        if (!xDisplay_.isEmpty()) env.insert("DISPLAY", xDisplay_);
        return env;
    }

    QString Log() const {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    inline static const QString kSocket = QStringLiteral("wayland-orvo-test");

    QString LogPath() const { return runtime_.filePath("weston.log"); }

    QTemporaryDir runtime_{QDir::tempPath() + "/orvo-weston-XXXXXX"};
    QProcess process_;
    pid_t group_ = 0;
    bool started_ = false;
    QString xDisplay_;
};

}  // namespace orvo::test
