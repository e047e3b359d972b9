#include "platform/media/EngineCore.h"

#include "platform/media/MpvLibrary.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <clocale>
#include <memory>

namespace orvo {

namespace {

// Set before the engine starts. The device plays local files and nothing
// else: no user configuration, scripts or profiles; no external downloader
// for URLs; no following of references inside a file (EDL, playlists, HLS,
// archives, ordered chapters), which would open other files or the network;
// no subtitles or sound files picked up from beside the video; none of the
// engine's own OSD on the picture, which must stay frame-exact: only the
// short words the player asks for (ShowText).
//
// Every file goes through FFmpeg's demuxers, and only through those of the
// containers the player claims (its desktop entry): FFmpeg's own
// reference-following ones (concat, HLS, DASH, image sequences, ...) and the
// engine's (playlists, EDL, cue sheets, archives, its Matroska reader with
// linked segments) are never tried. The disc-folder openers, which the
// engine tries on every path, stand down without references.
constexpr const char* kEngineOptions[][2] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"terminal", "no"},
    {"access-references", "no"},
    {"load-unsafe-playlists", "no"},
    {"ordered-chapters", "no"},
    {"demuxer", "lavf"},
    {"demuxer-lavf-o",
     "protocol_whitelist=file,"
     "format_whitelist=[avi,mpeg,mpegts,mov,matroska,asf,flv,ogg,mp3,wav,flac,aac]"},
    {"autoload-files", "no"},
    {"sub-auto", "no"},
    {"sid", "no"},
    {"resume-playback", "no"},
    {"save-position-on-quit", "no"},
    {"osd-level", "0"},
    {"osd-bar", "no"},
    {"osd-duration", "1500"},  // how long a word the player shows stays
    {"osd-font-size", "55"},  // kWordSize; larger on small pictures (SizeWordToOwnTexts)
    {"osd-border-size", "3"},  // kWordBorder
    {"audio-pitch-correction", "yes"},  // other speeds keep the pitch
    {"audio-display", "no"},  // cover art is no picture
    // Frames are converted at the size they are shown, mostly 1:1: the
    // careful converter costs three times the CPU and shows no difference
    // there. Scaled up to full screen, bilinear looks as bicubic does in
    // screenshots at a quarter less CPU; fast-bilinear smears edges.
    {"sws-allow-zimg", "no"},
    {"sws-fast", "yes"},
    {"sws-scaler", "bilinear"},
    // A stopped device holds its picture as a paused engine, and the end of
    // the media leaves the last frame up instead of unloading the file.
    {"pause", "yes"},
    {"keep-open", "yes"},
    {"idle", "yes"},
    {"vo", "libmpv"},
    {"keepaspect", "no"},  // the picture fills the display rectangle
    // The software renderer cannot turn pictures: a file's turn is done by a
    // filter (TurnPictureUpright), never by the engine.
    {"video-rotate", "no"},
    // Without it MPEG-1 exact seeks land on the next keyframe.
    {"hr-seek-demuxer-offset", "1"},
    {"audio-fallback-to-null", "yes"},  // no sound card: the picture plays on
    // The desktop's mixer names the stream by these: our name, the file's.
    {"audio-client-name", "Orvo Player"},
    {"title", "${filename}"},
    // Decoded on the graphics chip where the machine has one the engine
    // trusts, the pictures copied back to memory: the software renderer, the
    // cut to 8 bits and the turn see them as a software decoder's, and the
    // frames and their times are the same. Without a chip, or where it
    // refuses a file, the file decodes in software; a chip that fails in the
    // middle hands over at its first bad frame, and the engine decodes the
    // packets it had sent it again, so no frame is lost.
    {"hwdec", "auto-copy-safe"},
    {"vd-lavc-software-fallback", "yes"},
    // Two decoder threads until the picture's size is known (see
    // ChooseDecoder).
    {"vd-lavc-threads", "2"},
};

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A core with the engine options, initialised; nullptr and the cause when
// the engine refuses. Any thread.
mpv_handle* NewCore(const EngineSettings& settings, const EngineOptionList& extra, std::string& cause) {
    mpv_handle* core = mpv_create();
    if (!core) {
        cause = "видеодвижок не запускается";
        return nullptr;
    }
    const auto fail = [&](std::string why) {
        mpv_terminate_destroy(core);
        cause = std::move(why);
        return nullptr;
    };
    for (const auto& option : kEngineOptions)
        if (mpv_set_option_string(core, option[0], option[1]) < 0)
            return fail(std::string("видеодвижок не принимает настройку ") + option[0]);
    if (settings.NullAudio && mpv_set_option_string(core, "ao", "null") < 0)
        return fail("видеодвижок не принимает настройку ao");
    for (const auto& [name, value] : extra)
        if (mpv_set_option_string(core, name.c_str(), value.c_str()) < 0)
            return fail("видеодвижок не принимает настройку " + name);
    if (mpv_initialize(core) < 0)
        return fail("видеодвижок не запускается");
    return core;
}

// One preparation per process, for the first core a device makes. GUI thread.
struct Preparation {
    std::unique_ptr<EnginePreparation> engine;
    EngineSettings settings{};
    PreparedCore state = PreparedCore::None;
    bool coreMade = false;  // by some device: a preparation after it is of no use
};

Preparation& ThePreparation() {
    static Preparation preparation;
    return preparation;
}

// The prepared core if it was made with these settings; nullptr otherwise.
mpv_handle* TakePreparedCore(const EngineSettings& settings) {
    Preparation& p = ThePreparation();
    p.coreMade = true;
    if (p.state != PreparedCore::Waiting)
        return nullptr;
    if (!(p.settings == settings)) {
        p.engine->Discard();
        p.state = PreparedCore::Unused;
        return nullptr;
    }
    mpv_handle* core = p.engine->Take();
    p.state = core ? PreparedCore::Adopted : PreparedCore::Missed;
    return core;
}

}  // namespace

EngineCore::EngineCore(QObject* context, EventHandler onEvent)
    : context_(context), onEvent_(std::move(onEvent)) {}

EngineCore::~EngineCore() { Destroy(); }

void EngineCore::Prepare(EngineSettings settings, EnginePriority priority) {
    Preparation& p = ThePreparation();
    if (p.state != PreparedCore::None || p.coreMade)
        return;
    p.settings = settings;
    // The engine refuses to start under a numeric locale other than "C", and
    // Qt's application sets it from the environment; set here, before the
    // thread that makes the core.
    std::setlocale(LC_NUMERIC, "C");
    p.engine = std::make_unique<EnginePreparation>(
        EngineLibraryName(),
        [settings] {
            std::string ignored;  // the open makes its own core and says why
            return NewCore(settings, {}, ignored);
        },
        priority);
    p.state = PreparedCore::Waiting;
}

PreparedCore EngineCore::Prepared() { return ThePreparation().state; }

bool EngineCore::PreparedReady() {
    const Preparation& p = ThePreparation();
    return p.engine && p.engine->Ready();
}

bool EngineCore::PreparedLoadedAtIdle() {
    const Preparation& p = ThePreparation();
    return p.engine && p.engine->LoadedAtIdle();
}

bool EngineCore::Start(const EngineSettings& settings, const EngineOptionList& extra, std::string& cause) {
    if (core_)
        return true;
    // The engine refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    // A prepared core has the device's own options only.
    mpv_handle* core = extra.empty() ? TakePreparedCore(settings) : nullptr;
    if (!core)
        core = NewCore(settings, extra, cause);
    if (!core)
        return false;
    core_ = core;
    mpv_set_wakeup_callback(
        core_, [](void* self) { static_cast<EngineCore*>(self)->OnWakeup(); }, this);
    return true;
}

void EngineCore::Destroy() {
    if (!core_)
        return;
    mpv_set_wakeup_callback(core_, nullptr, nullptr);
    mpv_terminate_destroy(core_);
    core_ = nullptr;
}

void EngineCore::OnWakeup() {
    if (!wakeupPosted_.exchange(true))
        QMetaObject::invokeMethod(
            context_,
            [this] {
                wakeupPosted_ = false;
                Drain();
            },
            Qt::QueuedConnection);
}

void EngineCore::Drain() {
    if (!core_)
        return;
    for (;;) {
        mpv_event* event = mpv_wait_event(core_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        onEvent_(*event);
    }
}

bool EngineCore::WaitFor(double seconds, const std::function<bool(const mpv_event&)>& done) {
    const double deadline = Now() + seconds;
    for (;;) {
        const double left = deadline - Now();
        if (left <= 0)
            return false;
        mpv_event* event = mpv_wait_event(core_, left);
        if (event->event_id == MPV_EVENT_NONE)
            continue;
        onEvent_(*event);
        if (done(*event))
            return true;
    }
}

bool EngineCore::Idle() const {
    if (!core_)
        return true;
    int idle = 0;
    return mpv_get_property(core_, "idle-active", MPV_FORMAT_FLAG, &idle) >= 0 && idle;
}

}  // namespace orvo
