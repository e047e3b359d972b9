#pragma once
// How many threads decode a file's picture, and how many decoded frames wait
// ahead of the screen, from what is known before the decoder starts: the
// picture's size, its frame rate, its codec and the cores this process may
// run on. A pure rule, apart from the one call that asks the system for the
// cores.
#include <string_view>

namespace orvo {

struct DecoderLoad {
    int width = 0;   // 0 when the container does not say
    int height = 0;
    double fps = 0;  // 0 or not finite when unknown
    std::string_view codec;  // the engine's codec name: "h264", "hevc", ...
    int cores = 1;   // the cores the process may run on
};

struct DecoderChoice {
    int threads = 1;
    int queuedFrames = 0;  // 0: frames go from the decoder to the screen
    // Deep pictures (10 and 12 bits) are cut to 8 bits a sample, in the same
    // chroma layout, before the render thread converts them to RGB.
    bool eightBitFirst = false;
    bool operator==(const DecoderChoice&) const = default;
};

DecoderChoice ChooseDecoder(const DecoderLoad& load);

// The cores this process may run on (its affinity, as taskset or a
// container sets it), not the machine's count; at least 1.
int UsableCores();

}  // namespace orvo
