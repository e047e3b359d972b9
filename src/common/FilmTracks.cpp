/*
 * Chooses, steps through and words a film's subtitle and sound tracks, keeping no state: each call
 * works from the list it is given. Titles, languages and codecs pass through MenuText on their way
 * into a caption or word. The key steps and the shown words both find the current track with
 * PlaceOf, which compares the id alone; ids are counted within a kind, so those lists should first
 * be narrowed with TracksOf.
 */
#include "common/FilmTracks.h"

#include <algorithm>

namespace orvo {

namespace {

constexpr std::string_view kPictureCodecs[] = {"dvd_subtitle", "hdmv_pgs_subtitle", "dvb_subtitle", "xsub",
                                               "dvb_teletext", "arib_caption"};

// The length of the UTF-8 sequence a byte starts; 1 for any other byte.
std::size_t SequenceLength(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t n = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    // A sequence that is cut short or broken counts as its first byte alone, so the caller goes on
    // at the very next byte and drops nothing.
    if (n == 1 || at + n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 1;
    return n;
}

// C0 and DEL, C1 (as UTF-8), and the line and paragraph separators.
bool IsControl(std::string_view c) {
    if (c.size() == 1) return static_cast<unsigned char>(c[0]) < 0x20 || c[0] == 0x7F;
    // C1 is U+0080 to U+009F, in UTF-8 C2 80 to C2 9F; C2 A0, the no-break space, is already text.
    if (c.size() == 2) return static_cast<unsigned char>(c[0]) == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
    return c == "\u2028" || c == "\u2029";
}

std::string Name(const FilmTrack& track) {
    return MenuText(track.Title.empty() ? track.Language : track.Title);
}

std::string ChannelsText(int channels) {
    if (channels == 1) return "моно";
    if (channels == 2) return "стерео";
    return std::to_string(channels) + " кан.";
}

std::string Bracketed(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        // An empty out marks the first part kept, so skipped parts leave no stray comma: "",
        // "vorbis" gives " (vorbis)".
        out += out.empty() ? " (" : ", ";
        out += part;
    }
    return out.empty() ? out : out + ")";
}

std::string Labelled(std::string head, std::string_view title, std::string tail) {
    const std::string name = MenuText(title);
    if (!name.empty()) head += ": " + name;
    return head + tail;
}

// The place of the id among the tracks; npos when it is none or not listed.
std::size_t PlaceOf(const std::vector<FilmTrack>& tracks, std::optional<int> id) {
    if (!id) return std::string::npos;
    const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const FilmTrack& t) { return t.Id == *id; });
    return found == tracks.end() ? std::string::npos : std::size_t(found - tracks.begin());
}

std::string Word(std::string_view head, const std::vector<FilmTrack>& tracks, std::optional<int> chosen) {
    const std::size_t place = PlaceOf(tracks, chosen);
    std::string word(head);
    if (place == std::string::npos) return word + "нет";
    word += std::to_string(place + 1) + "/" + std::to_string(tracks.size());
    const std::string name = Name(tracks[place]);
    return name.empty() ? word : word + " — " + name;
}

}  // namespace

bool IsPictureSubtitleCodec(std::string_view codec) {
    return std::find(std::begin(kPictureCodecs), std::end(kPictureCodecs), codec) != std::end(kPictureCodecs);
}

std::vector<FilmTrack> TracksOf(const std::vector<FilmTrack>& tracks, TrackKind kind) {
    std::vector<FilmTrack> out;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(out), [kind](const FilmTrack& t) { return t.Kind == kind; });
    return out;
}

std::optional<int> FileSubtitleChoice(const std::vector<FilmTrack>& tracks) {
    // Two passes over the list, so a forced track wins even when it stands behind a default one:
    // default first, forced third gives the third.
    for (const bool forced : {true, false})
        for (const FilmTrack& t : tracks)
            if (t.Kind == TrackKind::Subtitle && (forced ? t.Forced : t.Default)) return t.Id;
    return std::nullopt;
}

std::string MenuText(std::string_view text) {
    std::string out;
    std::size_t chars = 0;
    bool space = false, cut = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceLength(text, at);
        const std::string_view c = text.substr(at, n);
        at += n;
        if (IsControl(c) || c == " ") {
            // The space is only noted here and written before the next visible character: a run
            // becomes one space, and blanks at the front, where out is still empty, or at the end
            // never reach the result.
            space = !out.empty();
            continue;
        }
        // Here at has already passed c, so at < text.size() means that more bytes follow. With 61
        // plain letters the 60th meets 59 + 1 > 59 with a byte still to come: 59 letters stay and
        // the mark is the 60th character.
        if (chars + (space ? 2 : 1) > kMenuTextChars - 1 && at < text.size()) {
            cut = true;
            break;
        }
        if (space) {
            out += ' ';
            ++chars;
            space = false;
        }
        out += c;
        ++chars;
    }
    return cut ? out + "…" : out;
}

std::string SubtitleItemCaption(int number, const FilmTrack& track) {
    return Labelled("Дорожка " + std::to_string(number), track.Title, Bracketed({MenuText(track.Language)}));
}

std::string SoundItemCaption(int number, const FilmTrack& track) {
    std::string caption = std::to_string(number);
    const std::string title = MenuText(track.Title);
    if (!title.empty()) caption += ": " + title;
    return caption + Bracketed({MenuText(track.Language), MenuText(track.Codec),
                                track.Channels > 0 ? ChannelsText(track.Channels) : std::string()});
}

std::optional<int> NextSubtitle(const std::vector<FilmTrack>& subtitles, std::optional<int> current) {
    const std::size_t place = PlaceOf(subtitles, current);
    // One past the last track gives none, so two tracks go none, first, second, none.
    const std::size_t next = place == std::string::npos ? 0 : place + 1;
    if (next >= subtitles.size()) return std::nullopt;
    return subtitles[next].Id;
}

std::optional<int> NextSound(const std::vector<FilmTrack>& sounds, std::optional<int> current) {
    // Has to come before the remainder below, which would divide by zero for an empty list.
    if (sounds.empty()) return std::nullopt;
    const std::size_t place = PlaceOf(sounds, current);
    return sounds[place == std::string::npos ? 0 : (place + 1) % sounds.size()].Id;
}

std::string SubtitleWord(const std::vector<FilmTrack>& subtitles, std::optional<int> chosen) {
    return Word("Субтитры: ", subtitles, chosen);
}

std::string SoundWord(const std::vector<FilmTrack>& sounds, std::optional<int> chosen) {
    return Word("Звук: ", sounds, chosen);
}

}  // namespace orvo
