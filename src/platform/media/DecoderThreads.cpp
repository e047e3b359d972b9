#include "platform/media/DecoderThreads.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace orvo {

namespace {

// One thread decodes a picture up to PAL size with room to spare even on two
// cores, and a second costs about a tenth more CPU there.
constexpr double kOneThreadPixels = 720.0 * 576.0;
// 1080p at 30 frames a second of H.264 is one unit of work: two threads and
// four queued frames carry it, and each unit more wants a thread more.
constexpr double kUnitPixelsPerSecond = 1920.0 * 1080.0 * 30.0;
constexpr double kUnitPixels = 1920.0 * 1080.0;
constexpr double kUnknownFps = 30.0;
// Each thread holds a picture of its own in flight (25 MiB at 2160p, 10-bit):
// more than this buys nothing but memory.
constexpr int kMostThreads = 8;
// A key frame with detail everywhere takes several frame times to decode, and
// longer the more pixels it has; the queue carries playback over it. Four
// frames at 1080p (at 30 or 60 frames a second), eight at 2160p, half as many
// again when the cores allow fewer threads than the work wants or the codec
// is a heavy one (2160p HEVC 10-bit lost 1-7 frames in 10 s in most runs
// with 8, on 4 cores and on 15, and none with 12).
constexpr int kFewestQueued = 4;
constexpr int kMostQueued = 8;
constexpr double kLongerQueue = 1.5;

// The heavier decoders, for the same picture: about a quarter more CPU. They
// are also the ones that carry 10 and 12 bits in ordinary files.
bool IsHeavyCodec(std::string_view codec) {
    return codec == "hevc" || codec == "vp9" || codec == "av1";
}

}  // namespace

DecoderChoice ChooseDecoder(const DecoderLoad& load) {
    const int cores = std::max(load.cores, 1);
    if (load.width <= 0 || load.height <= 0)
        return {std::min(2, cores), kFewestQueued};  // the size comes with the first frame: be ready for a large one
    const double pixels = double(load.width) * double(load.height);
    if (pixels <= kOneThreadPixels)
        return {1, 0};
    const double fps = load.fps > 0 && std::isfinite(load.fps) ? load.fps : kUnknownFps;
    const double work = pixels * fps * (IsHeavyCodec(load.codec) ? 1.25 : 1.0) / kUnitPixelsPerSecond;
    // Clamped before the conversion: a huge picture must not overflow an int.
    const int wanted = int(std::clamp(std::ceil(work - 1e-9), 2.0, double(kMostThreads)));
    const double queued = std::clamp(std::round(kFewestQueued * std::sqrt(pixels / kUnitPixels)),
                                     double(kFewestQueued), double(kMostQueued));
    // More threads than cores only take turns.
    const int threads = std::min(wanted, cores);
    // The converter's 10-bit path to RGB is its slow one and runs on the
    // render thread alone: cut to 8 bits first, on the engine's filter thread,
    // and the render thread takes its fast 8-bit path. The engine tells the
    // depth only once decoding has begun, so it is chosen by the codec; an
    // 8-bit picture passes the cut untouched.
    // The heavier decoders' key frames outlast the queue as fewer threads' do.
    const bool longer = threads < wanted || IsHeavyCodec(load.codec);
    return {threads, int(std::round(longer ? queued * kLongerQueue : queued)), IsHeavyCodec(load.codec)};
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)  // more CPUs than the set holds
        return int(std::max(std::thread::hardware_concurrency(), 1u));
    return std::max(CPU_COUNT(&set), 1);
}

}  // namespace orvo
