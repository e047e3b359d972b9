#pragma once
// The real program as a child of the test, killed if a test leaves it
// running.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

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
        process.start();
        EXPECT_TRUE(process.waitForStarted(kTimeoutMs));
    }
    ~ChildProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kTimeoutMs);
        }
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
};

}  // namespace orvo::test
