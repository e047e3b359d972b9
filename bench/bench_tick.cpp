// The cost of one tick of the main window while the 640 x 480 clip plays
// with subtitles on, in the real windows: the whole handler timed, and right
// after it the two engine reads it makes (position and length), so our own
// share is the difference of a pair. Runs under Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; prints one table.
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "app/StartUp.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dispatch.h"
#include "platform/media/MediaDevice.h"
#include "platform/forms/Timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A cue of 30 frames every 40, two screen lines each: a cue comes or goes
// about every 0.6 s, more often than in most films.
std::string WriteSubtitles(int frames) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("orvo-bench-tick-" + std::to_string(getpid()) + ".sub");
    std::ofstream out(path, std::ios::binary);
    for (int f = 0; f < frames; f += 40)
        out << '{' << f << "}{" << f + 30 << "}Cue number " << f << "|Вторая строка субтитра\r\n";
    return path.string();
}

double ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

struct Spread { double median, p90, max; };

Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}

}  // namespace

int main(int, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    orvo::forms::Application application;
    application.Initialize(argv[0]);
    int errors = 0;
    orvo::forms::SetErrorDisplayForTesting([&](const std::string&, const std::string& text) {
        ++errors;
        std::fprintf(stderr, "error box: %s\n", text.c_str());
    });
    StartUpOptions options;
    options.Device.NullAudio = true;
    CreateWindows(application, options);
    application.MainForm()->Show();

    const std::string subtitles = WriteSubtitles(500);
    Form5->LoadSubtitleFile(subtitles);
    Form5->Button1Click(nullptr);
    Form1->OpenAndPlay(std::string(ORVO_CLIPS_DIR) + "/clip640-20s.avi");
    // The bench drives the ticks itself, between the engine's own events.
    Form1->Timer1->SetEnabled(false);
    orvo::MediaDevice& device = *Form1->MediaPlayer1;

    std::vector<double> ticks, reads, own, cpu, changing;
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < 15000 && device.Position() < device.Length() - 10) {
        RunEventLoopFor(20);  // frames arrive and are painted between ticks
        const std::string shown = Form6->Label1->Caption();
        const double c0 = ThreadCpuUs();
        const auto t0 = Clock::now();
        Form1->Timer1Timer(Form1->Timer1);
        const auto t1 = Clock::now();
        cpu.push_back(ThreadCpuUs() - c0);
        const int position = device.Position();
        const int length = device.Length();
        const auto t2 = Clock::now();
        if (position < 0 || length <= 0) break;
        if (Form6->Label1->Caption() != shown) {
            changing.push_back(Us(t1 - t0) - Us(t2 - t1));
            continue;
        }
        ticks.push_back(Us(t1 - t0));
        reads.push_back(Us(t2 - t1));
        own.push_back(Us(t1 - t0) - Us(t2 - t1));
    }
    std::filesystem::remove(subtitles);
    if (ticks.size() < 50 || changing.size() < 5 || errors) {
        std::fprintf(stderr, "bench_tick: only %zu ticks, %d error boxes\n", ticks.size(), errors);
        return 1;
    }
    const Spread t = Of(ticks), r = Of(reads), o = Of(own), c = Of(cpu), ch = Of(changing);
    std::printf("one tick of the main window, clip640-20s.avi playing, subtitles on (%zu ticks, CueIndex %d)\n",
                ticks.size() + changing.size(), CueIndex);
    std::printf("(rows 1-4: the ticks that leave the subtitle as it is)\n");
    std::printf("%-34s %10s %10s %10s\n", "", "median us", "p90 us", "max us");
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "whole tick", t.median, t.p90, t.max);
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "whole tick, thread CPU time", c.median, c.p90, c.max);
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "engine reads (position, length)", r.median, r.p90, r.max);
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "own code (tick - reads, per pair)", o.median, o.p90, o.max);
    std::printf("%-34s %10.2f %10.2f %10.2f   (%zu ticks)\n", "own code, ticks that show/clear a cue",
                ch.median, ch.p90, ch.max, changing.size());
    return 0;
}
