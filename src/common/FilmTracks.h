#pragma once
// A film's own subtitle and sound tracks as the player offers them: which
// one the file itself asks for, how each reads in the menu and in the word
// over the picture, and the steps of the keys through them. Pure rules, no Qt.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum class TrackKind { Video, Sound, Subtitle };

struct FilmTrack {
    TrackKind Kind = TrackKind::Subtitle;
    int Id = 0;  // the engine's, counted within the kind
    std::string Title, Language, Codec;
    int Channels = 0;  // sound; 0 where unknown
    bool Default = false, Forced = false;
    // Subtitles that are pictures (DVD, Blu-ray, DVB), drawn on the picture.
    bool Picture = false;
};

// Subtitle codecs whose cues are pictures, by the engine's names.
bool IsPictureSubtitleCodec(std::string_view codec);

// The tracks of one kind, in the file's order.
std::vector<FilmTrack> TracksOf(const std::vector<FilmTrack>& tracks, TrackKind kind);

// The subtitle track the file asks for: the first flagged forced, else the
// first flagged default; none without such a flag.
std::optional<int> FileSubtitleChoice(const std::vector<FilmTrack>& tracks);

// A title or language as one line of the menu: control characters and line
// breaks made spaces, runs of spaces one, and cut to at most kMenuTextChars
// characters, the cut marked with "…". Bytes that are not UTF-8 are kept as
// they come, one character each.
inline constexpr std::size_t kMenuTextChars = 60;
std::string MenuText(std::string_view text);

// "Дорожка 2: English (eng)", what the track lacks left out: "Дорожка 1".
std::string SubtitleItemCaption(int number, const FilmTrack& track);
// "1: Русский (rus, vorbis, стерео)".
std::string SoundItemCaption(int number, const FilmTrack& track);

// The next choice of the V and B keys. Subtitles: none, then each track in
// turn, then none again; sound: each track in turn, round. The current one
// may be none or an id no longer listed: the step starts from the front.
std::optional<int> NextSubtitle(const std::vector<FilmTrack>& subtitles, std::optional<int> current);
std::optional<int> NextSound(const std::vector<FilmTrack>& sounds, std::optional<int> current);

// The words the keys show: "Субтитры: 2/2 — English", "Субтитры: нет",
// "Звук: 1/2 — Русский"; the name is the title, else the language.
std::string SubtitleWord(const std::vector<FilmTrack>& subtitles, std::optional<int> chosen);
std::string SoundWord(const std::vector<FilmTrack>& sounds, std::optional<int> chosen);

}  // namespace orvo
