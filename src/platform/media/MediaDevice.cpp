#include "platform/media/MediaDevice.h"

#include "platform/media/MpvRenderer.h"
#include "platform/media/PictureSetup.h"
#include "platform/media/VideoSurface.h"

#include "common/Cp1251.h"

#include <mpv/client.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

enum Observed : std::uint64_t {
    kEofReached = 1, kFrameCount, kDuration, kIdleActive, kPreloadedHook, kTrackList, kSubText, kSubStart, kSubEnd
};

constexpr const char* kNoDevice = "No MCI device open";

// Generous: a loaded machine may take a while, and a hung engine must still
// give the GUI back.
constexpr double kOpenTimeout = 20.0;
constexpr double kSeekTimeout = 10.0;
constexpr double kStopTimeout = 10.0;

[[noreturn]] void FailOpen(const std::string& path, const std::string& cause) {
    // Shown as the captions show the name, so that bytes that are not UTF-8
    // do not turn the whole message into Windows-1251.
    throw EMCIDeviceError("Не удаётся открыть файл «" + DisplayUtf8(path) + "»: " + cause);
}

std::string SystemCause(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "файл не найден";
    case EACCES:
    case EPERM:
        return "нет доступа к файлу";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    default:
        return std::string("файл не читается (") + std::strerror(error) + ")";
    }
}

std::string EngineCause(int error) {
    switch (error) {
    case MPV_ERROR_UNKNOWN_FORMAT:
        return "это не видео- или аудиофайл, либо его формат не поддерживается";
    case MPV_ERROR_NOTHING_TO_PLAY:
        return "в файле нет ни изображения, ни звука, которые можно воспроизвести";
    case MPV_ERROR_LOADING_FAILED:
        return "файл не читается";
    // The engine ends a file whose picture cannot be decoded with this, even
    // when its sound could be: a damaged picture track, as in a cut download.
    case MPV_ERROR_GENERIC:
        return "файл повреждён: воспроизвести его не удаётся";
    case MPV_ERROR_AO_INIT_FAILED:
    case MPV_ERROR_VO_INIT_FAILED:
        return "не удаётся вывести изображение или звук";
    default:
        return std::string("ошибка воспроизведения (") + mpv_error_string(error) + ")";
    }
}

// A file cut short after its headers loads with no picture and no sound
// decoded, or already at its end. A picture is decoded before the engine
// reports the playback started; sound may come a moment later, so a file with
// a picture track whose picture did not come is refused without waiting.
bool HasSomethingToPlay(mpv_handle* core) {
    std::int64_t width = 0, rate = 0, videoTrack = 0;
    int eof = 0;
    if (mpv_get_property(core, "dwidth", MPV_FORMAT_INT64, &width) >= 0 && width > 0)
        return true;
    if (mpv_get_property(core, "current-tracks/video/id", MPV_FORMAT_INT64, &videoTrack) >= 0)
        return false;
    mpv_get_property(core, "eof-reached", MPV_FORMAT_FLAG, &eof);
    return !eof && mpv_get_property(core, "audio-params/samplerate", MPV_FORMAT_INT64, &rate) >= 0 &&
           rate > 0;
}

// The engine treats a name with a scheme ("http://", "edl://", "memory://",
// "-") as a protocol; an absolute path is always a file of that name.
std::string AbsolutePath(const std::string& name) {
    if (name.empty())
        throw EMCIDeviceError("Не удаётся открыть файл: имя файла не задано");
    if (name.front() == '/')
        return name;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size()))
        FailOpen(name, SystemCause(errno));
    cwd.resize(std::strlen(cwd.c_str()));
    if (cwd.back() != '/')
        cwd += '/';
    return cwd + name;
}

// Our own checks come first: the engine would play the files inside a
// directory, block on a FIFO, and give vaguer causes for the rest.
void CheckLocalFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        FailOpen(path, SystemCause(errno));
    if (S_ISDIR(st.st_mode))
        FailOpen(path, "это папка, а не файл");
    if (!S_ISREG(st.st_mode))
        FailOpen(path, "это не обычный файл");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        FailOpen(path, SystemCause(errno));
    char byte = 0;
    const ssize_t got = ::pread(fd, &byte, 1, 0);
    const int readError = errno;
    ::close(fd);
    if (got < 0)
        FailOpen(path, SystemCause(readError));
    if (got == 0)
        FailOpen(path, "файл пуст");
}

std::string DecimalText(double seconds) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds,
                                      std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

}  // namespace

MediaDevice::MediaDevice(Options options, QObject* parent)
    : QObject(parent), options_(options), engine_(this, [this](const mpv_event& event) { HandleEvent(event); }) {}

MediaDevice::~MediaDevice() {
    Close();
    const std::uint64_t rendered = renderer_ ? renderer_->RenderedCount() : 0;
    const std::uint64_t lost = renderer_ ? renderer_->LostCount() : 0;
    DestroyCore();
    // For measurements: did every frame reach the screen?
    const VideoSurface* surface = surface_.Surface();
    if (FrameReportWanted() && surface)
        std::fprintf(stderr,
                     "orvo frames: rendered %llu, lost while playing %llu, handed %llu, painted %llu; "
                     "dropped by the engine %lld, by the decoder %lld; decoders %s\n",
                     static_cast<unsigned long long>(rendered), static_cast<unsigned long long>(lost),
                     static_cast<unsigned long long>(surface->FrameCount()),
                     static_cast<unsigned long long>(surface->PaintedCount()),
                     static_cast<long long>(engineDrops_), static_cast<long long>(decoderDrops_),
                     decodersUsed_.empty() ? "none" : decodersUsed_.c_str());
}

void MediaDevice::SetDisplay(QWidget* panel) { surface_.SetPanel(panel); }

QWidget* MediaDevice::Display() const { return surface_.Panel(); }

VideoSurface* MediaDevice::Surface() const { return surface_.Surface(); }

void MediaDevice::SetFileName(std::string pathBytes) { fileName_ = std::move(pathBytes); }

const std::string& MediaDevice::FileName() const { return fileName_; }

bool MediaDevice::IsOpen() const { return open_; }

bool MediaDevice::HasVideo() const { return open_ && hasVideo_; }

std::string MediaDevice::LastError() const { return lastError_; }

MediaMode MediaDevice::Mode() const { return mode_; }

void MediaDevice::SetTimeFormat(TimeFormat) {}

bool MediaDevice::EnginePaused() const {
    if (!Core() || !open_)
        return false;
    int paused = 0;
    return mpv_get_property(Core(), "pause", MPV_FORMAT_FLAG, &paused) >= 0 && paused;
}

void MediaDevice::RequireOpen() const {
    if (!open_)
        throw EMCIDeviceError(kNoDevice);
}

void MediaDevice::Open() {
    Close();
    const std::string path = AbsolutePath(fileName_);
    CheckLocalFile(path);
    EnsureCore(path);
    engine_.Drain();
    // The pause flag outlives files: a file opened after playback would play.
    mpv_set_property_string(Core(), "pause", "yes");
    NotePauseSent(true);
    // So do the tracks chosen in the last one: each file starts with its own
    // sound track and no subtitles.
    mpv_set_property_string(Core(), "sid", "no");
    mpv_set_property_string(Core(), "sub-visibility", "no");
    mpv_set_property_string(Core(), "aid", "auto");

    const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
    mpv_node result{};
    const int rc = mpv_command_ret(Core(), command, &result);
    if (rc < 0)
        FailOpen(path, EngineCause(rc));
    std::int64_t id = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = result.u.list;
        for (int i = 0; i < map->num; ++i)
            if (std::string_view(map->keys[i]) == "playlist_entry_id" &&
                map->values[i].format == MPV_FORMAT_INT64)
                id = map->values[i].u.int64;
    }
    mpv_free_node_contents(&result);

    // The old file's END_FILE may still come by; only this entry's counts.
    // A file the engine starts on its own (the next entry of a list it
    // expanded) is none of ours: only our entry, at our path, is loaded.
    bool ours = false, loaded = false, ended = false;
    int endReason = 0, endError = 0;
    const bool answered = engine_.WaitFor(kOpenTimeout, [&](const mpv_event& event) {
        switch (event.event_id) {
        case MPV_EVENT_START_FILE:
            ours = static_cast<mpv_event_start_file*>(event.data)->playlist_entry_id == id;
            loaded = false;
            return false;
        case MPV_EVENT_FILE_LOADED:
            loaded = ours && PlayingPath() == path;
            return false;
        case MPV_EVENT_PLAYBACK_RESTART:
            return loaded;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id != id)
                return false;
            ended = true;
            endReason = end->reason;
            endError = end->error;
            return true;
        }
        default:
            return false;
        }
    });
    const bool nothing = answered && !ended && !HasSomethingToPlay(Core());
    if (!answered || ended || nothing) {
        StopEngine();
        if (!answered)
            FailOpen(path, "устройство не отвечает");
        if (nothing)
            FailOpen(path, EngineCause(MPV_ERROR_NOTHING_TO_PLAY));
        if (endReason == MPV_END_FILE_REASON_ERROR)
            FailOpen(path, EngineCause(endError));
        if (endReason == MPV_END_FILE_REASON_REDIRECT)
            FailOpen(path, "это список файлов, а не видеофайл");
        FailOpen(path, "это не видео- или аудиофайл");
    }

    open_ = true;
    entryId_ = id;
    entryEnded_ = false;
    lastError_.clear();
    ReadLengthAndUnit();
    RefreshTimeFromEngine();
    // Frames count from the first picture, which may come a little after
    // the file's start (sound that starts earlier, an encoder's delay).
    if (countsFrames_)
        pictureStart_ = std::max(timePos_, 0.0);
    mode_ = MediaMode::Stopped;
    standing_ = true;
    standPosition_ = 0;
    ReadTracks();
    PlaceSurface();
}

// Ends whatever the engine plays and empties its list, then waits until it
// has nothing to play: after a failed open it goes on to nothing (such as
// the next entry of a list the file turned out to be).
void MediaDevice::StopEngine() {
    const char* stop[] = {"stop", nullptr};
    if (mpv_command(Core(), stop) < 0 || EngineIdle())
        return;
    engine_.WaitFor(kStopTimeout, [this](const mpv_event&) { return EngineIdle(); });
}

void MediaDevice::SetEngineOptionsForTest(std::vector<std::pair<std::string, std::string>> options) {
    testEngineOptions_ = std::move(options);
}

std::string MediaDevice::EnginePropertyForTest(const char* name) const { return EngineText(name); }

void MediaDevice::SetSlowRenderForTest(int ms) {
    if (renderer_)
        renderer_->SetSlowRenderForTest(ms);
}

std::string MediaDevice::EngineText(const char* name) const {
    char* value = nullptr;
    if (!Core() || mpv_get_property(Core(), name, MPV_FORMAT_STRING, &value) < 0 || !value)
        return {};
    std::string copy(value);
    mpv_free(value);
    return copy;
}

bool MediaDevice::EngineIdle() const { return engine_.Idle(); }

std::string MediaDevice::DecoderInUse() const { return open_ ? EngineDecoder() : std::string(); }

std::string MediaDevice::EngineDecoder() const { return hasVideo_ ? EngineText("hwdec-current") : std::string(); }

std::string MediaDevice::PlayingPath() const { return EngineText("path"); }

void MediaDevice::Close() {
    if (!open_)
        return;
    lastError_.clear();
    // Closed before the wait, so the END_FILE it brings is no playback error.
    open_ = false;
    const std::int64_t id = entryId_;
    CountEngineDrops();
    if (!entryEnded_) {
        const char* stop[] = {"stop", nullptr};
        if (mpv_command(Core(), stop) >= 0)
            engine_.WaitFor(kStopTimeout, [id](const mpv_event& event) {
                return event.event_id == MPV_EVENT_END_FILE &&
                       static_cast<mpv_event_end_file*>(event.data)->playlist_entry_id == id;
            });
    }
    ResetFileState();
    if (renderer_)
        renderer_->Clear();
    PlaceSurface();
    surface_.ShowLatestFrame();
}

int MediaDevice::Length() {
    RequireOpen();
    return length_;
}

int MediaDevice::Position() {
    // Read when asked: watching the time would wake this thread for every
    // frame. A device that stands (stopped or sought) stands where it was sent.
    if (open_ && !standing_ && mode_ == MediaMode::Playing && !eofReached_) {
        const double before = timePos_;
        double time = 0;
        if (mpv_get_property(Core(), "time-pos", MPV_FORMAT_DOUBLE, &time) >= 0)
            timePos_ = time;
        // The engine's notice of its end may never come (a seek past a file's
        // last picture reaches the end unseen), so ask where the time stands
        // still, as it does at the end, and on the last frame.
        int eof = 0;
        if ((timePos_ == before || ToUnits(timePos_ - pictureStart_) >= length_ - 1) &&
            mpv_get_property(Core(), "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof) {
            eofReached_ = true;
            mode_ = MediaMode::Stopped;
        }
    }
    return CachedPosition();
}

int MediaDevice::CachedPosition() const {
    if (!open_)
        return 0;
    // A seek to the last frame may leave the engine at its end as well.
    if (standing_)
        return standPosition_;
    if (eofReached_)
        return length_;  // exactly the length, so the tick's end test holds
    return std::clamp(ToUnits(std::max(timePos_ - pictureStart_, 0.0)), 0, std::max(length_ - 1, 0));
}

void MediaDevice::SetPosition(int position) {
    RequireOpen();
    engine_.Drain();
    lastError_.clear();
    position = std::max(position, 0);
    if (length_ > 0)
        position = std::min(position, length_);
    SeekTo(position);
    mode_ = MediaMode::Stopped;
    standing_ = true;
    standPosition_ = position;
}

void MediaDevice::Play() {
    RequireOpen();
    engine_.Drain();
    lastError_.clear();
    if (entryEnded_) {
        lastError_ = "play: the file is no longer loaded";
        return;
    }
    if (Position() == length_) {
        SeekTo(0);
        standPosition_ = 0;
    }
    const int rc = mpv_set_property_string(Core(), "pause", "no");
    NotePauseSent(false);
    if (rc < 0) {
        Record("play", rc);
        return;
    }
    if (standing_)
        timePos_ = pictureStart_ + standPosition_ / unitsPerSecond_;  // no stale jump until the engine reports
    standing_ = false;
    // Sent past a file's last picture, the engine is at its end already: the
    // play ends at once.
    mode_ = eofReached_ ? MediaMode::Stopped : MediaMode::Playing;
}

void MediaDevice::Pause() {
    RequireOpen();
    engine_.Drain();
    lastError_.clear();
    switch (mode_) {
    case MediaMode::Playing: {
        const int rc = mpv_set_property_string(Core(), "pause", "yes");
        NotePauseSent(rc >= 0);
        if (rc < 0) {
            Record("pause", rc);
            return;
        }
        RefreshTimeFromEngine();
        mode_ = MediaMode::Paused;
        return;
    }
    case MediaMode::Paused: {
        const int rc = mpv_set_property_string(Core(), "pause", "no");
        NotePauseSent(false);
        if (rc < 0) {
            Record("resume", rc);
            Play();
            return;
        }
        // A frame step stood on its frame: playback goes on from there.
        if (standing_)
            timePos_ = pictureStart_ + standPosition_ / unitsPerSecond_;
        standing_ = false;
        mode_ = MediaMode::Playing;
        return;
    }
    default:
        // Stopped is a paused engine too: toggling it would start playback.
        return;
    }
}

void MediaDevice::Stop() {
    RequireOpen();
    engine_.Drain();
    lastError_.clear();
    if (!entryEnded_) {
        const int rc = mpv_set_property_string(Core(), "pause", "yes");
        NotePauseSent(rc >= 0);
        if (rc < 0)
            Record("stop", rc);
        RefreshTimeFromEngine();
    }
    standPosition_ = Position();
    standing_ = true;
    mode_ = MediaMode::Stopped;
}

void MediaDevice::ReadDisplayRect(DisplayRect& rect) const {
    if (!open_ || !hasVideo_)
        return;
    rect = rect_;
}

void MediaDevice::SetDisplayRect(const DisplayRect& rect) {
    if (!open_ || !hasVideo_)
        return;
    rect_ = rect;
    rect_.Right = std::max(rect_.Right, 0);
    rect_.Bottom = std::max(rect_.Bottom, 0);
    PlaceSurface();
}

void MediaDevice::PrepareEngine(Options options, EnginePriority priority) { EngineCore::Prepare(options, priority); }

MediaDevice::Prepared MediaDevice::PreparedEngine() { return EngineCore::Prepared(); }

bool MediaDevice::PreparedEngineReady() { return EngineCore::PreparedReady(); }

bool MediaDevice::PreparedEngineLoadedAtIdle() { return EngineCore::PreparedLoadedAtIdle(); }

// The core, with what the device watches and the renderer on it.
void MediaDevice::EnsureCore(const std::string& path) {
    if (Core())
        return;
    std::string cause;
    if (!engine_.Start(options_, testEngineOptions_, cause))
        FailOpen(path, cause);
    mpv_handle* core = Core();
    mpv_observe_property(core, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(core, kFrameCount, "estimated-frame-count", MPV_FORMAT_INT64);
    mpv_observe_property(core, kDuration, "duration", MPV_FORMAT_DOUBLE);
    // Only to be woken when the engine has nothing left to play.
    mpv_observe_property(core, kIdleActive, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(core, kTrackList, "track-list", MPV_FORMAT_NODE);
    // The chosen text track's cue: any of the three changing says a new one.
    // With their values asked for, the engine tells of them only when they
    // change; without, on every frame, a call to this thread each.
    mpv_observe_property(core, kSubText, "sub-text", MPV_FORMAT_STRING);
    mpv_observe_property(core, kSubStart, "sub-start", MPV_FORMAT_DOUBLE);
    mpv_observe_property(core, kSubEnd, "sub-end", MPV_FORMAT_DOUBLE);
    // Called once the file's tracks are known and before its decoders start.
    mpv_hook_add(core, kPreloadedHook, "on_preloaded", 0);
    try {
        renderer_ = std::make_unique<MpvRenderer>(
            core,
            [this] {
                QMetaObject::invokeMethod(this, [this] { surface_.ShowLatestFrame(); },
                                          Qt::QueuedConnection);
            },
            QGuiApplication::platformName() == QLatin1String("xcb"));
    } catch (const std::exception&) {
        DestroyCore();
        FailOpen(path, "нет вывода изображения");
    }
    surface_.SetRenderer(renderer_.get());
    // The sound and the speed may have been set before the engine was there.
    ApplySound();
    SetSpeed(speed_);
}

void MediaDevice::DestroyCore() {
    surface_.SetRenderer(nullptr);
    renderer_.reset();  // the render context must go before the core
    engine_.Destroy();
}

// Frames the renderer replaces count as lost only while the engine plays;
// the render thread must not ask the engine itself.
void MediaDevice::NotePauseSent(bool paused) {
    pauseSent_ = paused;
    if (renderer_)
        renderer_->SetPlaying(!paused);
}

bool MediaDevice::FrameReportWanted() {
    static const bool wanted = std::getenv("ORVO_FRAME_REPORT") != nullptr;
    return wanted;
}

void MediaDevice::CountEngineDrops() {
    if (!FrameReportWanted())
        return;  // two round trips to the engine, for measurements only
    std::int64_t n = 0;
    if (mpv_get_property(Core(), "frame-drop-count", MPV_FORMAT_INT64, &n) >= 0)
        engineDrops_ += n;
    n = 0;
    if (mpv_get_property(Core(), "decoder-frame-drop-count", MPV_FORMAT_INT64, &n) >= 0)
        decoderDrops_ += n;
    if (const std::string decoder = EngineDecoder(); !decoder.empty())
        decodersUsed_ += (decodersUsed_.empty() ? "" : ",") + decoder;
}

void MediaDevice::HandleEvent(const mpv_event& event) {
    if (event.event_id == MPV_EVENT_HOOK) {
        const auto* hook = static_cast<mpv_event_hook*>(event.data);
        if (event.reply_userdata == kPreloadedHook)
            SetUpPicture(Core(), deinterlace_);
        mpv_hook_continue(Core(), hook->id);  // the engine waits until it is answered
        return;
    }
    if (event.event_id == MPV_EVENT_PROPERTY_CHANGE) {
        const auto* property = static_cast<mpv_event_property*>(event.data);
        switch (event.reply_userdata) {
        case kEofReached:
            if (property->format == MPV_FORMAT_FLAG) {
                eofReached_ = *static_cast<int*>(property->data) != 0;
                if (eofReached_ && open_ && mode_ == MediaMode::Playing)
                    mode_ = MediaMode::Stopped;
            }
            break;
        case kFrameCount:
            if (open_ && countsFrames_ &&
                property->format == MPV_FORMAT_INT64) {
                const auto frames = *static_cast<std::int64_t*>(property->data);
                if (frames > 0)
                    length_ = int(std::min<std::int64_t>(frames, INT_MAX));
            }
            break;
        case kDuration:
            if (open_ && !countsFrames_ && property->format == MPV_FORMAT_DOUBLE) {
                const double duration = *static_cast<double*>(property->data);
                if (duration > 0)
                    length_ = ToUnits(duration);
            }
            break;
        case kTrackList:
            if (open_ && property->format == MPV_FORMAT_NODE) {
                TakeTracks(*static_cast<mpv_node*>(property->data));
                emit TracksChanged();
            }
            return;
        case kSubText:
        case kSubStart:
        case kSubEnd:
            ReportTrackCue();
            return;
        default:
            break;
        }
        emit EngineChanged();
        return;
    }
    // A new sound output starts at the server's own volume.
    if (event.event_id == MPV_EVENT_AUDIO_RECONFIG) {
        ApplySound();
        return;
    }
    if (event.event_id == MPV_EVENT_END_FILE && open_) {
        const auto* end = static_cast<mpv_event_end_file*>(event.data);
        if (end->playlist_entry_id != entryId_ || entryEnded_)
            return;
        // keep-open holds the file at its end, so this is an engine error.
        standPosition_ = Position();
        entryEnded_ = true;
        standing_ = true;
        mode_ = MediaMode::Stopped;
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            Record("playback", end->error);
        else
            lastError_ = "playback: the engine dropped the file";
        emit EngineChanged();
    }
}

void MediaDevice::ReadLengthAndUnit() {
    std::int64_t width = 0, height = 0, frames = 0;
    double fps = 0, duration = 0;
    mpv_get_property(Core(), "dwidth", MPV_FORMAT_INT64, &width);
    mpv_get_property(Core(), "dheight", MPV_FORMAT_INT64, &height);
    mpv_get_property(Core(), "container-fps", MPV_FORMAT_DOUBLE, &fps);
    mpv_get_property(Core(), "estimated-frame-count", MPV_FORMAT_INT64, &frames);
    mpv_get_property(Core(), "duration", MPV_FORMAT_DOUBLE, &duration);
    hasVideo_ = width > 0 && height > 0;
    if (hasVideo_ && fps > 0 && std::isfinite(fps)) {
        countsFrames_ = true;
        unitsPerSecond_ = fps;
        length_ = int(std::clamp<std::int64_t>(frames, 0, INT_MAX));
    } else {
        // Sound only, or a picture without a frame rate: milliseconds.
        countsFrames_ = false;
        unitsPerSecond_ = 1000.0;
        length_ = duration > 0 ? ToUnits(duration) : 0;
    }
    rect_ = DisplayRect{0, 0, int(std::min<std::int64_t>(width, INT_MAX)),
                        int(std::min<std::int64_t>(height, INT_MAX))};
}

int MediaDevice::ToUnits(double seconds) const {
    const double units = std::round(seconds * unitsPerSecond_);
    if (!(units > 0))
        return 0;
    return units >= double(INT_MAX) ? INT_MAX : int(units);
}

// A synchronous read after a command, so the next position read does not
// depend on when the engine's change notice arrives.
void MediaDevice::RefreshTimeFromEngine() {
    double time = 0;
    if (mpv_get_property(Core(), "time-pos", MPV_FORMAT_DOUBLE, &time) >= 0)
        timePos_ = time;
    int eof = 0;
    if (mpv_get_property(Core(), "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0)
        eofReached_ = eof != 0;
}

bool MediaDevice::SeekTo(int position) {
    if (entryEnded_) {
        lastError_ = "seek: the file is no longer loaded";
        return false;
    }
    // The engine only ever pauses by itself (at the end), so a pause we sent
    // last still holds and the round trip to the engine can be saved.
    int rc = pauseSent_ ? 0 : mpv_set_property_string(Core(), "pause", "yes");
    NotePauseSent(rc >= 0);
    if (rc < 0)
        Record("seek", rc);
    double target = position / unitsPerSecond_;
    if (countsFrames_) {
        // Half a frame early: an exact seek shows the first frame at or after
        // the target, so time stamps a little off either way still give the
        // frame asked for. A seek to the length shows the last frame.
        const int frame = length_ > 0 ? std::min(position, length_ - 1) : position;
        target = frame > 0 ? pictureStart_ + (frame - 0.5) / unitsPerSecond_ : 0.0;
    }
    const std::string time = DecimalText(target);
    const char* command[] = {"seek", time.c_str(), "absolute+exact", nullptr};
    const MediaMode before = mode_;
    mode_ = MediaMode::Seeking;
    rc = mpv_command(Core(), command);
    bool done = rc >= 0;
    if (!done) {
        Record("seek", rc);
    } else {
        const std::int64_t id = entryId_;
        done = engine_.WaitFor(kSeekTimeout, [id](const mpv_event& event) {
            return event.event_id == MPV_EVENT_PLAYBACK_RESTART ||
                   (event.event_id == MPV_EVENT_END_FILE &&
                    static_cast<mpv_event_end_file*>(event.data)->playlist_entry_id == id);
        });
        if (!done)
            lastError_ = "seek: the engine did not answer in time";
    }
    mode_ = before;
    if (!entryEnded_)
        RefreshTimeFromEngine();
    return done && !entryEnded_;
}

void MediaDevice::Record(const std::string& command, int error) {
    lastError_ = command + ": " + mpv_error_string(error);
}

void MediaDevice::ResetFileState() {
    entryId_ = -1;
    entryEnded_ = false;
    mode_ = MediaMode::NotReady;
    hasVideo_ = false;
    countsFrames_ = false;
    unitsPerSecond_ = 1000.0;
    length_ = 0;
    timePos_ = 0;
    pictureStart_ = 0;
    eofReached_ = false;
    standing_ = true;
    standPosition_ = 0;
    rect_ = DisplayRect{};
    tracks_.clear();
    subtitleId_.reset();
    soundId_.reset();
    subtitleDrawn_ = false;
    lastCue_ = {};
}

void MediaDevice::PlaceSurface() {
    surface_.Place(open_ && hasVideo_ ? std::optional(rect_) : std::nullopt);
    SizeWordToOwnTexts();
}

}  // namespace orvo
