#pragma once
// Outside tools a test runs (xdotool, xrandr), each given a time to end in:
// `xdotool ... --sync` waits for a pointer move or a focus that may never
// come (a point off the screen, a window manager that holds the focus), and
// a test must fail then, not hang until the suite's timeout kills it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace orvo::test {

// The tool's exit code; -1 when it could not start, -2 when it was killed
// after timeoutMs, which also fails the test with the command.
inline int RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, args);
    if (!tool.waitForStarted(timeoutMs)) return -1;
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(timeoutMs);
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(' ').toStdString() << " did not end in "
                      << timeoutMs / 1000 << " s";
        return -2;
    }
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

}  // namespace orvo::test
