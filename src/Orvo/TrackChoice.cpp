// The film's own subtitle and sound tracks: the file's own choice at the
// open, the choices from the menu, and the menu kept in step with the list.
#include "Orvo/Orvo.h"

#include "Display/Display.h"
#include "Subtitr/Subtitr.h"
#include "common/FilmTracks.h"

namespace {

using orvo::FilmTrack;
using orvo::TrackKind;

std::vector<FilmTrack> Subtitles() { return orvo::TracksOf(Form1->MediaPlayer1->Tracks(), TrackKind::Subtitle); }
std::vector<FilmTrack> Sounds() { return orvo::TracksOf(Form1->MediaPlayer1->Tracks(), TrackKind::Sound); }

int PlaceOf(const std::vector<FilmTrack>& tracks, std::optional<int> id) {
    for (std::size_t i = 0; id && i < tracks.size(); ++i)
        if (tracks[i].Id == *id) return int(i);
    return -1;
}

}  // namespace

void TForm1::TakeFileTrackChoice() {
    ListTracks();
    const std::optional<int> flagged = orvo::FileSubtitleChoice(MediaPlayer1->Tracks());
    if (Form5->CuesFoundBeside() || (!flagged && Form5->Source() == TForm5::CueSource::File)) {
        CheckTracks();
        return;
    }
    ChooseSubtitleTrack(this, flagged);
}

// Chosen first in the store, so that the cue the engine reports at once
// (paused, on the same frame) finds it waiting.
void TForm1::ChooseSubtitleTrack(QObject*, std::optional<int> id) {
    const std::vector<FilmTrack> subtitles = Subtitles();
    const int place = PlaceOf(subtitles, id);
    if (place < 0) {
        MediaPlayer1->SelectSubtitle(std::nullopt, false);
        Form5->FilmTrackDropped();
    } else {
        const bool picture = subtitles[std::size_t(place)].Picture;
        Form5->FilmTrackChosen(picture);
        MediaPlayer1->SelectSubtitle(id, picture && Form5->SubtitlesOn);
    }
    CheckTracks();
}

void TForm1::ChooseSoundTrack(QObject*, int id) {
    MediaPlayer1->SelectSound(id);
    CheckTracks();
}

void TForm1::SubtitleTrackLeft() {
    MediaPlayer1->SelectSubtitle(std::nullopt, false);
    CheckTracks();
}

// A chained stream's next segment, a live stream: the list is the engine's
// anew, and a chosen track it no longer has is gone with its cues.
void TForm1::FilmTracksChanged() {
    ListTracks();
    if (!MediaPlayer1->SubtitleInUse() && Form5->Source() != TForm5::CueSource::File) Form5->FilmTrackDropped();
    CheckTracks();
}

void TForm1::ListTracks() {
    const std::vector<FilmTrack> subtitles = Subtitles(), sounds = Sounds();
    std::vector<std::string> subtitleCaptions, soundCaptions;
    for (std::size_t i = 0; i < subtitles.size(); ++i)
        subtitleCaptions.push_back(orvo::SubtitleItemCaption(int(i) + 1, subtitles[i]));
    for (std::size_t i = 0; i < sounds.size(); ++i)
        soundCaptions.push_back(orvo::SoundItemCaption(int(i) + 1, sounds[i]));
    // The ids are looked up when chosen: the list may have changed since.
    Form2->ListSubtitleTracks(subtitleCaptions, [this](QObject* s, int place) {
        const std::vector<FilmTrack> now = Subtitles();
        ChooseSubtitleTrack(s, place >= 0 && place < int(now.size()) ? std::optional(now[std::size_t(place)].Id)
                                                                      : std::nullopt);
    });
    Form2->ListSoundTracks(soundCaptions, [this](QObject* s, int place) {
        const std::vector<FilmTrack> now = Sounds();
        if (place >= 0 && place < int(now.size())) ChooseSoundTrack(s, now[std::size_t(place)].Id);
    });
}

void TForm1::CheckTracks() {
    Form2->CheckSubtitleTrack(PlaceOf(Subtitles(), MediaPlayer1->SubtitleInUse()));
    Form2->CheckSoundTrack(PlaceOf(Sounds(), MediaPlayer1->SoundInUse()));
}
