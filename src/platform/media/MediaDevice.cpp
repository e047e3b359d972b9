#include "platform/media/MediaDevice.h"
#include "platform/media/DecoderThreads.h"

#include "platform/media/MpvLibrary.h"
#include "platform/media/MpvRenderer.h"
#include "platform/media/VideoSurface.h"

#include "common/Cp1251.h"

#include <mpv/client.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <clocale>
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

constexpr const char* kNoDevice = "No MCI device open";

// Generous: a loaded machine may take a while, and a hung engine must still
// give the GUI back.
constexpr double kOpenTimeout = 20.0;
constexpr double kSeekTimeout = 10.0;
constexpr double kStopTimeout = 10.0;

// Set before the engine starts. The device plays local files and nothing
// else: no user configuration, scripts or profiles; no external downloader
// for URLs; no following of references inside a file (EDL, playlists, HLS,
// archives, ordered chapters), which would open other files or the network;
// no subtitles or sound files picked up from beside the video; no OSD on the
// picture, which must stay frame-exact.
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
    // Two decoder threads until the picture's size is known (see
    // ChooseDecoder).
    {"vd-lavc-threads", "2"},
};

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

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MediaDevice::MediaDevice(Options options, QObject* parent)
    : QObject(parent), options_(options), surface_(new VideoSurface) {
    surface_->hide();
}

MediaDevice::~MediaDevice() {
    Close();
    const std::uint64_t rendered = renderer_ ? renderer_->RenderedCount() : 0;
    const std::uint64_t lost = renderer_ ? renderer_->LostCount() : 0;
    DestroyCore();
    // For measurements: did every frame reach the screen?
    if (FrameReportWanted() && surface_)
        std::fprintf(stderr,
                     "orvo frames: rendered %llu, lost while playing %llu, handed %llu, painted %llu; "
                     "dropped by the engine %lld, by the decoder %lld\n",
                     static_cast<unsigned long long>(rendered), static_cast<unsigned long long>(lost),
                     static_cast<unsigned long long>(surface_->FrameCount()),
                     static_cast<unsigned long long>(surface_->PaintedCount()),
                     static_cast<long long>(engineDrops_), static_cast<long long>(decoderDrops_));
    delete surface_.data();
}

void MediaDevice::SetDisplay(QWidget* panel) {
    display_ = panel;
    if (surface_)
        surface_->setParent(panel);
    else
        surface_ = new VideoSurface(panel);
    connect(surface_, &VideoSurface::DeviceSizeChanged, this, &MediaDevice::PlaceSurface,
            Qt::UniqueConnection);
    AttachSurfaceWindow();
    PlaceSurface();
    ShowLatestFrame();
}

QWidget* MediaDevice::Display() const { return display_; }

VideoSurface* MediaDevice::Surface() const { return surface_; }

void MediaDevice::SetFileName(std::string pathBytes) { fileName_ = std::move(pathBytes); }

const std::string& MediaDevice::FileName() const { return fileName_; }

bool MediaDevice::IsOpen() const { return open_; }

bool MediaDevice::HasVideo() const { return open_ && hasVideo_; }

std::string MediaDevice::LastError() const { return lastError_; }

MediaMode MediaDevice::Mode() const { return mode_; }

void MediaDevice::SetTimeFormat(TimeFormat) {}

bool MediaDevice::EnginePaused() const {
    if (!core_ || !open_)
        return false;
    int paused = 0;
    return mpv_get_property(core_, "pause", MPV_FORMAT_FLAG, &paused) >= 0 && paused;
}

// The engine counts its volume in percent.
double MediaDevice::Volume() const {
    double percent = volume_ * 100;
    if (core_)
        mpv_get_property(core_, "volume", MPV_FORMAT_DOUBLE, &percent);
    return percent / 100;
}

void MediaDevice::SetVolume(double volume) {
    if (!std::isfinite(volume))
        return;
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (core_)
        mpv_set_property_string(core_, "volume", DecimalText(volume_ * 100).c_str());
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
    DrainEvents();
    // The pause flag outlives files: a file opened after playback would play.
    mpv_set_property_string(core_, "pause", "yes");
    NotePauseSent(true);

    const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
    mpv_node result{};
    const int rc = mpv_command_ret(core_, command, &result);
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
    const bool answered = WaitFor(kOpenTimeout, [&](const mpv_event& event) {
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
    const bool nothing = answered && !ended && !HasSomethingToPlay(core_);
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
    PlaceSurface();
}

// Ends whatever the engine plays and empties its list, then waits until it
// has nothing to play: after a failed open it goes on to nothing (such as
// the next entry of a list the file turned out to be).
void MediaDevice::StopEngine() {
    const char* stop[] = {"stop", nullptr};
    if (mpv_command(core_, stop) < 0 || EngineIdle())
        return;
    WaitFor(kStopTimeout, [this](const mpv_event&) { return EngineIdle(); });
}

void MediaDevice::SetEngineOptionsForTest(std::vector<std::pair<std::string, std::string>> options) {
    testEngineOptions_ = std::move(options);
}

std::string MediaDevice::EnginePropertyForTest(const char* name) const {
    char* value = nullptr;
    if (!core_ || mpv_get_property(core_, name, MPV_FORMAT_STRING, &value) < 0 || !value)
        return {};
    std::string copy(value);
    mpv_free(value);
    return copy;
}

bool MediaDevice::EngineIdle() const {
    if (!core_)
        return true;
    int idle = 0;
    return mpv_get_property(core_, "idle-active", MPV_FORMAT_FLAG, &idle) >= 0 && idle;
}

std::string MediaDevice::PlayingPath() const {
    char* playing = nullptr;
    if (mpv_get_property(core_, "path", MPV_FORMAT_STRING, &playing) < 0 || !playing)
        return {};
    std::string path(playing);
    mpv_free(playing);
    return path;
}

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
        if (mpv_command(core_, stop) >= 0)
            WaitFor(kStopTimeout, [id](const mpv_event& event) {
                return event.event_id == MPV_EVENT_END_FILE &&
                       static_cast<mpv_event_end_file*>(event.data)->playlist_entry_id == id;
            });
    }
    ResetFileState();
    if (renderer_)
        renderer_->Clear();
    PlaceSurface();
    ShowLatestFrame();
}

int MediaDevice::Length() {
    RequireOpen();
    return length_;
}

int MediaDevice::Position() {
    // Read when asked: watching the time would wake this thread for every
    // frame. A device that stands (stopped or sought) stands where it was sent.
    if (open_ && !standing_ && mode_ == MediaMode::Playing && !eofReached_) {
        double time = 0;
        if (mpv_get_property(core_, "time-pos", MPV_FORMAT_DOUBLE, &time) >= 0)
            timePos_ = time;
        // The engine tells of the end only when it differs from what it told
        // last, and a reading of our own may have come between: on the last
        // frame, ask.
        int eof = 0;
        if (ToUnits(timePos_ - pictureStart_) >= length_ - 1 &&
            mpv_get_property(core_, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof) {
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
    DrainEvents();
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
    DrainEvents();
    lastError_.clear();
    if (entryEnded_) {
        lastError_ = "play: the file is no longer loaded";
        return;
    }
    if (Position() == length_) {
        SeekTo(0);
        standPosition_ = 0;
    }
    const int rc = mpv_set_property_string(core_, "pause", "no");
    NotePauseSent(false);
    if (rc < 0) {
        Record("play", rc);
        return;
    }
    if (standing_)
        timePos_ = pictureStart_ + standPosition_ / unitsPerSecond_;  // no stale jump until the engine reports
    standing_ = false;
    mode_ = MediaMode::Playing;
}

void MediaDevice::Pause() {
    RequireOpen();
    DrainEvents();
    lastError_.clear();
    switch (mode_) {
    case MediaMode::Playing: {
        const int rc = mpv_set_property_string(core_, "pause", "yes");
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
        const int rc = mpv_set_property_string(core_, "pause", "no");
        NotePauseSent(false);
        if (rc < 0) {
            Record("resume", rc);
            Play();
            return;
        }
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
    DrainEvents();
    lastError_.clear();
    if (!entryEnded_) {
        const int rc = mpv_set_property_string(core_, "pause", "yes");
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

namespace {

// A core with the device's engine options, initialised; nullptr and the
// cause when the engine refuses. Any thread.
using EngineOptions = std::vector<std::pair<std::string, std::string>>;

mpv_handle* NewCore(const MediaDevice::Options& options, const EngineOptions& extra, std::string& cause) {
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
    if (options.NullAudio && mpv_set_option_string(core, "ao", "null") < 0)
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
    MediaDevice::Options options{};
    MediaDevice::Prepared state = MediaDevice::Prepared::None;
    bool coreMade = false;  // by some device: a preparation after it is of no use
};

Preparation& ThePreparation() {
    static Preparation preparation;
    return preparation;
}

// The prepared core if it was made with these options; nullptr otherwise.
mpv_handle* TakePreparedCore(const MediaDevice::Options& options) {
    Preparation& p = ThePreparation();
    p.coreMade = true;
    if (p.state != MediaDevice::Prepared::Waiting)
        return nullptr;
    if (!(p.options == options)) {
        p.engine->Discard();
        p.state = MediaDevice::Prepared::Unused;
        return nullptr;
    }
    mpv_handle* core = p.engine->Take();
    p.state = core ? MediaDevice::Prepared::Adopted : MediaDevice::Prepared::Missed;
    return core;
}

}  // namespace

void MediaDevice::PrepareEngine(Options options, EnginePriority priority) {
    Preparation& p = ThePreparation();
    if (p.state != Prepared::None || p.coreMade)
        return;
    p.options = options;
    // The engine refuses to start under a numeric locale other than "C", and
    // Qt's application sets it from the environment; set here, before the
    // thread that makes the core.
    std::setlocale(LC_NUMERIC, "C");
    p.engine = std::make_unique<EnginePreparation>(
        EngineLibraryName(),
        [options] {
            std::string ignored;  // the open makes its own core and says why
            return NewCore(options, {}, ignored);
        },
        priority);
    p.state = Prepared::Waiting;
}

MediaDevice::Prepared MediaDevice::PreparedEngine() { return ThePreparation().state; }

bool MediaDevice::PreparedEngineReady() {
    const Preparation& p = ThePreparation();
    return p.engine && p.engine->Ready();
}

bool MediaDevice::PreparedEngineLoadedAtIdle() {
    const Preparation& p = ThePreparation();
    return p.engine && p.engine->LoadedAtIdle();
}

void MediaDevice::EnsureCore(const std::string& path) {
    if (core_)
        return;
    // The engine refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    // A prepared core has the device's own options only.
    mpv_handle* core = testEngineOptions_.empty() ? TakePreparedCore(options_) : nullptr;
    if (!core) {
        std::string cause;
        core = NewCore(options_, testEngineOptions_, cause);
        if (!core)
            FailOpen(path, cause);
    }
    auto fail = [&](const std::string& cause) {
        mpv_set_wakeup_callback(core, nullptr, nullptr);
        renderer_.reset();
        mpv_terminate_destroy(core);
        FailOpen(path, cause);
    };
    // The volume may have been set before the engine was there.
    mpv_set_property_string(core, "volume", DecimalText(volume_ * 100).c_str());
    mpv_observe_property(core, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(core, kFrameCount, "estimated-frame-count", MPV_FORMAT_INT64);
    mpv_observe_property(core, kDuration, "duration", MPV_FORMAT_DOUBLE);
    // Only to be woken when the engine has nothing left to play.
    mpv_observe_property(core, kIdleActive, "idle-active", MPV_FORMAT_FLAG);
    // Called once the file's tracks are known and before its decoders start.
    mpv_hook_add(core, kPreloadedHook, "on_preloaded", 0);
    mpv_set_wakeup_callback(
        core, [](void* self) { static_cast<MediaDevice*>(self)->OnWakeup(); }, this);
    try {
        renderer_ = std::make_unique<MpvRenderer>(
            core,
            [this] {
                QMetaObject::invokeMethod(this, [this] { ShowLatestFrame(); },
                                          Qt::QueuedConnection);
            },
            QGuiApplication::platformName() == QLatin1String("xcb"));
    } catch (const std::exception&) {
        fail("нет вывода изображения");
    }
    core_ = core;
    AttachSurfaceWindow();
}

// On the direct path the surface is a native window inside the panel that
// the render thread puts frames into; a new panel gives it a new window.
void MediaDevice::AttachSurfaceWindow() {
    if (!renderer_ || !renderer_->Direct() || !surface_ || !surface_->parentWidget())
        return;
    if (!surface_->Direct())
        surface_->UseDirectOutput(renderer_->DirectStatus());
    renderer_->SetWindow(surface_->NativeWindow());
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
    if (mpv_get_property(core_, "frame-drop-count", MPV_FORMAT_INT64, &n) >= 0)
        engineDrops_ += n;
    n = 0;
    if (mpv_get_property(core_, "decoder-frame-drop-count", MPV_FORMAT_INT64, &n) >= 0)
        decoderDrops_ += n;
}

void MediaDevice::DestroyCore() {
    if (!core_)
        return;
    mpv_set_wakeup_callback(core_, nullptr, nullptr);
    renderer_.reset();  // the render context must go before the core
    mpv_terminate_destroy(core_);
    core_ = nullptr;
}

// Any thread, from inside the engine: only posts.
void MediaDevice::OnWakeup() {
    if (!wakeupPosted_.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                wakeupPosted_ = false;
                DrainEvents();
            },
            Qt::QueuedConnection);
}

void MediaDevice::DrainEvents() {
    if (!core_)
        return;
    for (;;) {
        mpv_event* event = mpv_wait_event(core_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        HandleEvent(*event);
    }
}

bool MediaDevice::WaitFor(double seconds, const std::function<bool(const mpv_event&)>& done) {
    const double deadline = Now() + seconds;
    for (;;) {
        const double left = deadline - Now();
        if (left <= 0)
            return false;
        mpv_event* event = mpv_wait_event(core_, left);
        if (event->event_id == MPV_EVENT_NONE)
            continue;
        HandleEvent(*event);
        if (done(*event))
            return true;
    }
}

void MediaDevice::HandleEvent(const mpv_event& event) {
    if (event.event_id == MPV_EVENT_HOOK) {
        const auto* hook = static_cast<mpv_event_hook*>(event.data);
        if (event.reply_userdata == kPreloadedHook) {
            const bool cutDepth = ChooseDecoderThreads();
            SetPictureFilters(cutDepth, TurnPictureUpright());
        }
        mpv_hook_continue(core_, hook->id);  // the engine waits until it is answered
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
        default:
            break;
        }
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
    }
}

// For the file being loaded, from its first picture track as the container
// describes it, before the decoder starts.
bool MediaDevice::ChooseDecoderThreads() {
    std::int64_t count = 0;
    mpv_get_property(core_, "track-list/count", MPV_FORMAT_INT64, &count);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string track = "track-list/" + std::to_string(i) + "/";
        const auto text = [&](const char* name) {
            char* value = nullptr;
            if (mpv_get_property(core_, (track + name).c_str(), MPV_FORMAT_STRING, &value) < 0 || !value)
                return std::string();
            std::string copy(value);
            mpv_free(value);
            return copy;
        };
        if (text("type") != "video")
            continue;
        std::int64_t width = 0, height = 0;
        double fps = 0;
        mpv_get_property(core_, (track + "demux-w").c_str(), MPV_FORMAT_INT64, &width);
        mpv_get_property(core_, (track + "demux-h").c_str(), MPV_FORMAT_INT64, &height);
        mpv_get_property(core_, (track + "demux-fps").c_str(), MPV_FORMAT_DOUBLE, &fps);
        const std::string codec = text("codec");
        // Asked per file: the affinity can change while the program runs (taskset -p).
        const DecoderChoice choice = ChooseDecoder(
            {int(std::clamp<std::int64_t>(width, 0, INT_MAX)), int(std::clamp<std::int64_t>(height, 0, INT_MAX)),
             fps, codec, UsableCores()});
        mpv_set_property_string(core_, "file-local-options/vd-lavc-threads",
                                std::to_string(choice.threads).c_str());
        if (choice.queuedFrames > 0) {
            mpv_set_property_string(core_, "file-local-options/vd-queue-enable", "yes");
            mpv_set_property_string(core_, "file-local-options/vd-queue-max-samples",
                                    std::to_string(choice.queuedFrames).c_str());
        }
        return choice.eightBitFirst;
    }
    return false;
}

// A phone's clip names a rotation in its container. The engine would hand
// the software renderer the frame as stored with the turn still to do, and
// the renderer, which cannot turn pictures, crops it by the turned size and
// aborts (or, for a half turn, shows it upside down). So the engine's own
// turn is off and a filter turns the frames before they reach the renderer:
// the display size, the frames and their times are the upright picture's.
const char* MediaDevice::TurnPictureUpright() const {
    // Phones write quarter turns; anything else is taken as the nearest one.
    static constexpr const char* kTurns[] = {nullptr, "lavfi=[transpose=clock]", "lavfi=[hflip,vflip]",
                                             "lavfi=[transpose=cclock]"};
    const std::int64_t degrees = FirstPictureRotation(core_);
    return kTurns[int(((degrees % 360 + 360) % 360 + 45) / 90 % 4)];
}

// The file's own filters. The cut to 8 bits comes first, so the turn works
// on 8-bit pictures; its list keeps each chroma layout those decoders give
// (and RGB) and names only 8-bit forms, so it changes the depth alone and
// leaves an 8-bit picture as it is.
void MediaDevice::SetPictureFilters(bool cutDepth, const char* turn) {
    std::string filters = cutDepth ? "@depth:lavfi=[format=pix_fmts=yuv420p|yuv422p|yuv444p|gray|gbrp]" : "";
    if (turn) filters += (filters.empty() ? "" : ",") + std::string(turn);
    if (!filters.empty()) mpv_set_property_string(core_, "file-local-options/vf", filters.c_str());
}

void MediaDevice::ReadLengthAndUnit() {
    std::int64_t width = 0, height = 0, frames = 0;
    double fps = 0, duration = 0;
    mpv_get_property(core_, "dwidth", MPV_FORMAT_INT64, &width);
    mpv_get_property(core_, "dheight", MPV_FORMAT_INT64, &height);
    mpv_get_property(core_, "container-fps", MPV_FORMAT_DOUBLE, &fps);
    mpv_get_property(core_, "estimated-frame-count", MPV_FORMAT_INT64, &frames);
    mpv_get_property(core_, "duration", MPV_FORMAT_DOUBLE, &duration);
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
    if (mpv_get_property(core_, "time-pos", MPV_FORMAT_DOUBLE, &time) >= 0)
        timePos_ = time;
    int eof = 0;
    if (mpv_get_property(core_, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0)
        eofReached_ = eof != 0;
}

bool MediaDevice::SeekTo(int position) {
    if (entryEnded_) {
        lastError_ = "seek: the file is no longer loaded";
        return false;
    }
    // The engine only ever pauses by itself (at the end), so a pause we sent
    // last still holds and the round trip to the engine can be saved.
    int rc = pauseSent_ ? 0 : mpv_set_property_string(core_, "pause", "yes");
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
    rc = mpv_command(core_, command);
    bool done = rc >= 0;
    if (!done) {
        Record("seek", rc);
    } else {
        const std::int64_t id = entryId_;
        done = WaitFor(kSeekTimeout, [id](const mpv_event& event) {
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
}

void MediaDevice::ShowLatestFrame() {
    if (!renderer_ || !surface_)
        return;
    if (auto frame = renderer_->TakeNewFrame())
        surface_->ShowFrame(std::move(*frame));
}

// The surface is a child of the panel with the display rectangle as its
// geometry: the panel clips it, and frames are rendered at its size.
void MediaDevice::PlaceSurface() {
    const bool picture = open_ && hasVideo_;
    if (renderer_)
        renderer_->SetTargetSize(picture && surface_ ? surface_->DeviceSize(QSize(rect_.Right, rect_.Bottom))
                                                     : QSize());
    if (!surface_)
        return;
    if (picture) {
        surface_->setGeometry(rect_.Left, rect_.Top, rect_.Right, rect_.Bottom);
        if (surface_->parentWidget())
            surface_->show();
    } else {
        surface_->hide();
    }
}

}  // namespace orvo
