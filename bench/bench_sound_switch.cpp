// Measures the switch between a film's two sound tracks on the real engine
// and a private sound server: tracks.mkv plays its 440 Hz track, the device
// is told to take the 880 Hz one (and back, in turn), and the sink's monitor
// is read as it comes. Two figures a switch: from the choice to the new
// tone's first 20 ms at the monitor (as the samples arrive), and the longest
// silence between the old tone's last sound and the new one's first (to the
// sample). Runs under Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise; prints one table.
#include "OffscreenArgs.h"
#include "platform/media/MediaDevice.h"
#include "support/SoundServer.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using orvo::MediaDevice;
using orvo::test::SoundServer;

constexpr int kRate = SoundServer::kListenRate;
constexpr int kWindow = kRate / 50;  // 20 ms
constexpr int kQuiet = 327;          // a hundredth of full scale
constexpr int kSwitches = 12;

enum class Tone { Silence, Low, High, Other };

// 440 Hz rises 8.8 times in a window, 880 Hz 17.6 times.
Tone ToneOf(const std::int16_t* s, int n) {
    int loudest = 0, rises = 0;
    for (int i = 1; i < n; ++i) {
        loudest = std::max(loudest, std::abs(int(s[i])));
        rises += s[i - 1] < 0 && s[i] >= 0;
    }
    if (loudest < kQuiet) return Tone::Silence;
    if (rises >= 7 && rises <= 11) return Tone::Low;
    if (rises >= 15 && rises <= 20) return Tone::High;
    return Tone::Other;
}

// The sink's monitor, read as it comes: every sample, and when each window's
// last sample arrived.
class Monitor {
public:
    explicit Monitor(const SoundServer& server) {
        rec_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        rec_.setChildProcessModifier(orvo::test::TiedToThisProcess(false));
        QObject::connect(&rec_, &QProcess::readyReadStandardOutput, [this] { Take(); });
        rec_.start("parec", {"-s", server.Address(), "-d", "null.monitor", "--raw", "--format=s16le",
                             "--channels=1", "--rate=" + QString::number(kRate), "--latency-msec=10"});
        rec_.waitForStarted();
    }
    ~Monitor() {
        rec_.terminate();
        if (!rec_.waitForFinished(10000)) rec_.kill();
    }

    std::size_t Windows() const { return arrived_.size(); }
    Tone WindowTone(std::size_t w) const { return ToneOf(&samples_[w * kWindow], kWindow); }
    Clock::time_point Arrived(std::size_t w) const { return arrived_[w]; }

    // The longest run of quiet samples from window a up to window b.
    int LongestQuiet(std::size_t a, std::size_t b) const {
        int longest = 0, run = 0;
        for (std::size_t i = a * kWindow; i < b * kWindow && i < samples_.size(); ++i) {
            run = std::abs(int(samples_[i])) < kQuiet ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }

private:
    void Take() {
        const QByteArray bytes = pending_ + rec_.readAllStandardOutput();
        const qsizetype whole = bytes.size() / 2 * 2;
        const auto* s = reinterpret_cast<const std::int16_t*>(bytes.constData());
        samples_.insert(samples_.end(), s, s + whole / 2);
        pending_ = bytes.mid(whole);
        const Clock::time_point now = Clock::now();
        while ((arrived_.size() + 1) * kWindow <= samples_.size()) arrived_.push_back(now);
    }

    QProcess rec_;
    QByteArray pending_;
    std::vector<std::int16_t> samples_;
    std::vector<Clock::time_point> arrived_;
};

bool Pump(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The first window from `from` on of the tone, held for `held` windows.
std::optional<std::size_t> Steady(const Monitor& m, std::size_t from, Tone tone, int held) {
    for (std::size_t w = from; w + std::size_t(held) <= m.Windows(); ++w) {
        bool all = true;
        for (int k = 0; k < held && all; ++k) all = m.WindowTone(w + std::size_t(k)) == tone;
        if (all) return w;
    }
    return std::nullopt;
}

struct Stats {
    std::vector<double> values;
    double Median() const {
        std::vector<double> v = values;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
};

void Row(const char* what, const Stats& s) {
    std::printf("  %-62s %7.1f (%.1f–%.1f)\n", what, s.Median(), s.Min(), s.Max());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = WithOffscreenPlatform(argc, argv);
    int count = int(args.size());
    QApplication app(count, args.data());

    SoundServer server;
    if (!server.Ready()) {
        std::fprintf(stderr, "bench_sound_switch: the private sound server did not start\n");
        return 1;
    }
    server.UseInThisProcess();

    QWidget panel;
    panel.resize(320, 240);
    panel.show();
    MediaDevice device;
    device.SetDisplay(&panel);
    device.SetFileName(std::string(ORVO_TRACKS_DIR) + "/tracks.mkv");
    device.Open();
    Monitor monitor(server);
    device.Play();

    std::printf("bench_sound_switch (platform %s, %ld cores online, tracks.mkv: 440 Hz and 880 Hz Vorbis)\n",
                QGuiApplication::platformName().toUtf8().constData(), ::sysconf(_SC_NPROCESSORS_ONLN));
    Stats heard, silence;
    int failed = 0;
    std::size_t from = 0;
    Tone playing = Tone::Low;
    for (int i = 0; i < kSwitches; ++i) {
        // 300 ms of the tone before each switch; back to the start near the end.
        std::optional<std::size_t> steady;
        if (!Pump([&] { return (steady = Steady(monitor, from, playing, 15)).has_value(); })) {
            ++failed;
            break;
        }
        if (device.Position() > 14 * 25) {
            device.SetPosition(25);
            from = monitor.Windows();
            --i;
            continue;
        }
        const std::size_t before = monitor.Windows();
        const Tone next = playing == Tone::Low ? Tone::High : Tone::Low;
        const Clock::time_point chosen = Clock::now();
        device.SelectSound(next == Tone::High ? 2 : 1);
        std::optional<std::size_t> first;
        if (!Pump([&] { return (first = Steady(monitor, before, next, 3)).has_value(); })) {
            ++failed;
            break;
        }
        heard.values.push_back(std::chrono::duration<double, std::milli>(monitor.Arrived(*first) - chosen).count());
        silence.values.push_back(monitor.LongestQuiet(before, *first + 1) * 1000.0 / kRate);
        playing = next;
        from = *first;
    }
    if (heard.values.empty()) {
        std::fprintf(stderr, "bench_sound_switch: no switch was heard\n");
        return 1;
    }
    std::printf("sound switch (%zu switches, %d failed; ms, median (min–max))\n", heard.values.size(), failed);
    Row("choice to the new tone's first 20 ms at the sink's monitor", heard);
    Row("longest silence between the two tones at the monitor", silence);
    device.Close();
    return failed ? 1 : 0;
}
