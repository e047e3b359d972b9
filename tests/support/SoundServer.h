#pragma once
// A private sound server for tests: PulseAudio with one null sink, in a
// runtime folder of its own, so a test hears nothing and never reaches the
// user's server. Programs find it through PULSE_SERVER.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/GuiTest.h"
#include "support/TiedChild.h"

namespace orvo::test {

// One stream from a program as the server lists it: its properties
// ("media.name", "application.name") and its state fields ("Corked").
using SoundStream = std::map<std::string, std::string>;

// Reads what `pactl list sink-inputs` prints.
inline std::vector<SoundStream> ParseSinkInputs(const QString& listing) {
    std::vector<SoundStream> streams;
    for (const QString& line : listing.split('\n')) {
        if (line.startsWith("Sink Input #")) streams.emplace_back();
        if (streams.empty()) continue;
        const QString item = line.trimmed();
        const qsizetype eq = item.indexOf(" = \"");
        if (eq > 0 && item.endsWith('"')) {
            streams.back()[item.left(eq).toStdString()] = item.mid(eq + 4).chopped(1).toStdString();
            continue;
        }
        // The state fields stand one tab in, the properties two.
        const qsizetype colon = item.indexOf(": ");
        if (line.startsWith('\t') && !line.startsWith("\t\t") && colon > 0)
            streams.back()[item.left(colon).toStdString()] = item.mid(colon + 2).toStdString();
    }
    return streams;
}

// What pactl prints for args on the server at address; nothing when the
// server does not answer.
inline QString Pactl(const QString& address, const QStringList& args,
                     QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    QProcess pactl;
    env.insert("PULSE_SERVER", address);
    pactl.setProcessEnvironment(env);
    pactl.start("pactl", args);
    if (!pactl.waitForFinished(10000)) {
        pactl.kill();
        pactl.waitForFinished();
        return {};
    }
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

inline std::vector<SoundStream> SinkInputsAt(const QString& address,
                                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    return ParseSinkInputs(Pactl(address, {"list", "sink-inputs"}, env));
}

inline std::vector<SoundStream> StreamsOf(const std::vector<SoundStream>& streams, const std::string& application) {
    std::vector<SoundStream> of;
    for (const SoundStream& s : streams)
        if (s.count("application.name") && s.at("application.name") == application) of.push_back(s);
    return of;
}

// The streams that are sounding now: present and not corked.
inline int SoundingStreams(const std::vector<SoundStream>& streams, const std::string& application) {
    int n = 0;
    for (const SoundStream& s : streams)
        if (s.count("application.name") && s.at("application.name") == application && s.count("Corked") &&
            s.at("Corked") == "no")
            ++n;
    return n;
}

// The pitch of a tone, by its rising zero crossings a second; 0 for
// silence (nothing louder than a hundredth of full scale).
inline int ToneHz(const std::vector<std::int16_t>& samples, int rate) {
    int loudest = 0, rises = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        loudest = std::max(loudest, std::abs(int(samples[i])));
        rises += samples[i - 1] < 0 && samples[i] >= 0;
    }
    if (loudest < 327 || samples.empty()) return 0;
    return int(std::lround(rises * double(rate) / double(samples.size())));
}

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
        server_.setChildProcessModifier(TiedToThisProcess(false));
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--log-target=stderr",
                       "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + root + "/native",
                       // A null sink renders up to two seconds ahead while idle: a
                       // stream that starts sounding within that time of being made
                       // waits for the rest of it, picture and sound alike. Letting
                       // the sink sleep when idle (module-suspend-on-idle) does not
                       // help: at once, the engine refuses the sleeping sink.
                       "-L", "module-null-sink sink_name=null"});
        address_ = "unix:" + root + "/native";
        ready_ = server_.waitForStarted() &&
                 WaitFor([&] { return Pactl(address_, {"info"}, env_).contains("null"); });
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

    // Points this process's sound at the server. The engine tries PipeWire
    // first: its runtime folder is ours too, where no PipeWire listens, so
    // a desktop's own sound server is never reached either.
    void UseInThisProcess() const {
        setenv("PULSE_SERVER", address_.toUtf8().constData(), 1);
        setenv("PIPEWIRE_RUNTIME_DIR", dir_.path().toUtf8().constData(), 1);
    }

    std::vector<SoundStream> Streams() const { return SinkInputsAt(address_, env_); }

    // What the sink plays for ms, from its monitor: 16-bit mono samples at
    // kListenRate a second.
    static constexpr int kListenRate = 44100;
    std::vector<std::int16_t> Listen(int ms) const {
        QProcess rec;
        rec.setProcessEnvironment(env_);
        rec.setChildProcessModifier(TiedToThisProcess(false));
        rec.start("parec", {"-s", address_, "-d", "null.monitor", "--raw", "--format=s16le", "--channels=1",
                            "--rate=" + QString::number(kListenRate), "--latency-msec=20"});
        const qsizetype wanted = qsizetype(kListenRate) * ms / 1000 * 2;
        QByteArray bytes;
        QElapsedTimer waited;
        waited.start();
        while (bytes.size() < wanted && waited.elapsed() < 20000 && rec.state() != QProcess::NotRunning)
            if (rec.waitForReadyRead(1000)) bytes += rec.readAllStandardOutput();
        rec.terminate();
        if (!rec.waitForFinished(10000)) rec.kill();
        std::vector<std::int16_t> samples(std::size_t(std::min(bytes.size(), wanted) / 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QProcess server_;
    QString address_;
    bool ready_ = false;
};

}  // namespace orvo::test
