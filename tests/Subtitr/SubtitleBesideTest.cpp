// Which file of the film's folder is its subtitle file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Subtitr/SubtitleBeside.h"

namespace {

// Runs the choice of a subtitle file on lists of names held in memory, so no folder has to exist.
// Each row gives a film, the names beside it and the one expected, with nullopt for none, and the
// first test passes every row to PickSubtitleBeside. The second test goes through
// FindSubtitleBeside instead, with a path whose folder cannot be read, and expects nullopt there
// too.
struct BesideCase {
    const char* film;
    std::vector<std::string> names;
    std::optional<std::string> found;
};

TEST(SubtitleBeside, TheFilmsBaseNameWithASubtitleExtensionOrALanguageTag) {
    // Letter case counts in the base name but not in the extension or tag: film.SRT belongs to
    // film.avi, Film.srt does not. The film loses its last extension alone, so my.film.mkv takes
    // my.film.srt and passes over my.srt.
    const BesideCase cases[] = {
        {"film.avi", {"film.avi", "film.srt"}, "film.srt"},
        {"film.avi", {"film.SRT"}, "film.SRT"},
        {"film.avi", {"film.Vtt"}, "film.Vtt"},
        {"film.avi", {"film.ass"}, "film.ass"},
        {"film.avi", {"film.ssa"}, "film.ssa"},
        {"film.avi", {"film.sub"}, "film.sub"},
        {"my.film.mkv", {"my.film.srt", "my.srt"}, "my.film.srt"},
        {"film", {"film.srt"}, "film.srt"},
        // Russian first, whatever the order of the names.
        {"film.avi", {"film.srt", "film.en.srt", "film.ru.srt"}, "film.ru.srt"},
        {"film.avi", {"film.RUS.ass", "film.srt"}, "film.RUS.ass"},
        // Else the first by name.
        {"film.avi", {"film.srt", "film.en.srt"}, "film.en.srt"},
        {"film.avi", {"film.vtt", "film.srt"}, "film.srt"},
        // Another name, or no subtitle extension: nothing.
        {"film.avi", {"Film.srt", "film2.srt", "films.srt", "film.txt", "film.srt.bak", "film_ru.srt"}, std::nullopt},
        {"film.avi", {"film.russian.srt", "film.r.srt", "film..srt", "film.e1.srt"}, std::nullopt},
        {"film.avi", {"other.srt", "film.avi"}, std::nullopt},
        {"film.avi", {}, std::nullopt},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.film + std::string(" among ") + std::to_string(c.names.size()) + " names" +
                     (c.names.empty() ? "" : ", first " + c.names[0]));
        EXPECT_EQ(orvo::PickSubtitleBeside(c.film, c.names), c.found);
    }
}

TEST(SubtitleBeside, AFolderThatCannotBeReadHasNone) {
    EXPECT_EQ(orvo::FindSubtitleBeside("/no/such/folder/film.avi"), std::nullopt);
}

}  // namespace
