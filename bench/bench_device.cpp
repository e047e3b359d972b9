// Measures the media device on the real engine and clips: how long an open
// and an exact seek take (until the frame is on the surface), what a tick's
// position and length reads cost during playback, and the CPU that playing
// the 640 x 480 clip takes. Runs under Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; prints one table.
#include "OffscreenArgs.h"
#include "platform/media/MediaDevice.h"
#include "platform/media/VideoSurface.h"
#include "support/FrameCode.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using orvo::MediaDevice;
using orvo::VideoSurface;
using orvo::test::DecodeFrameNumber;

std::string Clip(const char* name) { return std::string(ORVO_CLIPS_DIR) + "/" + name; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Ends a wait when the surface is about to paint and the condition holds:
// every frame handed to the surface asks for a paint, so this is the frame's
// own arrival, as the bare engine's render thread notifying its waiter is.
class PaintWatch : public QObject {
public:
    // Both arguments are kept by reference, so the condition and the loop must outlive the watch;
    // WaitForSurface() holds them for as long as its own watch exists.
    PaintWatch(const std::function<bool()>& condition, QEventLoop& loop) : condition_(condition), loop_(loop) {}
    std::optional<Clock::time_point> met;

protected:
    // A filter runs before the surface handles the event, so the time taken here leaves out the
    // painting itself. Returning false lets the paint go on to the surface as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        // The event type is tested before the condition because the condition may decode a whole
        // frame. Once met is set, later paints cannot move the time.
        if (!met && event->type() == QEvent::Paint && condition_()) {
            met = Clock::now();
            loop_.quit();
        }
        return false;
    }

private:
    const std::function<bool()>& condition_;
    QEventLoop& loop_;
};

// When the condition first held on the surface; nothing after the timeout.
std::optional<Clock::time_point> WaitForSurface(MediaDevice& device, const std::function<bool()>& condition,
                                                int timeoutMs = 20000) {
    // A frame that arrived before this call may bring no further paint, so waiting for one could
    // run into the timeout. The time returned is then that of this check, slightly after the
    // frame's arrival.
    if (condition())
        return Clock::now();
    QEventLoop loop;
    PaintWatch watch(condition, loop);
    device.Surface()->installEventFilter(&watch);
    // The loop is the timer's receiver, so a timer still pending when the wait ends early is
    // dropped with the loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);  // the timeout only, not a poll
    loop.exec();
    device.Surface()->removeEventFilter(&watch);
    // Still empty if the timer ended the loop, which is how callers tell a missed frame from a
    // slow one.
    return watch.met;
}

// Time passes with events still handled: paints, timers and the device's notices go on, where a
// plain sleep would hold them up.
void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Stats {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    // Gives the upper of the two middle values for an even count: with 10 values it is index 5,
    // the sixth smallest. With no values it gives 0, so a row whose frames were all missed prints
    // 0.
    double Median() const {
        if (values.empty())
            return 0;
        // nth_element reorders what it works on, so it gets a copy and the samples keep their
        // order.
        std::vector<double> v = values;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// The label is padded to 68 columns; a longer one is not cut but pushes its value to the right.
void Row(const std::string& what, const std::string& value) {
    std::printf("  %-68s %s\n", what.c_str(), value.c_str());
}

// The arguments travel as doubles, so the format must use floating conversions even for counts:
// %.0f, not %d. Arguments the format does not use are ignored, and text beyond 127 characters is
// cut.
std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// How many side-by-side pairs count, and why the others do not.
void PairsRow(const char* what, std::size_t kept, int tried, int oursFailed, int bareFailed) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s: %zu of %d (ours failed %d, bare failed %d)", what, kept, tried,
                  oursFailed, bareFailed);
    Row(buffer, "");
}

// CPU seconds per thread name, from /proc.
std::map<std::string, double> ThreadCpu() {
    std::map<std::string, double> result;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // A thread's name may itself hold spaces or parentheses, so it is taken from the first
        // opening one to the last closing one. A thread that ends between the listing and the read
        // leaves an empty line, which is skipped.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        // Skips the parenthesis and the space after it, so that fields[0] is the line's third
        // field. Fields 14 and 15 are therefore at indexes 11 and 12.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        // Times are added up under the name, so threads that share one become one entry. With 100
        // clock ticks a second, a utime of 150 and an stime of 50 add 2.0 s.
        if (fields.size() > 12)  // utime and stime are fields 14 and 15 of the line
            result[name] += (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    }
    return result;
}

// Counts the threads that have already ended too, while ThreadCpu() sees those still alive, so the
// per-thread figures need not add up to this one.
double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Gives -1 while there is no surface or no frame on it, which matches no target, so a wait simply
// goes on.
int Shown(MediaDevice& device) {
    VideoSurface* surface = device.Surface();
    return surface && !surface->Frame().isNull() ? DecodeFrameNumber(surface->Frame()) : -1;
}


// The same engine with nothing of ours around it: a core with the options
// that matter for the comparison, a software render context drawing every
// frame on a thread of its own, and the frame number read from each one.
class BareEngine {
public:
    // Returns once the render thread has its context: with the libmpv video output, a file loaded
    // before that would have nothing to draw to. The core starts paused, so after a seek the drawn
    // frame stays put and Seek() can wait for its exact number.
    BareEngine() {
        core_ = mpv_create();
        for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"config", "no"}, {"terminal", "no"}, {"vo", "libmpv"}, {"ao", "null"},
                 {"pause", "yes"}, {"keep-open", "yes"}, {"idle", "yes"}, {"keepaspect", "no"},
                 {"hr-seek-demuxer-offset", "1"}, {"sws-allow-zimg", "no"}, {"sws-fast", "yes"},
                 {"vd-lavc-threads", "2"}, {"osd-level", "0"}, {"sid", "no"}})
            mpv_set_option_string(core_, k, v);
        // The options above are set before this call because some, such as config, take effect
        // only during initialization.
        mpv_initialize(core_);
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return context_ != nullptr; });
    }
    // The order matters: the render thread must free its context before the core is destroyed, so
    // it is told to quit and joined first. The flag is set under the mutex so that the thread
    // cannot miss it between its test and its sleep.
    ~BareEngine() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
        mpv_terminate_destroy(core_);
    }

    // stop, until the END_FILE it brings (what our Close() waits for); 0 when
    // nothing is loaded, -1 when the engine fails.
    double Stop() {
        if (!loaded_)
            return 0;
        const char* command[] = {"stop", nullptr};
        const auto start = Clock::now();
        if (mpv_command(core_, command) < 0)
            return -1;
        for (;;) {
            // Waits up to 10 s for each event; MPV_EVENT_NONE means that time ran out. Events of
            // other kinds are read and passed over.
            const mpv_event* event = mpv_wait_event(core_, 10);
            if (event->event_id == MPV_EVENT_END_FILE) {
                // Cleared only when the END_FILE has come, so after a timeout the next Stop()
                // sends the command again.
                loaded_ = false;
                return Ms(Clock::now() - start);
            }
            if (event->event_id == MPV_EVENT_NONE)
                return -1;
        }
    }
    // loadfile, then until FILE_LOADED and until PLAYBACK_RESTART. Called
    // after Stop(), so that the unloading of the file before is not inside.
    std::pair<double, double> Load(const std::string& path) {
        const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
        loaded_ = true;  // even a failed load leaves an entry to stop
        const auto start = Clock::now();
        mpv_command(core_, command);
        // Both figures count from the same start, so the second includes the first: 12 ms to
        // FILE_LOADED and 18 ms more to PLAYBACK_RESTART give {12, 30}. Any failure gives -1 for
        // both.
        double loaded = -1;
        bool started = false;  // the END_FILE of the file replaced comes first
        for (;;) {
            const mpv_event* event = mpv_wait_event(core_, 10);
            if (event->event_id == MPV_EVENT_START_FILE)
                started = true;
            if (event->event_id == MPV_EVENT_FILE_LOADED && started)
                loaded = Ms(Clock::now() - start);
            // A restart seen before this file's FILE_LOADED belongs to something earlier in the
            // queue and is passed over.
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART && loaded >= 0)
                return {loaded, Ms(Clock::now() - start)};
            // After START_FILE an END_FILE is this file's own, which means that it could not be
            // played.
            if (event->event_id == MPV_EVENT_END_FILE && started)
                return {-1, -1};
            if (event->event_id == MPV_EVENT_NONE)
                return {-1, -1};
        }
    }
    // An exact seek, until the frame asked for has been drawn.
    double Seek(int frame, double fps) {
        // Aims half a frame early, so that rounding cannot land the seek on the next frame. At 25
        // fps frame 100 starts at 4.00 s and frame 99 at 3.96 s; 3.98 s makes 100 the first frame
        // not before the target. Frame 0 would give a negative time; SideBySide() asks for 1 and
        // up.
        const std::string seconds = std::to_string((frame - 0.5) / fps);
        const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
        const auto start = Clock::now();
        mpv_command(core_, command);
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a frame drawn between the command and this
        // line still counts. A target equal to the frame already drawn is met at once.
        if (!drawn_.wait_for(lock, std::chrono::seconds(20), [&] { return shown_ == frame; }))
            return -1;
        return Ms(Clock::now() - start);
    }

private:
    // The render context is created, used and freed on this thread. The mutex guards the flags and
    // shown_, and is released around each call that draws.
    void Run() {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = nullptr;
        mpv_render_context_create(&context, core_, params);
        // The engine calls this from threads of its own and does not allow its API to be used
        // inside, so it just leaves a flag and wakes the render thread.
        mpv_render_context_set_update_callback(
            context,
            [](void* self) {
                auto* bare = static_cast<BareEngine*>(self);
                {
                    std::lock_guard lock(bare->mutex_);
                    bare->update_ = true;
                }
                bare->wake_.notify_one();
            },
            this);
        QImage frame(640, 480, QImage::Format_RGB32);
        {
            std::lock_guard lock(mutex_);
            context_ = context;
        }
        // The constructor waits on the same condition variable as the loop below, for context_ to
        // be set.
        wake_.notify_all();
        std::unique_lock lock(mutex_);
        while (!quit_) {
            wake_.wait(lock, [this] { return quit_ || update_; });
            if (quit_)
                break;
            // Cleared before the unlock: an update that comes during the drawing sets it again and
            // brings another pass, where clearing it afterwards would lose that update.
            update_ = false;
            // The update callback takes the same mutex, so holding it while drawing could block
            // the engine against this thread.
            lock.unlock();
            // An update does not have to mean a new picture; without the frame flag there is
            // nothing to draw, and shown_ keeps its value.
            if (mpv_render_context_update(context) & MPV_RENDER_UPDATE_FRAME) {
                int size[2] = {frame.width(), frame.height()};
                std::size_t stride = std::size_t(frame.bytesPerLine());
                // The engine draws straight into the image's memory. Format_RGB32 lies in memory
                // as blue, green, red and a fourth byte on a little-endian machine, which is the
                // order asked for here.
                mpv_render_param render[] = {
                    {MPV_RENDER_PARAM_SW_SIZE, size},
                    {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgra")},
                    {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                    {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                    {MPV_RENDER_PARAM_INVALID, nullptr}};
                mpv_render_context_render(context, render);
                const int number = DecodeFrameNumber(frame);
                // The number is decoded before the lock is taken, so Seek() is not held up by it.
                // The loop's test and wait need the lock held, hence it is taken again on both
                // paths.
                lock.lock();
                shown_ = number;
                drawn_.notify_all();
                continue;
            }
            lock.lock();
        }
        // The loop ends with the lock held; it is released so that a last callback during the
        // freeing can still take it.
        lock.unlock();
        mpv_render_context_free(context);
    }

    mpv_handle* core_ = nullptr;
    // Tells the constructor that the context exists; the render thread works with its own local
    // pointer.
    mpv_render_context* context_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    // wake_ is for the render thread and the waiting constructor, drawn_ for Seek().
    std::condition_variable wake_, drawn_;
    bool quit_ = false, update_ = false;
    // The number read from the last frame drawn, -1 before the first or when it cannot be read;
    // guarded by mutex_.
    int shown_ = -1;
    // Used by the thread that calls Stop() and Load() alone, so it needs no lock. It decides
    // whether Stop() has an END_FILE to expect.
    bool loaded_ = false;
};

// Takes a copy to sort. The values 2, 5 and 3 give "3.000 (2.000-5.000)"; an empty list gives a
// dash.
std::string Spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return "-";
    return Fmt("%.3f (%.3f-%.3f)", v[v.size() / 2], v.front(), v.back());
}

// Ours and the bare engine in turn, A B A B, on the same file. A pair in
// which either side failed is left out of every row, and counted.
void SideBySide(MediaDevice& device) {
    const std::string clip = Clip("clip640.avi");
    BareEngine bare;
    std::puts("side by side with the bare engine, clip640.avi, A B A B (ms, median (min-max); ratio ours / bare)");
    // Untimed: the first open of each side creates its engine.
    device.SetFileName(clip);
    device.Open();
    bare.Stop();
    bare.Load(clip);

    std::vector<double> closing, opening, bareStop, loaded, restarted;
    std::vector<double> withStop, withoutStop, toLoaded, stopRatio;
    int oursFailed = 0, bareFailed = 0;
    for (int i = 0; i < 11; ++i) {
        device.SetFileName(clip);
        bool oursOk = true;
        const auto start = Clock::now();
        // Given a value up front because a throw from Close() would skip its assignment.
        auto closed = start;
        try {
            device.Close();  // what Open() does first, timed apart
            closed = Clock::now();
            device.Open();
        } catch (const std::exception&) {
            oursOk = false;
        }
        const auto end = Clock::now();
        const double s = bare.Stop();
        // Without a finished stop, the load would include the old file's unloading, so it is not
        // tried and the pair counts as failed.
        const auto [l, r] = s < 0 ? std::pair{-1.0, -1.0} : bare.Load(clip);
        const bool bareOk = s >= 0 && l > 0 && r > 0;
        // Both sides have run by now even if ours failed, so the alternation holds and each side's
        // failures are counted for themselves.
        oursFailed += !oursOk;
        bareFailed += !bareOk;
        if (!oursOk || !bareOk)
            continue;
        closing.push_back(Ms(closed - start));
        opening.push_back(Ms(end - closed));
        bareStop.push_back(s);
        loaded.push_back(l);
        restarted.push_back(r);
        // The ratio is taken inside each pair and the median afterwards, so a slow spell of the
        // machine that hits both sides largely cancels out. Closing in 2 ms and opening in 30
        // against 1 and 31 gives 1.0.
        withStop.push_back((closing.back() + opening.back()) / (s + r));
        withoutStop.push_back(opening.back() / r);
        toLoaded.push_back(opening.back() / l);
        // Stop() gives 0 when nothing was loaded, which cannot be divided by; this list may
        // therefore be shorter than the others.
        if (s > 0)
            stopRatio.push_back(closing.back() / s);
    }
    std::vector<double> oursWhole, bareWhole;
    // The lists are filled together, so index i is the same pair in each of them.
    for (std::size_t i = 0; i < closing.size(); ++i) {
        oursWhole.push_back(closing[i] + opening[i]);
        bareWhole.push_back(bareStop[i] + restarted[i]);
    }
    PairsRow("pairs", closing.size(), 11, oursFailed, bareFailed);
    Row("open with the stop before: Close() + Open()", Spread(oursWhole));
    Row("open with the stop before: bare stop + loadfile to PLAYBACK_RESTART", Spread(bareWhole));
    Row("  ratio", Spread(withStop));
    Row("open alone: Open() after Close(), length and size known", Spread(opening));
    Row("open alone: bare loadfile after stop, to FILE_LOADED", Spread(loaded));
    Row("open alone: bare loadfile after stop, to PLAYBACK_RESTART", Spread(restarted));
    Row("  ratio against FILE_LOADED", Spread(toLoaded));
    Row("  ratio against PLAYBACK_RESTART", Spread(withoutStop));
    Row("stop: Close()", Spread(closing));
    Row("stop: bare stop to END_FILE", Spread(bareStop));
    Row("  ratio", Spread(stopRatio));

    const int n = device.Length();
    std::vector<double> seekOurs, seekReturns, seekBare, seekRatio;
    // A fixed seed gives the same targets in each run, so runs can be compared.
    unsigned seed = 777;
    oursFailed = bareFailed = 0;
    for (int i = 0; i < 21; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so they are shifted out. With 250
        // frames the remainder is 0 to 247 and the target 1 to 248, leaving out the first and last
        // frames. The clip must have more than two frames.
        const int target = 1 + int((seed >> 8) % unsigned(n - 2));
        const auto start = Clock::now();
        device.SetPosition(target);
        const double returned = Ms(Clock::now() - start);
        // The time on the surface counts from the same start as the call's return, so it includes
        // the call.
        const auto shown = WaitForSurface(device, [&] { return Shown(device) == target; });
        // The bare engine seeks by time, so the rate given must be the clip's own for the decoded
        // number to match the target.
        const double b = bare.Seek(target, 25.0);
        oursFailed += !shown;
        bareFailed += b < 0;
        if (!shown || b < 0)
            continue;
        seekReturns.push_back(returned);
        seekOurs.push_back(Ms(*shown - start));
        seekBare.push_back(b);
        seekRatio.push_back(seekOurs.back() / b);
    }
    PairsRow("seek pairs", seekOurs.size(), 21, oursFailed, bareFailed);
    Row("exact seek: to the frame on our surface", Spread(seekOurs));
    Row("  of ours: SetPosition() returns (the engine's PLAYBACK_RESTART)", Spread(seekReturns));
    Row("exact seek: bare seek to the frame drawn", Spread(seekBare));
    Row("exact seek ratio", Spread(seekRatio));
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = WithOffscreenPlatform(argc, argv);
    // QApplication keeps a reference to the count and uses the argument array, so both are
    // declared before it and outlive it.
    int count = int(args.size());
    QApplication app(count, args.data());

    // Declared before the device, so that the device is destroyed first, while its display still
    // exists.
    QWidget panel;
    panel.resize(1024, 768);
    panel.show();
    MediaDevice device(MediaDevice::Options{.NullAudio = true});
    device.SetDisplay(&panel);

    std::printf("bench_device (platform %s, %ld cores online, sound: null output)\n",
                QGuiApplication::platformName().toUtf8().constData(), ::sysconf(_SC_NPROCESSORS_ONLN));

    // Comes first, and its untimed open creates the device's engine, so the opens measured below
    // do not include that.
    SideBySide(device);

    // Open: the call, and until frame 0 is on the surface.
    std::puts("open (10 times each; ms, median / max)");
    for (const char* name : {"clip320.avi", "clip320.mpg", "clip640.avi"}) {
        Stats call, visible;
        int missed = 0;
        for (int i = 0; i < 10; ++i) {
            device.SetFileName(Clip(name));
            // The same clip is opened again and again, so frame 0 of the round before may still be
            // on the surface. The wait below asks for a higher count as well as number 0.
            const quint64 framesBefore = device.Surface()->FrameCount();
            const auto start = Clock::now();
            device.Open();
            call.Add(Ms(Clock::now() - start));
            const auto shown = WaitForSurface(
                device, [&] { return device.Surface()->FrameCount() > framesBefore && Shown(device) == 0; });
            if (shown)
                visible.Add(Ms(*shown - start));
            else
                ++missed;
        }
        Row(std::string(name) + ": Open() returns",
            Fmt("%7.1f / %7.1f", call.Median(), call.Max()));
        Row(std::string(name) + ": frame 0 on the surface" + (missed ? " (SOME NEVER SHOWN, left out)" : ""),
            Fmt("%7.1f / %7.1f", visible.Median(), visible.Max()));
    }

    // Exact seeks, until the frame asked for is on the surface.
    std::puts("exact seek (20 targets each; ms, median / max)");
    for (const char* name : {"clip320.avi", "clip320.mpg", "clip640.avi"}) {
        device.SetFileName(Clip(name));
        device.Open();
        const int n = device.Length();
        Stats call, visible;
        int wrong = 0;
        // Set again for each clip, so the runs of targets differ only through the clips' lengths
        // and the repeats skipped.
        unsigned seed = 12345;
        // An open leaves frame 0 showing, so a first target of 0 would be met without any seek.
        int previous = 0;
        for (int i = 0; i < 20; ++i) {
            int target;
            // A repeat of the frame already showing would be met at once and pull the figures
            // down, so another number is drawn. This needs a clip of at least two frames.
            do {
                seed = seed * 1103515245u + 12345u;
                target = int((seed >> 8) % unsigned(n));
            } while (target == previous);
            previous = target;
            const auto start = Clock::now();
            device.SetPosition(target);
            call.Add(Ms(Clock::now() - start));
            const auto shown = WaitForSurface(device, [&] { return Shown(device) == target; });
            if (shown)
                visible.Add(Ms(*shown - start));
            else
                ++wrong;
        }
        Row(std::string(name) + ": SetPosition() returns", Fmt("%7.1f / %7.1f", call.Median(), call.Max()));
        Row(std::string(name) + ": frame on the surface" + (wrong ? " (SOME NEVER SHOWN, left out)" : ""),
            Fmt("%7.1f / %7.1f", visible.Median(), visible.Max()));
    }

    // The tick's reads during playback of the 640 x 480 clip.
    std::puts("position + length read during playback (us)");
    {
        device.SetFileName(Clip("clip640.avi"));
        device.Open();
        device.Play();
        Stats reads, lateness;
        QTimer tick;
        tick.setInterval(100);
        auto last = Clock::now();
        // Collects what the reads return, and the test after the loops uses it, so that the
        // compiler cannot drop the reads as unused.
        int sink = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            // The gap since the last tick less the interval: 103 ms gives 3, and an early tick
            // gives a negative value. Qt's default coarse timer may itself be off by up to 5 %,
            // that is 5 ms here.
            lateness.Add(Ms(now - last) - 100.0);
            last = now;
            const auto start = Clock::now();
            sink += device.Position() + device.Length();
            reads.Add(Us(Clock::now() - start));
        });
        tick.start();
        RunEventLoopFor(4000);
        // Stopped before the row is printed; the handler refers to locals of this block, so it
        // must not run after they are gone.
        tick.stop();
        Row(Fmt("100 ms tick, %.0f ticks: worst read", double(reads.values.size())),
            Fmt("%7.2f (median %.2f)", reads.Max(), reads.Median()));
        Row("100 ms tick: worst lateness of a tick (ms)", Fmt("%7.1f (median %.1f)", lateness.Max(), lateness.Median()));

        Stats tight;
        for (int i = 0; i < 1000; ++i) {
            QCoreApplication::processEvents();  // the engine's notices are handled in between
            const auto start = Clock::now();
            sink += device.Position() + device.Length();
            tight.Add(Us(Clock::now() - start));
        }
        Row("tight loop, 1000 reads with events between: worst read",
            Fmt("%7.2f (median %.2f)", tight.Max(), tight.Median()));
        if (sink == 42)
            std::puts("");
    }

    // CPU while playing the 640 x 480 clip for 10 s.
    std::puts("CPU playing clip640.avi for 10 s (user + sys)");
    {
        device.SetFileName(Clip("clip640.avi"));
        device.Open();
        // The counts before are taken ahead of Play(), so the start of playback is part of the
        // figure while the open is not.
        const quint64 framesBefore = device.Surface()->FrameCount();
        const auto threadsBefore = ThreadCpu();
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = Clock::now();
        device.Play();
        RunEventLoopFor(10000);
        // The time really passed is used, not the 10 s asked for, since the loop may end late. 2.5
        // s of CPU over 10 s is 25 %; several busy threads can take the figure above 100 %.
        const double wall = Ms(Clock::now() - start) / 1000.0;
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const auto threadsAfter = ThreadCpu();
        Row("whole process, % of one core", Fmt("%7.1f %%", 100.0 * cpu / wall));
        Row("frames painted / position at the end",
            Fmt("%5.0f / %.0f", double(device.Surface()->FrameCount() - framesBefore), double(device.Position())));
        // The time comes first in the pair, so that sorting orders by it and the name only settles
        // ties.
        std::vector<std::pair<double, std::string>> busiest;
        for (const auto& [name, seconds] : threadsAfter) {
            const auto before = threadsBefore.find(name);
            // A name not there before playback counts from zero. A name's total can fall if one of
            // its threads has ended, and the test for more than 0 below leaves such entries out.
            const double used = seconds - (before == threadsBefore.end() ? 0.0 : before->second);
            busiest.emplace_back(used, name);
        }
        // Sorting through reverse iterators puts the largest first.
        std::sort(busiest.rbegin(), busiest.rend());
        for (std::size_t i = 0; i < busiest.size() && i < 6; ++i)
            if (busiest[i].first > 0)
                Row("  thread " + busiest[i].second, Fmt("%7.1f %%", 100.0 * busiest[i].first / wall));
        // The folder has one entry per live thread, so the distance from its first entry to the
        // end is their number.
        const auto tasks = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                         std::filesystem::directory_iterator());
        Row("threads in the process", Fmt("%7.0f", double(tasks)));
    }
    device.Close();
    return 0;
}
