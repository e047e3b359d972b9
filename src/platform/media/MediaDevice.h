#pragma once
// The media device the windows play through: one file at a time on libmpv,
// counted in frames, drawing its picture into a display panel.
//
// Everything runs on the GUI thread except rendering, which has a thread of
// its own. The waiting operations (open, seek, stop, close) wait on the
// engine's own event queue, never in a nested Qt event loop, so no timer or
// other handler runs in the middle of one. Position and length are cached
// values, cheap enough for a 100 ms tick.
#include "common/Errors.h"
#include "common/FilmTracks.h"
#include "platform/media/EngineCore.h"
#include "platform/media/SurfacePlacement.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct mpv_event;
struct mpv_node;
class QWidget;

namespace orvo {

class MpvRenderer;
class VideoSurface;

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

enum class MediaMode { NotReady, Stopped, Playing, Paused, Seeking, Open };

enum class TimeFormat { Milliseconds, Frames };

class MediaDevice : public QObject {
    Q_OBJECT
public:
    using Options = EngineSettings;  // {} gives the default device

    // Loads the engine and makes a core with these options before any open
    // (EnginePreparation): at once when a file waits to be opened, at idle
    // priority otherwise. The first open of a device with the same options
    // takes that core; a device with other options makes its own, and the
    // prepared one is destroyed. GUI thread, before the first open.
    static void PrepareEngine(Options options, EnginePriority priority);
    // What became of the preparation (for tests and measurements).
    using Prepared = PreparedCore;
    static Prepared PreparedEngine();
    // The preparation has finished (a core made, or none could be), and
    // loaded the library at idle priority.
    static bool PreparedEngineReady();
    static bool PreparedEngineLoadedAtIdle();

    explicit MediaDevice(Options options = {}, QObject* parent = nullptr);
    ~MediaDevice() override;  // closes a device still open

    // The panel the picture is drawn into; the surface becomes its child.
    void SetDisplay(QWidget* panel);
    QWidget* Display() const;
    VideoSurface* Surface() const;

    // Bytes as the file system has them.
    void SetFileName(std::string pathBytes);
    const std::string& FileName() const;

    // Closes a device still open, then opens the file: on return the device
    // is stopped at position 0 and the picture sits at (0, 0) of the display
    // at its natural size. Raises EMCIDeviceError naming the file and the
    // cause; no device is open then.
    void Open();
    void Close();  // no error when nothing is open
    bool IsOpen() const;

    // Frames for media with a picture, milliseconds for sound only. The
    // position reads exactly the length once the end has been reached.
    virtual int Length();                   // raises "No MCI device open"
    virtual int Position();                 // 0 when nothing is open
    // The position as last read, without asking the engine: for readers
    // beside the tick, which reads it anew.
    int CachedPosition() const;
    virtual void SetPosition(int position); // waits; stands there, not playing
    virtual void Play();                    // returns at once; from the start when at the end
    virtual void Pause();                   // playing: pause; paused: resume; otherwise nothing
    virtual void Stop();                    // waits
    virtual MediaMode Mode() const;
    // Leave the rectangle untouched / are ignored with no device or no picture.
    virtual void ReadDisplayRect(DisplayRect& rect) const;
    virtual void SetDisplayRect(const DisplayRect& rect);
    void SetTimeFormat(TimeFormat format);  // no effect: positions count frames

    bool HasVideo() const;
    // Errors of commands other than the open are recorded here, never raised.
    std::string LastError() const;
    // The engine's own pause flag, read from the engine (false with no
    // device): a stopped device holds its picture as a paused engine.
    bool EnginePaused() const;
    // The engine has nothing to play and nothing queued (true with no engine).
    bool EngineIdle() const;
    // Engine options set after the device's own when the engine starts (at
    // the first open): for tests that make the engine do what the device
    // never lets it do.
    void SetEngineOptionsForTest(std::vector<std::pair<std::string, std::string>> options);
    // The decoder the open file's picture is decoded by, as the engine names
    // it: "no" for software, the copy-back method otherwise ("vaapi-copy",
    // "nvdec-copy", ...); empty with no picture or nothing open.
    std::string DecoderInUse() const;
    // An engine property as text, read from the engine ("" where it has
    // none): for tests that check what the device handed the engine.
    std::string EnginePropertyForTest(const char* name) const;
    // Each render of the open file holds its thread this long (0: none).
    void SetSlowRenderForTest(int ms);
    // Positions per second: the open file's frame rate where positions count
    // frames, 1000 where they count milliseconds (and with nothing open).
    double UnitsPerSecond() const { return unitsPerSecond_; }
    // The player's controls (EngineControls.cpp), the device's for the run:
    // set before the first open they hold from it on, and across files.
    // The volume, 0 (silent) to 1 (the file's own level), and the sound off
    // are the sound stream's own where the output has them.
    double Volume() const;
    void SetVolume(double volume);
    bool Muted() const;
    void SetMuted(bool muted);
    // The speed, kMinSpeed to kMaxSpeed, the pitch kept.
    double Speed() const;
    void SetSpeed(double speed);
    // Frames the decoder flags interlaced deinterlaced (the start), or shown
    // with their two fields woven as the file has them.
    bool Deinterlaced() const;
    void SetDeinterlaced(bool on);
    // While paused, frames forward (or back, when negative) within the file,
    // staying paused; false when not paused or already at that end.
    bool StepFrame(int frames);
    // While paused, to the position within the file (before its end),
    // staying paused; false when not paused.
    bool SeekPaused(int position);
    // Writes the frame shown, at the picture's own size, as PNG to path.
    // Raises EMCIDeviceError when there is no picture or it cannot be written.
    void WriteFrame(const std::string& path);
    // A short text over the picture, drawn by the engine into the frames;
    // nothing with no picture.
    void ShowText(const std::string& text, int milliseconds);

    // The open file's tracks (EngineTracks.cpp), listed as the open ends and
    // again whenever the engine's list changes (TracksChanged).
    const std::vector<FilmTrack>& Tracks() const;
    // The subtitle track shown, none at each open. A text track's cues come
    // as TrackCueReported and the engine draws none of them; a picture
    // track the engine draws into the frames while drawn.
    void SelectSubtitle(std::optional<int> id, bool drawn);
    void SetSubtitleDrawn(bool drawn);
    std::optional<int> SubtitleInUse() const;
    // The sound track playing: the engine's choice at the open, then the
    // one selected, at the place it plays, paused or not.
    void SelectSound(int id);
    std::optional<int> SoundInUse() const;
    // A cue of the chosen text track, in ms from the first picture, its
    // text as ASS event text.
    struct TrackCue {
        std::int64_t StartMs = -1, EndMs = -1;
        std::string Text;
    };

signals:
    // The engine changed by itself what the device reports: the end
    // reached, the length known, the file dropped.
    void EngineChanged();
    void TracksChanged();
    // The engine shows a cue of the chosen text track (again after a seek).
    void TrackCueReported(const orvo::MediaDevice::TrackCue& cue);

private:
    mpv_handle* Core() const { return engine_.Handle(); }
    void RequireOpen() const;
    void ApplySound();
    void SizeWordToOwnTexts();
    void EnsureCore(const std::string& path);
    void DestroyCore();
    void StopEngine();
    std::string PlayingPath() const;
    std::string EngineDecoder() const;  // the file's, open or closing
    std::string EngineText(const char* property) const;  // "" where the engine has none
    void HandleEvent(const mpv_event& event);
    void ReadLengthAndUnit();
    int ToUnits(double seconds) const;
    void RefreshTimeFromEngine();
    bool SeekTo(int position);
    void Record(const std::string& command, int error);
    void ResetFileState();
    void CountEngineDrops();
    void NotePauseSent(bool paused);
    static bool FrameReportWanted();
    void PlaceSurface();
    void ReadTracks();
    void TakeTracks(const mpv_node& list);
    void ReportTrackCue();

    Options options_;
    std::vector<std::pair<std::string, std::string>> testEngineOptions_;
    std::string fileName_;

    EngineCore engine_;
    std::unique_ptr<MpvRenderer> renderer_;
    SurfacePlacement surface_;

    bool open_ = false;
    std::int64_t entryId_ = -1;  // the engine's playlist entry of the open file
    bool entryEnded_ = false;    // the engine dropped the file by itself (an error)
    MediaMode mode_ = MediaMode::NotReady;
    bool hasVideo_ = false;
    bool countsFrames_ = false;
    bool pauseSent_ = true;          // the last pause flag we gave the engine
    std::int64_t engineDrops_ = 0;   // over every file played
    std::int64_t decoderDrops_ = 0;
    std::string decodersUsed_;       // each file's picture decoder, in order
    double unitsPerSecond_ = 1000.0;  // the frame rate, or 1000 for milliseconds
    int length_ = 0;
    double timePos_ = 0.0;
    double pictureStart_ = 0.0;  // the engine's time of frame 0
    bool eofReached_ = false;
    bool standing_ = true;  // stopped or sought: the position is standPosition_
    int standPosition_ = 0;
    DisplayRect rect_;
    std::string lastError_;
    double volume_ = 1.0;
    bool muted_ = false;
    double speed_ = 1.0;
    bool deinterlace_ = true;
    std::vector<FilmTrack> tracks_;
    std::optional<int> subtitleId_, soundId_;
    bool subtitleDrawn_ = false;
    TrackCue lastCue_;
};

}  // namespace orvo
