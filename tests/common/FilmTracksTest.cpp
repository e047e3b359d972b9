/*
 * Checks the rules for a film's subtitle and sound tracks: which one the file picks for itself,
 * how each is captioned, and where the next key press leads. Two builders make tracks with the
 * fields a case needs, and the tests hand them straight to free functions, so no film is opened.
 * The last test feeds reports one by one into a cue list and compares the whole list at the end,
 * since a report can shorten a cue that came before it.
 */
#include "common/FilmTracks.h"

#include <gtest/gtest.h>

#include "Subtitr/TimedCues.h"

namespace orvo {
namespace {

// Kind keeps its default, which the file-choice test relies on to mean a subtitle track.
FilmTrack Sub(int id, std::string title = {}, std::string lang = {}, bool def = false, bool forced = false) {
    FilmTrack t;
    t.Id = id;
    t.Title = std::move(title);
    t.Language = std::move(lang);
    t.Default = def;
    t.Forced = forced;
    return t;
}

FilmTrack Sound(int id, std::string title, std::string lang, std::string codec, int channels) {
    FilmTrack t = Sub(id, std::move(title), std::move(lang));
    t.Kind = TrackKind::Sound;
    t.Codec = std::move(codec);
    t.Channels = channels;
    return t;
}

// A forced track wins over a default one wherever it stands: with 1 default and 2 forced, the
// answer is 2. Of two defaults the first wins, and tracks without flags give no choice.
TEST(FilmTracks, FileChoiceIsForcedThenDefaultThenNone) {
    const struct {
        std::vector<FilmTrack> tracks;
        std::optional<int> chosen;
    } cases[] = {
        {{}, std::nullopt},
        {{Sub(1), Sub(2)}, std::nullopt},
        {{Sub(1), Sub(2, "", "", true)}, 2},
        {{Sub(1, "", "", true), Sub(2, "", "", false, true)}, 2},
        {{Sub(1, "", "", true), Sub(2, "", "", true)}, 1},
        // A default sound track is no subtitle choice.
        {{[] { FilmTrack s = Sound(1, "", "", "aac", 2); s.Default = true; return s; }(), Sub(1)}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FileSubtitleChoice(c.tracks), c.chosen);
}

// Two channels read as a word, six as a count, and zero is left out as unknown. With nothing known
// the brackets go too.
TEST(FilmTracks, CaptionsLeaveOutWhatTheTrackLacks) {
    EXPECT_EQ(SubtitleItemCaption(2, Sub(2, "English", "eng")), "Дорожка 2: English (eng)");
    EXPECT_EQ(SubtitleItemCaption(1, Sub(1)), "Дорожка 1");
    EXPECT_EQ(SubtitleItemCaption(3, Sub(3, "", "deu")), "Дорожка 3 (deu)");
    EXPECT_EQ(SubtitleItemCaption(4, Sub(4, "Forced")), "Дорожка 4: Forced");
    EXPECT_EQ(SoundItemCaption(1, Sound(1, "Русский", "rus", "vorbis", 2)), "1: Русский (rus, vorbis, стерео)");
    EXPECT_EQ(SoundItemCaption(2, Sound(2, "", "", "ac3", 6)), "2 (ac3, 6 кан.)");
    EXPECT_EQ(SoundItemCaption(3, Sound(3, "", "", "", 0)), "3");
}

// A run of control characters between words leaves one space, and none is left at either end. Of a
// colour sequence only the escape byte goes, so its printable [31m stays. Sixty characters fit;
// sixty-one become 59 and an ellipsis.
TEST(FilmTracks, MenuTextIsOneShortLine) {
    const std::string sixty(60, 'a');
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"English", "English"},
        {"two\nlines\r\there", "two lines here"},
        {"\x01\x1b[31mred  \x7f", "[31mred"},
        {"\xc2\x85next", "next"},   // C1 as UTF-8
        {sixty, sixty},
        {sixty + "b", std::string(59, 'a') + "…"},
        {"\xff\xfe bytes", "\xff\xfe bytes"},  // not UTF-8: kept as they come
    };
    for (const auto& c : cases) EXPECT_EQ(MenuText(c.in), c.out) << c.in;
    // Cut between characters, never inside one.
    std::string cyrillic;
    for (int i = 0; i < 100; ++i) cyrillic += "я";
    const std::string cut = MenuText(cyrillic);
    // Each letter takes two bytes in UTF-8, so the 59 kept are 118 bytes.
    EXPECT_EQ(cut, cyrillic.substr(0, 59 * 2) + "…");
}

// Subtitles pass through none after the last track, while sounds go from the last straight back to
// the first.
TEST(FilmTracks, KeysStepThroughNoneAndRound) {
    const std::vector<FilmTrack> subs{Sub(1), Sub(2)};
    EXPECT_EQ(NextSubtitle(subs, std::nullopt), 1);
    EXPECT_EQ(NextSubtitle(subs, 1), 2);
    EXPECT_EQ(NextSubtitle(subs, 2), std::nullopt);
    EXPECT_EQ(NextSubtitle(subs, 7), 1);  // gone from the list
    EXPECT_EQ(NextSubtitle({}, std::nullopt), std::nullopt);
    const std::vector<FilmTrack> sounds{Sound(1, "", "", "", 0), Sound(2, "", "", "", 0)};
    EXPECT_EQ(NextSound(sounds, 1), 2);
    EXPECT_EQ(NextSound(sounds, 2), 1);
    EXPECT_EQ(NextSound(sounds, std::nullopt), 1);
    EXPECT_EQ(NextSound({}, std::nullopt), std::nullopt);
}

// The title is preferred, then the language; with neither, the dash goes as well.
TEST(FilmTracks, Words) {
    const std::vector<FilmTrack> subs{Sub(1, "", "rus"), Sub(2, "English", "eng")};
    EXPECT_EQ(SubtitleWord(subs, 2), "Субтитры: 2/2 — English");
    EXPECT_EQ(SubtitleWord(subs, 1), "Субтитры: 1/2 — rus");
    EXPECT_EQ(SubtitleWord(subs, std::nullopt), "Субтитры: нет");
    EXPECT_EQ(SoundWord({Sound(1, "Русский", "rus", "", 0), Sound(2, "", "", "", 0)}, 1), "Звук: 1/2 — Русский");
    EXPECT_EQ(SoundWord({Sound(1, "", "", "", 0), Sound(2, "", "", "", 0)}, 2), "Звук: 2/2");
}

TEST(FilmTracks, PictureCodecs) {
    for (const char* codec : {"dvd_subtitle", "hdmv_pgs_subtitle", "dvb_subtitle"}) EXPECT_TRUE(IsPictureSubtitleCodec(codec));
    for (const char* codec : {"subrip", "ass", "mov_text", "webvtt", ""}) EXPECT_FALSE(IsPictureSubtitleCodec(codec));
}

// Cues as the engine reports them while a film plays and is sought about.
TEST(ReportedCues, KeptInOrderOnceEachTheLaterCuttingTheEarlier) {
    // The last field is the result expected from AddReportedCue: whether the report altered the
    // list.
    struct Report {
        std::int64_t start, end;
        const char* text;
        bool changed;
    };
    // In the overlapping case the first cue is cut from 0-30 to 0-10 and does not come back when
    // the second ends at 20. Empty text, zero length and an end before the start are refused, and
    // an ampersand comes out doubled.
    const struct {
        const char* name;
        std::vector<Report> reports;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> cues;
    } cases[] = {
        {"in order", {{0, 10, "a", true}, {20, 30, "b", true}}, {{0, 10, "a"}, {20, 30, "b"}}},
        {"again after a seek back", {{0, 10, "a", true}, {20, 30, "b", true}, {0, 10, "a", false}},
         {{0, 10, "a"}, {20, 30, "b"}}},
        {"an earlier one after a seek", {{20, 30, "b", true}, {0, 10, "a", true}}, {{0, 10, "a"}, {20, 30, "b"}}},
        {"overlapping", {{0, 30, "a", true}, {10, 20, "a\\Nb", true}}, {{0, 10, "a"}, {10, 20, "a\nb"}}},
        {"same start, new end", {{0, 30, "a", true}, {0, 20, "a", true}}, {{0, 20, "a"}}},
        {"no text, no length", {{0, 10, "", false}, {5, 5, "x", false}, {6, 3, "x", false}}, {}},
        {"tags read", {{0, 10, "{\\i1}it{\\i0} & b", true}}, {{0, 10, "it && b"}}},
    };
    for (const auto& c : cases) {
        TimedCues cues;
        for (const Report& r : c.reports) EXPECT_EQ(AddReportedCue(cues, r.start, r.end, r.text), r.changed) << c.name;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> got;
        for (const TimedCue& cue : cues.Cues) got.emplace_back(cue.Start, cue.End, std::string(cues.Text(cue)));
        EXPECT_EQ(got, c.cues) << c.name;
    }
}

}  // namespace
}  // namespace orvo
