// The open file's own tracks: the engine's list of them, the subtitle and
// sound tracks chosen, and the cues of a text track, which the engine
// reports and never draws.
#include "platform/media/MediaDevice.h"

#include <mpv/client.h>

#include <climits>
#include <cmath>
#include <string_view>

namespace orvo {

namespace {

const mpv_node* Field(const mpv_node& map, std::string_view key) {
    if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (key == map.u.list->keys[i]) return &map.u.list->values[i];
    return nullptr;
}

std::string TextField(const mpv_node& map, std::string_view key) {
    const mpv_node* v = Field(map, key);
    return v && v->format == MPV_FORMAT_STRING && v->u.string ? std::string(v->u.string) : std::string();
}

std::int64_t NumberField(const mpv_node& map, std::string_view key) {
    const mpv_node* v = Field(map, key);
    return v && v->format == MPV_FORMAT_INT64 ? v->u.int64 : 0;
}

bool FlagField(const mpv_node& map, std::string_view key) {
    const mpv_node* v = Field(map, key);
    return v && v->format == MPV_FORMAT_FLAG && v->u.flag;
}

std::optional<TrackKind> KindOf(const std::string& type) {
    if (type == "video") return TrackKind::Video;
    if (type == "audio") return TrackKind::Sound;
    if (type == "sub") return TrackKind::Subtitle;
    return std::nullopt;
}

}  // namespace

const std::vector<FilmTrack>& MediaDevice::Tracks() const { return tracks_; }

std::optional<int> MediaDevice::SubtitleInUse() const { return subtitleId_; }

std::optional<int> MediaDevice::SoundInUse() const { return soundId_; }

// The engine lists every track; a chosen one that is gone (a chained
// stream's next segment) is chosen no longer.
void MediaDevice::TakeTracks(const mpv_node& list) {
    tracks_.clear();
    std::optional<int> soundSelected;
    bool subtitleListed = false;
    if (list.format == MPV_FORMAT_NODE_ARRAY)
        for (int i = 0; i < list.u.list->num; ++i) {
            const mpv_node& t = list.u.list->values[i];
            const std::optional<TrackKind> kind = KindOf(TextField(t, "type"));
            const std::int64_t id = NumberField(t, "id");
            if (!kind || id <= 0 || id > INT_MAX) continue;
            FilmTrack track;
            track.Kind = *kind;
            track.Id = int(id);
            track.Title = TextField(t, "title");
            track.Language = TextField(t, "lang");
            track.Codec = TextField(t, "codec");
            track.Channels = int(std::clamp<std::int64_t>(NumberField(t, "demux-channel-count"), 0, 64));
            track.Default = FlagField(t, "default");
            track.Forced = FlagField(t, "forced");
            track.Picture = *kind == TrackKind::Subtitle && IsPictureSubtitleCodec(track.Codec);
            if (*kind == TrackKind::Sound && FlagField(t, "selected")) soundSelected = track.Id;
            if (*kind == TrackKind::Subtitle && subtitleId_ == track.Id) subtitleListed = true;
            tracks_.push_back(std::move(track));
        }
    soundId_ = soundSelected;
    if (!subtitleListed) subtitleId_.reset();
}

void MediaDevice::ReadTracks() {
    mpv_node list{};
    if (mpv_get_property(Core(), "track-list", MPV_FORMAT_NODE, &list) < 0) {
        tracks_.clear();
        return;
    }
    TakeTracks(list);
    mpv_free_node_contents(&list);
}

// The visibility first, so that not one frame shows a text track drawn.
// Paused, the engine reports the new track's cue only when the picture
// moves: the same frame is sought again.
void MediaDevice::SelectSubtitle(std::optional<int> id, bool drawn) {
    if (!Core() || !open_) return;
    subtitleId_ = id;
    lastCue_ = {};
    subtitleDrawn_ = drawn;
    mpv_set_property_string(Core(), "sub-visibility", drawn ? "yes" : "no");
    const std::string value = id ? std::to_string(*id) : std::string("no");
    if (const int rc = mpv_set_property_string(Core(), "sid", value.c_str()); rc < 0) {
        Record("sid", rc);
        subtitleId_.reset();
    }
    if (id && mode_ == MediaMode::Paused) SeekTo(CachedPosition());
}

void MediaDevice::SetSubtitleDrawn(bool drawn) {
    if (!Core() || !open_ || drawn == subtitleDrawn_) return;
    subtitleDrawn_ = drawn;
    mpv_set_property_string(Core(), "sub-visibility", drawn ? "yes" : "no");
}

// Switched where it plays: the position, the pause and the stream's volume
// stay (the volume is set again when the engine makes its output anew).
void MediaDevice::SelectSound(int id) {
    if (!Core() || !open_) return;
    const std::string value = std::to_string(id);
    if (const int rc = mpv_set_property_string(Core(), "aid", value.c_str()); rc < 0) {
        Record("aid", rc);
        return;
    }
    soundId_ = id;
}

// Read whole whenever any of it changes, so that a new cue never goes
// out with the times of the one before.
void MediaDevice::ReportTrackCue() {
    if (!open_ || !subtitleId_) return;
    const std::string text = EngineText("sub-text-ass");
    double start = 0, end = 0;
    if (text.empty() || mpv_get_property(Core(), "sub-start", MPV_FORMAT_DOUBLE, &start) < 0 ||
        mpv_get_property(Core(), "sub-end", MPV_FORMAT_DOUBLE, &end) < 0 || !std::isfinite(start) ||
        !std::isfinite(end))
        return;
    // Counted from the first picture, as the positions are.
    const auto ms = [this](double t) { return std::int64_t(std::llround((t - pictureStart_) * 1000.0)); };
    TrackCue cue{ms(start), ms(end), text};
    if (cue.StartMs == lastCue_.StartMs && cue.EndMs == lastCue_.EndMs && cue.Text == lastCue_.Text) return;
    lastCue_ = cue;
    emit TrackCueReported(cue);
}

}  // namespace orvo
