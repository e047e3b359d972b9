/*
 * Finds the subtitle file of a film by comparing file names alone; no subtitle file is opened.
 * FindSubtitleBeside lists the regular files of the film's folder, PickSubtitleBeside sorts them
 * and ranks each through MatchOf, and the chosen name is joined to the folder again. No state is
 * kept between calls.
 */
#include "Subtitr/SubtitleBeside.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace orvo {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

bool IsSubtitleExtension(std::string_view ext) {
    for (const std::string_view known : {".srt", ".sub", ".ass", ".ssa", ".vtt"})
        if (SameLetters(ext, known)) return true;
    return false;
}

// Two or three letters: "ru", "rus", "en", "eng".
bool IsLanguageTag(std::string_view tag) {
    return (tag.size() == 2 || tag.size() == 3) &&
           std::all_of(tag.begin(), tag.end(), [](char c) { return (Lower(c) >= 'a' && Lower(c) <= 'z'); });
}

}  // namespace

bool IsSubtitleFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && IsSubtitleExtension(name.substr(dot));
}

namespace {

// Only the last extension goes, so "a.b.mkv" gives "a.b"; a name whose only dot is its first
// character stays whole.
std::string_view BaseName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

enum class Match { None, Russian, Other };

Match MatchOf(std::string_view base, std::string_view name) {
    if (!IsSubtitleFileName(name)) return Match::None;
    const std::size_t dot = name.rfind('.');
    // The size test must come first, since it makes name[base.size()] exist. The base is compared
    // with its case, unlike the extension and the tag.
    if (name.size() <= base.size() || name.substr(0, base.size()) != base || name[base.size()] != '.')
        return Match::None;
    // With base "film", "film.srt" has its last dot at 4, right at the base's end, so there is no
    // tag. In "film.ru.srt" that dot is at 7 and the tag is the 2 characters from 5.
    if (dot == base.size()) return Match::Other;
    const std::string_view tag = name.substr(base.size() + 1, dot - base.size() - 1);
    if (!IsLanguageTag(tag)) return Match::None;
    return SameLetters(tag, "ru") || SameLetters(tag, "rus") ? Match::Russian : Match::Other;
}

}  // namespace

std::optional<std::string> PickSubtitleBeside(const std::string& filmName, std::vector<std::string> names) {
    const std::string_view base = BaseName(filmName);
    // Directory order is unspecified; sorting makes the choice repeatable.
    std::sort(names.begin(), names.end());
    std::optional<std::string> other;
    for (const std::string& name : names) {
        const Match match = MatchOf(base, name);
        if (match == Match::Russian) return name;
        if (match == Match::Other && !other) other = name;
    }
    return other;
}

std::optional<std::string> FindSubtitleBeside(const std::string& filmPath) {
    namespace fs = std::filesystem;
    const fs::path film(filmPath);
    std::error_code error;
    std::vector<std::string> names;
    // A bare file name has an empty parent path, hence ".". Errors end the loop instead of
    // throwing, and the names gathered so far still count.
    for (fs::directory_iterator it(film.parent_path().empty() ? fs::path(".") : film.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    const std::optional<std::string> name = PickSubtitleBeside(film.filename().string(), std::move(names));
    if (!name) return std::nullopt;
    return (film.parent_path() / *name).string();
}

}  // namespace orvo
