#pragma once
// A private sound server for tests: PulseAudio with one null sink, in a
// runtime folder of its own, so a test hears nothing and never reaches the
// user's server. Programs find it through PULSE_SERVER.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

#include "support/GuiTest.h"

namespace orvo::test {

class SoundServer {
public:
    SoundServer() {
        dir_.setAutoRemove(true);
        const QString root = dir_.path();
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", root);
        env_.insert("HOME", root);
        env_.insert("PULSE_RUNTIME_PATH", root + "/pulse");
        env_.insert("PULSE_STATE_PATH", root + "/state");
        env_.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        server_.setProcessEnvironment(env_);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--log-target=stderr",
                       "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + root + "/native",
                       "-L", "module-null-sink sink_name=null"});
        address_ = "unix:" + root + "/native";
        ready_ = server_.waitForStarted() && WaitFor([&] { return Pactl({"info"}).contains("null"); });
    }
    ~SoundServer() {
        server_.terminate();
        if (!server_.waitForFinished(10000)) server_.kill();
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool Ready() const { return ready_; }
    QString Address() const { return address_; }
    QString Log() { return QString::fromUtf8(server_.readAll()); }

    // The server's streams from programs, each as its properties.
    std::vector<std::map<std::string, std::string>> Streams() const {
        std::vector<std::map<std::string, std::string>> streams;
        for (const QString& line : Pactl({"list", "sink-inputs"}).split('\n')) {
            if (line.startsWith("Sink Input #")) streams.emplace_back();
            const QString item = line.trimmed();
            const qsizetype eq = item.indexOf(" = \"");
            if (streams.empty() || eq < 0 || !item.endsWith('"')) continue;
            streams.back()[item.left(eq).toStdString()] = item.mid(eq + 4).chopped(1).toStdString();
        }
        return streams;
    }

private:
    QString Pactl(const QStringList& args) const {
        QProcess pactl;
        QProcessEnvironment env = env_;
        env.insert("PULSE_SERVER", address_);
        pactl.setProcessEnvironment(env);
        pactl.start("pactl", args);
        if (!pactl.waitForFinished(10000)) {
            pactl.kill();
            pactl.waitForFinished();
            return {};
        }
        return QString::fromUtf8(pactl.readAllStandardOutput());
    }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QProcess server_;
    QString address_;
    bool ready_ = false;
};

}  // namespace orvo::test
