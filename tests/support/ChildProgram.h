#pragma once
// The real program as a child of the test, in a process group of its own:
// whatever it leaves running when the test ends, it ends with everything it
// started (a launcher's bus daemon, a service that daemon started). It also
// gets a TERM if the test process dies first.
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

#include "support/TiedChild.h"
#include "support/Tools.h"

namespace orvo::test {

class ChildProgram {
public:
    static constexpr int kTimeoutMs = 20000;

    ChildProgram(const QString& program, const QStringList& args,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                 QProcess::ProcessChannelMode channels = QProcess::SeparateChannels) {
        process.setProgram(program);
        process.setArguments(args);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(channels);
        process.setChildProcessModifier(TiedToThisProcess(true));
        process.start();
        EXPECT_TRUE(process.waitForStarted(kTimeoutMs));
        group_ = pid_t(process.processId());
    }
    // A TERM first, so that a program that started others can end them (the
    // accessibility bus launcher ends its bus only then); a KILL to the whole
    // group for what is still there after.
    ~ChildProgram() {
        if (group_ <= 0) return;
        if (process.state() != QProcess::NotRunning) {
            ::kill(-group_, SIGTERM);
            if (!process.waitForFinished(kTimeoutMs)) ::kill(-group_, SIGKILL);
        }
        ::kill(-group_, SIGKILL);
        process.waitForFinished(kTimeoutMs);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    qint64 Pid() const { return process.processId(); }

    // Ended, by itself or after a terminate, with exit code 0.
    bool EndsWell() {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kTimeoutMs) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;

private:
    pid_t group_ = 0;
};

// Drags the program's control window off the picture to the primary's
// bottom-right corner, as a user does to see all of it: play keeps the
// control window in front of the video window. Waits for the window first.
inline bool MoveItsControlWindowAside(qint64 pid) {
    QString window;
    const bool found = QTest::qWaitFor(
        [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid),
                                                     "--name", "^Orvo Player"});
            search.waitForFinished(ChildProgram::kTimeoutMs);
            // xdotool's pattern also takes windows whose name it cannot read
            // (the video window's Cyrillic one): each found is asked its name.
            window.clear();
            for (const QString& id : QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
                QProcess name;
                name.start(QStringLiteral("xdotool"), {"getwindowname", id});
                name.waitForFinished(ChildProgram::kTimeoutMs);
                if (QString::fromUtf8(name.readAllStandardOutput()).startsWith(QStringLiteral("Orvo Player"))) window = id;
            }
            return !window.isEmpty();
        },
        ChildProgram::kTimeoutMs);
    if (!found) return false;
    // The control window is 423 x 194.
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QPoint to(primary.right() - 423 - 20, primary.bottom() - 194 - 20);
    return RunTool(QStringLiteral("xdotool"),
                   {"windowmove", "--sync", window, QString::number(to.x()), QString::number(to.y())}) == 0;
}
inline bool MoveItsControlWindowAside(const ChildProgram& program) { return MoveItsControlWindowAside(program.Pid()); }

}  // namespace orvo::test
