// The subtitle load the program runs (LoadCueStores: the file's bytes, held
// in memory, into the four stores) on a 50 MB text made in memory, against two
// memchr LF splits of the same bytes: one that only counts the lines and one
// that gives them as string_views in a vector. Also the older cue-vector parse
// (ParseCueText) and the load from a file on disk. After the Google Benchmark
// table it runs the load and the splits alternately and prints the median of
// their speed ratios.
#include "Subtitr/CueParser.h"
#include "common/TextFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr std::size_t kTextBytes = 50u << 20;

// A fixed generator, so every run and every machine measures the same bytes.
struct Lcg {
    std::uint64_t s = 0x9E3779B97F4A7C15u;
    std::uint32_t Next() {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(s >> 33);
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

// Latin, Cyrillic in UTF-8 and Cyrillic in cp1251, as real files mix them.
const char* const kLatin[] = {"I", "always", "wanted", "to", "leave", "my", "country", "and", "go",
                              "somewhere", "else.", "Obviously,", "it", "was", "a", "big", "shock!",
                              "Very", "good,", "Lieutenant.", "What", "now?", "the", "way", "they", "were"};
const char* const kUtf8[] = {"Привет,", "как", "дела?", "Я", "всегда", "хотел", "уехать", "из",
                             "своей", "страны.", "Очень", "хорошо,", "лейтенант."};
const char* const kCp1251[] = {"\xCF\xF0\xE8\xE2\xE5\xF2,", "\xEA\xE0\xEA", "\xE4\xE5\xEB\xE0?",
                               "\xDF", "\xE2\xF1\xE5\xE3\xE4\xE0", "\xF5\xEE\xF2\xE5\xEB",
                               "\xF3\xE5\xF5\xE0\xF2\xFC.", "\xCE\xF7\xE5\xED\xFC"};

template <std::size_t N>
const char* Pick(Lcg& rng, const char* const (&words)[N]) { return words[rng.Below(N)]; }

void AppendScreenLine(Lcg& rng, std::string& out) {
    const std::uint32_t kind = rng.Below(10);  // 6 Latin, 2 UTF-8, 2 cp1251
    const std::size_t length = 4 + rng.Below(44);
    const std::size_t begin = out.size();
    while (out.size() - begin < length) {
        if (out.size() != begin) out += ' ';
        out += kind < 6 ? Pick(rng, kLatin) : kind < 8 ? Pick(rng, kUtf8) : Pick(rng, kCp1251);
    }
}

std::string MakeSubtitleText(std::size_t bytes) {
    Lcg rng;
    std::string text;
    text.reserve(bytes + 256);
    long frame = 0;
    while (text.size() < bytes) {
        frame += 10 + rng.Below(200);
        text += '{';
        text += std::to_string(frame);
        text += "}{";
        text += std::to_string(frame + 20 + rng.Below(150));
        text += '}';
        if (rng.Below(20) == 0) text += "{y:i}";
        AppendScreenLine(rng, text);
        for (std::uint32_t more = rng.Below(3); more > 0; --more) {  // one to three screen lines
            text += '|';
            AppendScreenLine(rng, text);
        }
        text += "\r\n";
    }
    return text;
}

const std::string& Text() {
    static const std::string text = MakeSubtitleText(kTextBytes);
    return text;
}

std::size_t MemchrLines(std::string_view text) {
    std::size_t lines = 0;
    for (const char *p = text.data(), *const end = p + text.size(); p < end; ++lines) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        p = lf ? lf + 1 : end;
    }
    return lines;
}

std::vector<std::string_view> MemchrViews(std::string_view text) {
    std::vector<std::string_view> lines;
    for (const char *p = text.data(), *const end = p + text.size(); p < end;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* stop = lf ? lf : end;
        lines.emplace_back(p, stop - p);
        p = lf ? lf + 1 : end;
    }
    return lines;
}

// Freeing the cues is not part of a load: it is kept out of the timing, and
// the freed memory goes back to the system there, so each load starts on a
// fresh heap as the first load of a run does.
void Release(std::vector<orvo::Cue>& cues) {
    cues = {};
    malloc_trim(0);
}

void BM_FullLoad(benchmark::State& state) {
    const std::string& text = Text();
    std::size_t cues = 0;
    for (auto _ : state) {
        std::vector<orvo::Cue> result = orvo::ParseCueText(text);
        cues = result.size();
        benchmark::DoNotOptimize(result.data());
        state.PauseTiming();
        Release(result);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
    state.counters["cues"] = static_cast<double>(cues);
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes are shared once; each load adopts them as the program adopts a
// file it has read.
const orvo::SharedBytes& SharedText() {
    static const orvo::SharedBytes bytes = orvo::SharedBytes::Adopt(Text());
    return bytes;
}

void Release(orvo::CueStores& stores) {
    stores = {};
    malloc_trim(0);
}

void BM_StoreLoad(benchmark::State& state) {
    const orvo::SharedBytes& bytes = SharedText();
    std::size_t cues = 0;
    for (auto _ : state) {
        orvo::CueStores stores = orvo::LoadCueStores(bytes);
        cues = stores.Starts.size();
        benchmark::DoNotOptimize(&stores);
        state.PauseTiming();
        Release(stores);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.bytes.size());
    state.counters["cues"] = static_cast<double>(cues);
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// What building the cues costs without any parsing: the same strings copied
// into a fresh store. The load cannot be faster than this.
std::vector<orvo::Cue> CopyCues(const std::vector<orvo::Cue>& from) {
    std::vector<orvo::Cue> cues;
    cues.reserve(from.size());
    for (const orvo::Cue& cue : from)
        cues.push_back(orvo::Cue{std::string(cue.Start), std::string(cue.End), std::string(cue.Text)});
    return cues;
}

void BM_CuesAlone(benchmark::State& state) {
    const std::vector<orvo::Cue> from = orvo::ParseCueText(Text());
    for (auto _ : state) {
        std::vector<orvo::Cue> result = CopyCues(from);
        benchmark::DoNotOptimize(result.data());
        state.PauseTiming();
        Release(result);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Text().size());
}
BENCHMARK(BM_CuesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemchrSplitCount(benchmark::State& state) {
    const std::string& text = Text();
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = MemchrLines(text);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_MemchrSplitCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemchrSplitViews(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        std::vector<std::string_view> lines = MemchrViews(text);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_MemchrSplitViews)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string FilePath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("orvo-bench-subtitles-" + std::to_string(getpid()) + ".sub"))
                                        .string();
    return path;
}

// Read through the page cache: the file was just written.
void BM_StoreLoadFromDisk(benchmark::State& state) {
    const std::string& path = FilePath();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const orvo::SharedBytes text = orvo::SharedBytes::Adopt(orvo::ReadWholeFile(path));
        orvo::CueStores stores = orvo::LoadCueStores(text);
        bytes = text.bytes.size();
        benchmark::DoNotOptimize(&stores);
        state.PauseTiming();
        Release(stores);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_StoreLoadFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFromDisk(benchmark::State& state) {
    const std::string& path = FilePath();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = orvo::ReadWholeFile(path);
        std::vector<orvo::Cue> result = orvo::ParseCueText(text);
        bytes = text.size();
        benchmark::DoNotOptimize(result.data());
        state.PauseTiming();
        Release(result);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_LoadFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The store load, both splits, the older parse and the cues alone in turn,
// so all see the same machine state; each round gives one ratio of each to
// each split.
void PrintMedianRatios(int rounds) {
    const std::string& text = Text();
    const orvo::SharedBytes& bytes = SharedText();
    std::vector<orvo::Cue> from = orvo::ParseCueText(text);
    std::vector<double> storeCount, storeViews, oldCount, aloneCount, viewsCount, storeMs, countMs, viewsMs;
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        orvo::CueStores stores = orvo::LoadCueStores(bytes);
        const double store = Seconds(Clock::now() - t0);
        benchmark::DoNotOptimize(&stores);
        Release(stores);

        t0 = Clock::now();
        std::size_t lines = MemchrLines(text);
        const double count = Seconds(Clock::now() - t0);
        benchmark::DoNotOptimize(lines);

        t0 = Clock::now();
        std::vector<std::string_view> views = MemchrViews(text);
        const double split = Seconds(Clock::now() - t0);
        benchmark::DoNotOptimize(views.data());
        views = {};
        malloc_trim(0);

        t0 = Clock::now();
        std::vector<orvo::Cue> cues = orvo::ParseCueText(text);
        const double old = Seconds(Clock::now() - t0);
        benchmark::DoNotOptimize(cues.data());
        Release(cues);

        t0 = Clock::now();
        cues = CopyCues(from);
        const double alone = Seconds(Clock::now() - t0);
        benchmark::DoNotOptimize(cues.data());
        Release(cues);

        // speed of the load / speed of the split
        storeCount.push_back(count / store);
        storeViews.push_back(split / store);
        oldCount.push_back(count / old);
        aloneCount.push_back(count / alone);
        viewsCount.push_back(count / split);
        storeMs.push_back(store * 1e3);
        countMs.push_back(count * 1e3);
        viewsMs.push_back(split * 1e3);
    }
    const auto print = [rounds](const char* what, std::vector<double>& ratios) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("%-44s median %.3f  (min %.3f, max %.3f, %d rounds)\n", what, ratios[ratios.size() / 2],
                    ratios.front(), ratios.back(), rounds);
    };
    std::printf("\nspeed ratios, alternating rounds (1.0 = as fast as the split named):\n");
    print("store load (LoadCueStores) / memchr count", storeCount);
    print("store load (LoadCueStores) / memchr views", storeViews);
    print("old cue vector (ParseCueText) / memchr count", oldCount);
    print("cue vector alone, no parsing / memchr count", aloneCount);
    print("memchr views / memchr count", viewsCount);
    std::printf("memchr count: lines counted, nothing kept; memchr views: the lines as a vector<string_view>\n");
    print("store load, ms", storeMs);
    print("memchr count, ms", countMs);
    print("memchr views, ms", viewsMs);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("subtitle text: %zu bytes\n", Text().size());
    {
        std::ofstream file(FilePath(), std::ios::binary);
        file.write(Text().data(), static_cast<std::streamsize>(Text().size()));
    }
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(FilePath());
    PrintMedianRatios(11);
    benchmark::Shutdown();
    return 0;
}
