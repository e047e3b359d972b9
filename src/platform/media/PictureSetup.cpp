#include "platform/media/PictureSetup.h"

#include "platform/media/DecoderThreads.h"

#include <mpv/client.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace orvo {

namespace {

// The turn, in degrees clockwise, that the file's first picture track asks
// for (0 for none), as the demuxer read it: before a track is selected. A
// cover is no picture track.
std::int64_t FirstPictureRotation(mpv_handle* core) {
    mpv_node tracks{};
    if (mpv_get_property(core, "track-list", MPV_FORMAT_NODE, &tracks) < 0)
        return 0;
    std::int64_t degrees = 0;
    const auto field = [](const mpv_node& track, std::string_view key) -> const mpv_node* {
        for (int i = 0; i < track.u.list->num; ++i)
            if (key == track.u.list->keys[i])
                return &track.u.list->values[i];
        return nullptr;
    };
    if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < tracks.u.list->num; ++i) {
            const mpv_node& track = tracks.u.list->values[i];
            if (track.format != MPV_FORMAT_NODE_MAP)
                continue;
            const mpv_node* type = field(track, "type");
            if (!type || type->format != MPV_FORMAT_STRING || std::string_view(type->u.string) != "video")
                continue;
            const mpv_node* cover = field(track, "albumart");
            if (cover && cover->format == MPV_FORMAT_FLAG && cover->u.flag)
                continue;
            const mpv_node* rotation = field(track, "demux-rotation");
            if (rotation && rotation->format == MPV_FORMAT_INT64)
                degrees = rotation->u.int64;
            break;
        }
    }
    mpv_free_node_contents(&tracks);
    return degrees;
}

// The file's first picture track as the container describes it.
struct PictureTrack {
    int width = 0, height = 0;
    bool cutDepth = false;  // its deep pictures are to be cut to 8 bits before the screen
};

// For the file being loaded, from its first picture track: its decoder
// options, and the track; nothing with no picture track.
std::optional<PictureTrack> ChooseDecoderThreads(mpv_handle* core) {
    std::int64_t count = 0;
    mpv_get_property(core, "track-list/count", MPV_FORMAT_INT64, &count);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string track = "track-list/" + std::to_string(i) + "/";
        const auto text = [&](const char* name) {
            char* value = nullptr;
            if (mpv_get_property(core, (track + name).c_str(), MPV_FORMAT_STRING, &value) < 0 || !value)
                return std::string();
            std::string copy(value);
            mpv_free(value);
            return copy;
        };
        if (text("type") != "video")
            continue;
        std::int64_t width = 0, height = 0;
        double fps = 0;
        mpv_get_property(core, (track + "demux-w").c_str(), MPV_FORMAT_INT64, &width);
        mpv_get_property(core, (track + "demux-h").c_str(), MPV_FORMAT_INT64, &height);
        mpv_get_property(core, (track + "demux-fps").c_str(), MPV_FORMAT_DOUBLE, &fps);
        const std::string codec = text("codec");
        const int w = int(std::clamp<std::int64_t>(width, 0, INT_MAX));
        const int h = int(std::clamp<std::int64_t>(height, 0, INT_MAX));
        // Asked per file: the affinity can change while the program runs (taskset -p).
        const DecoderChoice choice = ChooseDecoder({w, h, fps, codec, UsableCores()});
        mpv_set_property_string(core, "file-local-options/vd-lavc-threads",
                                std::to_string(choice.threads).c_str());
        if (choice.queuedFrames > 0) {
            mpv_set_property_string(core, "file-local-options/vd-queue-enable", "yes");
            mpv_set_property_string(core, "file-local-options/vd-queue-max-samples",
                                    std::to_string(choice.queuedFrames).c_str());
        }
        return PictureTrack{w, h, choice.eightBitFirst};
    }
    return std::nullopt;
}

// A phone's clip names a rotation in its container. The engine would hand
// the software renderer the frame as stored with the turn still to do, and
// the renderer, which cannot turn pictures, crops it by the turned size and
// aborts (or, for a half turn, shows it upside down). So the engine's own
// turn is off and a filter turns the frames before they reach the renderer:
// the display size, the frames and their times are the upright picture's.
std::string_view TurnPictureUpright(mpv_handle* core) {
    // Phones write quarter turns; anything else is taken as the nearest one.
    static constexpr std::string_view kTurns[] = {"", "lavfi=[transpose=clock]", "lavfi=[hflip,vflip]",
                                                  "lavfi=[transpose=cclock]"};
    const std::int64_t degrees = FirstPictureRotation(core);
    return kTurns[int(((degrees % 360 + 360) % 360 + 45) / 90 % 4)];
}

}  // namespace

// The cut's list keeps each chroma layout those decoders give (and RGB) and
// names only 8-bit forms, so it changes the depth alone and leaves an 8-bit
// picture as it is.
//
// The deinterlacer sends one frame for each frame, so positions stay the
// file's frames, and touches only frames the decoder flags interlaced.
// bwdif rather than yadif: less comb left on moving edges for less CPU.
// It comes before the turn, which would make the fields' rows columns.
// One thread: the graph's own default, a thread a core each taking a few
// rows, cost a 576i picture twice the CPU of the one for the sake of a
// fraction of a millisecond a frame.
std::string ComposePictureFilters(bool cutDepth, Deinterlacer deinterlacer, std::string_view turn) {
    std::string filters = cutDepth ? "@depth:lavfi=[format=pix_fmts=yuv420p|yuv422p|yuv444p|gray|gbrp]" : "";
    const auto add = [&](std::string_view filter) {
        if (!filter.empty())
            filters += (filters.empty() ? "" : ",") + std::string(filter);
    };
    if (deinterlacer != Deinterlacer::None)
        add(std::string(kDeinterlacerLabel) + (deinterlacer == Deinterlacer::On ? ":" : ":!") +
            "lavfi=graph=[bwdif=mode=send_frame:deint=interlaced]:o=[threads=1]");
    add(turn);
    return filters;
}

void SetUpPicture(mpv_handle* core, bool deinterlace) {
    const std::optional<PictureTrack> picture = ChooseDecoderThreads(core);
    if (!picture)
        return;
    // The deinterlacer refuses pictures this small, and they have no fields to speak of.
    const bool deinterlaceable = picture->width >= 3 && picture->height >= 4;
    const Deinterlacer deinterlacer =
        !deinterlaceable ? Deinterlacer::None : deinterlace ? Deinterlacer::On : Deinterlacer::Off;
    const std::string filters = ComposePictureFilters(picture->cutDepth, deinterlacer, TurnPictureUpright(core));
    if (!filters.empty())
        mpv_set_property_string(core, "file-local-options/vf", filters.c_str());
}

}  // namespace orvo
