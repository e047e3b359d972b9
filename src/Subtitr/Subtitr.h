#pragma once
// The subtitle settings dialog. It owns the cue store (hidden lists: the raw
// lines of the last file read, and start, end and text of each cue), the
// subtitle switch and, in its sample label, the subtitle look.
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"

#include <optional>

#include "Subtitr/TimedCues.h"

class TForm5 : public orvo::forms::Form {
public:
    TForm5();

    // "OK": turns subtitles on and hands the sample's look to the subtitle
    // window; enabled once a subtitle file has been chosen.
    orvo::forms::Button* Button1;
    orvo::forms::OpenDialog* OpenDialog1;  // picks the subtitle file
    orvo::forms::FontDialog* FontDialog1;  // picks the subtitle font
    orvo::forms::Button* Button2;     // "Из файла": reads a subtitle file into the cue store
    orvo::forms::Button* Button3;     // "Шрифт": chooses the sample's font
    orvo::forms::Button* Button4;     // "Отмена": subtitles off
    orvo::forms::GroupBox* GroupBox1; // "Пример субтитров", frames the sample
    orvo::forms::Label* Label1;       // the sample: font and background of the subtitles
    orvo::forms::Button* Button5;     // "Фон": chooses the sample's background
    orvo::forms::ColorDialog* ColorDialog1;  // picks the subtitle background
    orvo::forms::Edit* Edit1;         // the subtitle file's path, read-only
    // Lists right of the client area, never seen: the file and the cue store.
    orvo::forms::ListBox* ListBox1;   // raw lines of the last file read
    orvo::forms::ListBox* ListBox2;   // cue starts, frame numbers as text
    orvo::forms::ListBox* ListBox3;   // cue ends, frame numbers as text
    orvo::forms::ListBox* ListBox4;   // cue texts, screen lines split by LF
    // "Выбирать положение автоматически": automatic placement of the
    // subtitle window, read by the tick.
    orvo::forms::CheckBox* CheckBox1;

    bool SubtitlesOn = false;
    // The cues shown this much later (earlier when negative), for the run.
    int CueDelayMs = 0;
    // The delay in the open file's positions.
    int CueDelayUnits() const;

    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);

    // What "Из файла" does once its dialog has given a path: the store is
    // emptied first, also when the file then cannot be read.
    void LoadSubtitleFile(const std::string& path);
    // A subtitle file dropped on a playback window: read whole before
    // anything changes, so a file that cannot be read keeps the cues there were.
    void LoadDroppedSubtitleFile(const std::string& path);

    // A file was opened whose positions run at this many a second: timed
    // cues are counted again in them.
    void CueUnitsChanged(double unitsPerSecond);

    // A film came in: subtitles found beside the film before it go, and the
    // film's own file beside it, if any, is loaded and turned on. One that
    // cannot be read is passed over in silence.
    void FilmOpened(const std::string& filmPath);

    // Where the cues shown come from: a subtitle file, or the film's own
    // text track, whose cues the engine reports as they come (in the store
    // as a file's), or its picture track, which the engine draws on the
    // picture and the subtitle window does not show.
    enum class CueSource { File, TextTrack, PictureTrack };
    CueSource Source() const { return source_; }
    bool ShowsWindow() const { return source_ != CueSource::PictureTrack; }
    // The store holds a file found beside the open film.
    bool CuesFoundBeside() const { return cuesFound_; }
    // A track of the film chosen: the store emptied for its cues, subtitles on.
    void FilmTrackChosen(bool picture);
    // The track turned off, or gone: its cues go, subtitles off.
    void FilmTrackDropped();
    // A cue of the chosen text track, in ms, as ASS event text.
    void TrackCueReported(std::int64_t startMs, std::int64_t endMs, std::string_view text);
    // A picture track is drawn while subtitles are on.
    void DrawPictureTrack();

private:
    void LeaveTrack();
    void ClearCueStore(const std::string& path);
    void StoreCues(std::string bytes);
    void KeepSampleSize();
    void StoreTimedCues();
    void DropFoundCues();

    bool cuesFound_ = false;
    CueSource source_ = CueSource::File;  // the store holds a file found beside the film

    // The cues of a timed file, kept in ms to be counted again at another rate.
    std::optional<orvo::TimedCues> timedCues_;
    orvo::UnitRate cueRate_;  // ms, until a file opens
};

extern TForm5* Form5;
