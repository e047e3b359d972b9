// The keys every player has, in one table, and what each does through the
// controller's own commands.
#include "Orvo/Orvo.h"

#include <algorithm>
#include <cmath>

#include "Display/Display.h"
#include "Subtitr/Subtitr.h"
#include "Orvo/CueTiming.h"
#include "common/Cp1251.h"
#include "common/FilmTracks.h"
#include "common/PlayerSteps.h"
#include "common/Snapshot.h"
#include "platform/forms/Keys.h"

using namespace orvo::forms;

namespace {

// How long, in milliseconds, each word put up by ShowWord is asked to stay.
constexpr int kWordMs = 1500;
// Wheel delta that counts as one full notch, and so as one volume step.
constexpr int kWheelNotch = 120;
constexpr int kCueDelayStepMs = 100;

}  // namespace

// The handlers hold this controller, not the window they are bound to, so it has to outlive the
// windows' use of them. Each window gets the same table, and its OnMouseWheel is replaced.
void TForm1::AttachPlayerKeys(const std::vector<Form*>& windows) {
    const std::pair<Qt::Key, NotifyEvent> keys[] = {
        {Qt::Key_Space, [this](QObject* s) { KeyPlayPause(s); }},
        {Qt::Key_Left, [this](QObject* s) { KeySeek(s, -orvo::kSeekStepSeconds); }},
        {Qt::Key_Right, [this](QObject* s) { KeySeek(s, orvo::kSeekStepSeconds); }},
        {Qt::Key_Up, [this](QObject* s) { KeyVolume(s, 1); }},
        {Qt::Key_Down, [this](QObject* s) { KeyVolume(s, -1); }},
        {Qt::Key_M, [this](QObject* s) { KeyMute(s); }},
        {Qt::Key_Escape, [this](QObject* s) { KeyLeaveFullScreen(s); }},
        {Qt::Key_Period, [this](QObject* s) { KeyFrameStep(s, 1); }},
        {Qt::Key_Comma, [this](QObject* s) { KeyFrameStep(s, -1); }},
        {Qt::Key_BracketRight, [this](QObject* s) { KeySpeed(s, 1); }},
        {Qt::Key_BracketLeft, [this](QObject* s) { KeySpeed(s, -1); }},
        {Qt::Key_Backspace, [this](QObject* s) { KeySpeed(s, 0); }},
        {Qt::Key_S, [this](QObject* s) { KeySnapshot(s); }},
        {Qt::Key_Z, [this](QObject* s) { KeyCueDelay(s, -kCueDelayStepMs); }},
        {Qt::Key_X, [this](QObject* s) { KeyCueDelay(s, kCueDelayStepMs); }},
        {Qt::Key_D, [this](QObject* s) { KeyDeinterlace(s); }},
        {Qt::Key_V, [this](QObject* s) { KeyNextSubtitle(s); }},
        {Qt::Key_B, [this](QObject* s) { KeyNextSound(s); }},
    };
    for (Form* window : windows) {
        for (const auto& [key, handler] : keys) BindKeys(window, {QKeySequence(key)}, handler);
        window->OnMouseWheel = [this](QObject* s, int delta) { FormMouseWheel(s, delta); };
    }
}

// The enabled flags of the hidden buttons decide, not the device's mode. Pause is asked first, so
// it wins if both are enabled; with neither enabled the key does nothing.
void TForm1::KeyPlayPause(QObject* Sender) {
    if (!MediaPlayer1->IsOpen()) return;
    if (SpeedButton3->Enabled())
        SpeedButton3Click(Sender);
    else if (SpeedButton2->Enabled())
        SpeedButton2Click(Sender);
}

// Within the file: past its last frame the seek would play it from the start.
// A paused film stays paused, as in other players; the readout and the
// subtitles follow at once.
void TForm1::KeySeek(QObject* Sender, double seconds) {
    // Without a length the upper bound below would be -1, under the lower bound, which std::clamp
    // does not allow.
    if (!MediaPlayer1->IsOpen() || MediaLength <= 0) return;
    // Seconds become the device's own position units: at 1000 units a second, -5 s is -5000, and
    // from position 3000 the clamp then gives 0.
    const int step = int(std::lround(seconds * MediaPlayer1->UnitsPerSecond()));
    const int position = std::clamp(MediaPlayer1->Position() + step, 0, MediaLength - 1);
    if (MediaPlayer1->Mode() == orvo::MediaMode::Paused) {
        MediaPlayer1->SeekPaused(position);
        // The index has to be set before the tick that shows the cue. An empty result leaves it as
        // it was.
        if (const std::optional<int> cue = ResyncCueIndex(position)) CueIndex = *cue;
        // Called by hand because the timer may be resting while nothing moves.
        Timer1Timer(Sender);
    } else {
        PlayFrom(Sender, position);
    }
    ShowWord(orvo::PositionText(position, MediaLength, MediaPlayer1->UnitsPerSecond()));
}

void TForm1::KeyVolume(QObject*, int steps) {
    // The word below reads the volume back, so it names what the device holds after the step, not
    // what was asked for.
    MediaPlayer1->SetVolume(orvo::StepVolume(MediaPlayer1->Volume(), steps));
    ShowWord(orvo::VolumeWord(MediaPlayer1->Volume(), MediaPlayer1->Muted()));
}

void TForm1::KeyMute(QObject*) {
    MediaPlayer1->SetMuted(!MediaPlayer1->Muted());
    ShowWord(orvo::MuteWord(MediaPlayer1->Muted()));
}

void TForm1::KeyDeinterlace(QObject*) {
    MediaPlayer1->SetDeinterlaced(!MediaPlayer1->Deinterlaced());
    ShowWord(orvo::DeinterlaceWord(MediaPlayer1->Deinterlaced()));
}

void TForm1::KeyLeaveFullScreen(QObject* Sender) {
    // N7Click toggles, so without this test Esc would also enter full screen.
    if (FullScreen) Form2->N7Click(Sender);
}

// The readout and the subtitles follow at once, as the tick would show them.
void TForm1::KeyFrameStep(QObject* Sender, int frames) {
    // A step the device refuses leaves the cue index and the readout untouched.
    if (!MediaPlayer1->IsOpen() || !MediaPlayer1->StepFrame(frames)) return;
    if (const std::optional<int> cue = ResyncCueIndex(MediaPlayer1->Position())) CueIndex = *cue;
    Timer1Timer(Sender);
}

void TForm1::KeySpeed(QObject*, int direction) {
    // Direction 0 goes straight to normal speed, past the list of steps.
    MediaPlayer1->SetSpeed(direction == 0 ? 1.0 : orvo::NextSpeed(MediaPlayer1->Speed(), direction));
    ShowWord(orvo::SpeedWord(MediaPlayer1->Speed()));
}

void TForm1::KeySnapshot(QObject*) {
    // A film with sound only has no frame to write, so no word appears either.
    if (!MediaPlayer1->IsOpen() || !MediaPlayer1->HasVideo()) return;
    const std::string name =
        orvo::SaveSnapshot(orvo::SnapshotFolder(), orvo::SnapshotStem(CurrentFileName), MediaPlayer1->Position(),
                           [this](const std::string& path) { MediaPlayer1->WriteFrame(path); });
    ShowWord("Снимок: " + orvo::DisplayUtf8(name));
}

// The cue due now is looked for again, as after a seek, and shown at once.
void TForm1::KeyCueDelay(QObject* Sender, int ms) {
    // The delay adds up in the subtitle window and changes even with no film open, which is why
    // the word comes before the open check.
    Form5->CueDelayMs += ms;
    ShowWord(orvo::CueDelayWord(Form5->CueDelayMs));
    if (!MediaPlayer1->IsOpen()) return;
    if (const std::optional<int> cue = ResyncCueIndex(MediaPlayer1->Position())) CueIndex = *cue;
    Timer1Timer(Sender);
}

void TForm1::KeyNextSubtitle(QObject* Sender) {
    if (!MediaPlayer1->IsOpen()) return;
    const auto subtitles = orvo::TracksOf(MediaPlayer1->Tracks(), orvo::TrackKind::Subtitle);
    // An empty choice turns subtitles off. With no tracks the choice is skipped, but the word is
    // still shown.
    if (!subtitles.empty()) ChooseSubtitleTrack(Sender, orvo::NextSubtitle(subtitles, MediaPlayer1->SubtitleInUse()));
    ShowWord(orvo::SubtitleWord(subtitles, MediaPlayer1->SubtitleInUse()));
}

void TForm1::KeyNextSound(QObject* Sender) {
    if (!MediaPlayer1->IsOpen()) return;
    const auto sounds = orvo::TracksOf(MediaPlayer1->Tracks(), orvo::TrackKind::Sound);
    // The result is dereferenced unchecked, so this relies on NextSound naming a track whenever
    // there are two or more.
    if (sounds.size() >= 2) ChooseSoundTrack(Sender, *orvo::NextSound(sounds, MediaPlayer1->SoundInUse()));
    ShowWord(orvo::SoundWord(sounds, MediaPlayer1->SoundInUse()));
}

// Notch by notch, a touchpad's small turns added up.
void TForm1::FormMouseWheel(QObject* Sender, int WheelDelta) {
    wheelRest_ += WheelDelta;
    // Division truncates toward zero, so the rest keeps the sign of the turn: three turns of 50
    // make 150, one notch with 30 left over; -150 gives -1 and -30.
    const int notches = wheelRest_ / kWheelNotch;
    wheelRest_ -= notches * kWheelNotch;
    // A turn short of a notch must not reach KeyVolume, which would show the volume word with
    // nothing changed.
    if (notches != 0) KeyVolume(Sender, notches);
}

void TForm1::ShowWord(const std::string& text) { MediaPlayer1->ShowText(text, kWordMs); }
