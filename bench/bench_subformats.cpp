// The same 100 000 cues as SubRip and as MicroDVD, each loaded from its bytes
// into the stores at 25 fps (LoadSubtitleBytes, and FillTimedStores for the
// timed file), and the look the subtitle window reads off a cue each tick.
// After the table it prints the medians of the SubRip/MicroDVD load ratios:
// of loads repeated in this process, and of first loads, each in a process
// of its own, from a file as the player reads it. The goal is at most 2.
#include "Subtitr/CueLook.h"
#include "Subtitr/SubtitleFile.h"
#include "common/TextFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kCues = 100000;

struct Files {
    std::string subRip, microDvd;
};

const Files& MakeFiles() {
    static const Files files = [] {
        Files f;
        char buffer[256];
        for (int i = 0; i < kCues; ++i) {
            const long startMs = 1000L + i * 2400L, endMs = startMs + 1800;
            const char* line2 = i % 3 ? "|and a second screen line" : "";
            const char* italic = i % 10 == 0 ? "<i>" : "";
            const auto clock = [](long ms, char* out) {
                std::snprintf(out, 16, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
            };
            char a[16], b[16];
            clock(startMs, a);
            clock(endMs, b);
            std::snprintf(buffer, sizeof buffer, "%d\r\n%s --> %s\r\n%sCue number %d, some words of text%s\r\n%s\r\n",
                          i + 1, a, b, italic, i, *italic ? "</i>" : "", i % 3 ? "and a second screen line\r\n" : "");
            f.subRip += buffer;
            std::snprintf(buffer, sizeof buffer, "{%ld}{%ld}%sCue number %d, some words of text%s\r\n",
                          (startMs * 25 + 999) / 1000, (endMs * 25 + 999) / 1000, *italic ? "{y:i}" : "", i, line2);
            f.microDvd += buffer;
        }
        return f;
    }();
    return files;
}

std::size_t LoadSubRip() {
    orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(MakeFiles().subRip));
    orvo::FillTimedStores(load.Stores, *load.Timed, {25, 1});
    return load.Stores.Starts.size();
}

std::size_t LoadMicroDvd() {
    return orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(MakeFiles().microDvd)).Stores.Starts.size();
}

void BM_LoadSubRip(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadSubRip());
}
void BM_LoadMicroDvd(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadMicroDvd());
}
// The SubRip load's two stages apart: the reading of the file, and the
// store filled from its cues at the rate.
void BM_SubRipRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(MakeFiles().subRip)).Timed->Cues.size());
}
void BM_SubRipFill(benchmark::State& state) {
    const orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(MakeFiles().subRip));
    for (auto _ : state) {
        orvo::CueStores stores;
        orvo::FillTimedStores(stores, *load.Timed, {25, 1});
        benchmark::DoNotOptimize(stores.Starts.size());
    }
}
// The tick's share: the cue's look read off its text.
void BM_CueLookPlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orvo::ReadCueLook("Cue number 12, some words of text\nand a second"));
}
void BM_CueLookItalic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orvo::ReadCueLook("{y:i}Cue number 12, some words\n{y:i}and a second"));
}
BENCHMARK(BM_LoadSubRip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMicroDvd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubRipRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubRipFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CueLookPlain);
BENCHMARK(BM_CueLookItalic);

double Seconds(std::size_t (*load)()) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(load());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The first load in a run of the player writes pages fresh from the
// system, where loads repeated in one process may find those of the load
// before. So each first load runs in a process of its own, made for it: the
// file read as the player reads it, then its bytes into the stores as the
// player stores them (at 25 fps for a timed file). Printed: the read, and
// the storing, in ms.
int FirstLoad(const char* path) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string bytes = orvo::ReadFileForLoad(path, 4);
    const auto t1 = std::chrono::steady_clock::now();
    orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(std::move(bytes)));
    if (load.Timed) orvo::FillTimedStores(load.Stores, *load.Timed, {25, 1});
    const auto t2 = std::chrono::steady_clock::now();
    if (load.Stores.Starts.size() != kCues) return 1;
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%.4f %.4f\n", ms(t1 - t0), ms(t2 - t1));
    return 0;
}

struct Timing {
    double read = 0, store = 0;
};

bool RunFirstLoad(const std::string& path, Timing& out) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string self = "/proc/self/exe", flag = "--first-load";
    char* args[] = {self.data(), flag.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const bool spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char text[128] = {};
    std::size_t got = 0;
    for (ssize_t n; spawned && got + 1 < sizeof text && (n = ::read(pipeFds[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<std::size_t>(n);
    ::close(pipeFds[0]);
    int status = 0;
    if (!spawned || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(text, "%lf %lf", &out.read, &out.store) == 2;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--first-load") == 0) return FirstLoad(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (LoadSubRip() != kCues || LoadMicroDvd() != kCues) {
        std::fprintf(stderr, "the two files do not give %d cues each\n", kCues);
        return 1;
    }
    std::vector<double> ratios;
    for (int round = 0; round < 21; ++round) ratios.push_back(Seconds(LoadSubRip) / Seconds(LoadMicroDvd));
    std::printf("100000 cues, loads repeated in one process, SubRip / MicroDVD: median %.2f (goal: at most 2)\n",
                Median(ratios));

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_subformats.XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string srt = folder + "/cues.srt", sub = folder + "/cues.sub";
    bool ok = WriteFile(srt, MakeFiles().subRip) && WriteFile(sub, MakeFiles().microDvd);
    std::vector<double> storeRatios, wholeRatios, srtStore, subStore;
    for (int round = 0; ok && round < 21; ++round) {
        Timing a, b;  // SubRip, MicroDVD; which goes first alternates
        ok = round % 2 ? RunFirstLoad(sub, b) && RunFirstLoad(srt, a) : RunFirstLoad(srt, a) && RunFirstLoad(sub, b);
        storeRatios.push_back(a.store / b.store);
        wholeRatios.push_back((a.read + a.store) / (b.read + b.store));
        srtStore.push_back(a.store);
        subStore.push_back(b.store);
    }
    std::remove(srt.c_str());
    std::remove(sub.c_str());
    ::rmdir(folder.c_str());
    if (!ok) {
        std::fprintf(stderr, "a first load failed\n");
        return 1;
    }
    std::printf("100000 cues, first load in a fresh process: stored in %.2f ms as SubRip, %.2f ms as MicroDVD\n",
                Median(srtStore), Median(subStore));
    std::printf("  SubRip / MicroDVD, bytes to stores: median %.2f (goal: at most 2); with the file's read: %.2f\n",
                Median(storeRatios), Median(wholeRatios));
    return 0;
}
