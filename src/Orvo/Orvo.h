#pragma once
// The main control window and the playback controller it hosts: open, play,
// pause toggle, stop, seek and the 100 ms tick, kept in step with the
// enabled and visible flags of its controls and of the command menu.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/media/MediaDevice.h"
#include "platform/forms/Timer.h"

class TForm1 : public orvo::forms::Form {
public:
    TForm1();

    // How the media device is made; tests choose no sound output.
    static orvo::MediaDevice::Options DeviceOptions;

    // In stacking order, bottom to top.
    // Frames of the skin, light blue with a blue line: Shape9 the long bar
    // (readout, status word, seek track); Shape10 the tab that holds the
    // title; Shape3 the big circle behind the emblem; Shape6 the small circle
    // under the play sign; Shape5 the circle of the open folder; Shape4 the
    // small circle of the close cross.
    orvo::forms::Shape *Shape9, *Shape10, *Shape3, *Shape6, *Shape5, *Shape4;
    // Hidden buttons, outside the window's shape, that carry the commands:
    // SpeedButton1 "Открыть" shows the open dialog, SpeedButton2 plays,
    // SpeedButton3 toggles pause, SpeedButton4 stops. The enabled flags of
    // 2 to 4 record what is available; the pause toggle reads SpeedButton4's.
    orvo::forms::SpeedButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    orvo::forms::Label* Label1;   // position and length readout, "0/0"
    // Image1 the close cross (ends the program); Image2 the emblem in the big
    // circle, passive like Label1 and Label3 (crossing them lets a left press
    // drag the window again); Image7 the open folder (shows the open dialog).
    orvo::forms::Image *Image1, *Image2, *Image7;
    // Status word "Стоп", "Игра" or "Пауза"; a click shows the subtitle window.
    orvo::forms::Label* Label2;
    orvo::forms::Shape* Shape1;   // seek track: a press seeks and plays from there
    orvo::forms::Shape* Shape2;   // yellow thumb on the track, moved by the tick
    // The visible play, pause and stop buttons, shown while each is available.
    orvo::forms::Image* Image3;   // play sign over Shape6
    orvo::forms::Shape *Shape7, *Shape8;   // small circles under the pause and stop signs
    orvo::forms::Image *Image4, *Image5;   // pause sign over Shape7, stop sign over Shape8
    orvo::forms::Label* Label3;   // title " Orvo Player 0.9" in the tab
    // Patch without outline that hides the lines where the title tab meets
    // the bar, past the end of the title, so tab and bar read as one outline.
    orvo::forms::Shape* Shape11;
    orvo::MediaDevice* MediaPlayer1;
    orvo::forms::OpenDialog* OpenDialog1;
    orvo::forms::Timer* Timer1;

    bool OverControl = false;
    // The playback state.
    int VideoWidth = 0;
    int VideoHeight = 0;
    std::string CurrentFileName;
    int MediaLength = 0;
    bool FullScreen = false;

    // A picture is playing: what keeps the screen awake. OnPlayingChange is
    // told after every command that may change it (open, a failed one too;
    // play; the pause toggle; stop) and after every tick, which sees the
    // device stop by itself.
    bool PicturePlaying() const;
    std::function<void()> OnPlayingChange;

    // The tick rests while a tick would show just what the last one showed
    // (see RestTickIfStill); false keeps it running in every state, the
    // reference the tests hold the rest against.
    bool TickRests = true;
    // After every tick, also one that returned early.
    void RestTickIfStill();

    void FormCreate(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void OpenDialog1CanClose(QObject* Sender, bool& CanClose);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void Shape1MouseDown(QObject* Sender, orvo::forms::MouseButton Button, orvo::forms::ShiftState Shift,
                         int X, int Y);
    // Seeks to the position and plays on from there, the cue index in step,
    // the video window left where it stands: what a press on the track does
    // once it has its position.
    void PlayFrom(QObject* Sender, int position);
    void Timer1Timer(QObject* Sender);
    void ImageXMouseMove(QObject* Sender, orvo::forms::ShiftState Shift, int X, int Y);
    void Shape1MouseMove(QObject* Sender, orvo::forms::ShiftState Shift, int X, int Y);
    void Image2MouseMove(QObject* Sender, orvo::forms::ShiftState Shift, int X, int Y);
    void Image1Click(QObject* Sender);
    void Label2Click(QObject* Sender);
    orvo::forms::HitTest WMNCHitTest() override;

    // The keys every player has (PlayerKeys.cpp), acting in the control,
    // video and subtitle windows, and the wheel over them; each shows a short
    // word over the picture where the list says so.
    //   Space            KeyPlayPause: the pause toggle while playing or
    //                    paused, play while stopped
    //   Left, Right      KeySeek: 5 s back or on; paused, it stays paused on the new
    //                    frame, otherwise as a press on the track; "0:05 / 0:20"
    //   Up, Down, wheel  KeyVolume: 5 % up or down; "Громкость: 55 %", with the
    //                    sound off "Громкость: 55 %, звук выключен"
    //   M                KeyMute: the sound off and on; "Звук выключен" / "Звук включён"
    //   Esc              KeyLeaveFullScreen: the full-screen toggle, only while in it
    //   . ,              KeyFrameStep: while paused, a frame on or back
    //   ] [ Backspace    KeySpeed: the next speed up or down, or 1×; "Скорость: 1,5×"
    //   S                KeySnapshot: the frame shown into the Pictures folder; "Снимок: <name>"
    //   Z, X             KeyCueDelay: the subtitles 0.1 s earlier or later; "Субтитры: −0,1 с"
    //   D                KeyDeinterlace: interlaced frames deinterlaced or as in the
    //                    file; "Чересстрочность: убрана" / "Чересстрочность: как в файле"
    //   V                KeyNextSubtitle: the next subtitle track of the film, then
    //                    none; "Субтитры: 2/2 — English", "Субтитры: нет"
    //   B                KeyNextSound: the next sound track; "Звук: 1/2 — Русский"
    void AttachPlayerKeys(const std::vector<orvo::forms::Form*>& windows);
    void KeyPlayPause(QObject* Sender);
    void KeySeek(QObject* Sender, double seconds);
    void KeyVolume(QObject* Sender, int steps);
    void KeyMute(QObject* Sender);
    void KeyDeinterlace(QObject* Sender);
    void KeyLeaveFullScreen(QObject* Sender);
    void KeyFrameStep(QObject* Sender, int frames);
    // direction 0: back to 1×.
    void KeySpeed(QObject* Sender, int direction);
    void KeySnapshot(QObject* Sender);
    void KeyCueDelay(QObject* Sender, int ms);
    void KeyNextSubtitle(QObject* Sender);
    void KeyNextSound(QObject* Sender);

    // The film's own tracks (TrackChoice.cpp). A subtitle track chosen (none:
    // "Нет") takes the place of a file's cues; a sound track plays on from
    // where the film stands.
    void ChooseSubtitleTrack(QObject* Sender, std::optional<int> id);
    void ChooseSoundTrack(QObject* Sender, int id);
    // A subtitle file's cues took the place of the chosen track.
    void SubtitleTrackLeft();
    void FormMouseWheel(QObject* Sender, int WheelDelta);

    // Opens the file as if accepted in the open dialog (naming it there), then plays.
    void OpenAndPlay(const std::string& path);
    // Subtitles turned on while a film plays or is paused show at once,
    // where play puts them.
    void ShowSubtitlesWhilePlaying();
    // Files dropped on a playback window: subtitle files are loaded and
    // accepted, the first other file is opened and played.
    void FormDropFiles(QObject* Sender, const std::vector<std::string>& Paths);

private:
    // Where a play puts the video window in the window layout.
    enum class VideoPlace { LaidOut, Kept };
    void Play(VideoPlace place);
    void PlaceVideoWindow(VideoPlace place);
    void ShowWord(const std::string& text);
    // At the open: the track the file flags, unless a file beside it has
    // the subtitles; the menu lists the new film's tracks.
    void TakeFileTrackChoice();
    void FilmTracksChanged();
    void ListTracks();
    void CheckTracks();
    int wheelRest_ = 0;  // a wheel's turn short of a notch, kept for the next
    // What a tick shows that the next one could show otherwise: the readout,
    // the thumb, the status word (the stop at the end) and the cue index.
    struct TickShown {
        std::string readout, status;
        int thumb = 0, cue = 0;
        bool operator==(const TickShown&) const = default;
    };
    void LayOut();
    void NameControls();
    void OpenFile(const std::string& path);
    void PutSubtitleWindowUnderPicture();
    TickShown Shown() const;

    TickShown lastTick_;
};

extern TForm1* Form1;
// The index of the cue shown or awaited.
extern int CueIndex;
