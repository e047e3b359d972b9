// The same 100 000 cues as SubRip and as MicroDVD, each loaded from its bytes
// into the stores at 25 fps (LoadSubtitleBytes, and FillTimedStores for the
// timed file), and the look the subtitle window reads off a cue each tick.
// After the table it prints the median of the SubRip/MicroDVD load ratios;
// the goal is at most 2.
#include "Subtitr/CueLook.h"
#include "Subtitr/SubtitleFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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
// The tick's share: the cue's look read off its text.
void BM_CueLookPlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orvo::ReadCueLook("Cue number 12, some words of text\nand a second"));
}
void BM_CueLookItalic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orvo::ReadCueLook("{y:i}Cue number 12, some words\n{y:i}and a second"));
}
BENCHMARK(BM_LoadSubRip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMicroDvd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CueLookPlain);
BENCHMARK(BM_CueLookItalic);

double Seconds(std::size_t (*load)()) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(load());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (LoadSubRip() != kCues || LoadMicroDvd() != kCues) {
        std::fprintf(stderr, "the two files do not give %d cues each\n", kCues);
        return 1;
    }
    std::vector<double> ratios;
    for (int round = 0; round < 21; ++round) ratios.push_back(Seconds(LoadSubRip) / Seconds(LoadMicroDvd));
    std::nth_element(ratios.begin(), ratios.begin() + 10, ratios.end());
    std::printf("100000 cues, SubRip load / MicroDVD load: median %.2f (goal: at most 2)\n", ratios[10]);
    return 0;
}
