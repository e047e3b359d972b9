#pragma once
// The subtitle file that lies beside a film under the film's own name, as
// players find it by themselves. Pure rules, no Qt.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// .srt .sub .ass .ssa or .vtt, in any case.
bool IsSubtitleFileName(std::string_view name);

// Of the names in the film's folder, the subtitle file of the film: its base
// name with .srt .sub .ass .ssa or .vtt (any case), or with a language tag
// between ("film.ru.srt"). A Russian one comes first, then the first by name.
std::optional<std::string> PickSubtitleBeside(const std::string& filmName, std::vector<std::string> names);

// The same over the folder as it is on disk; the full path, or nothing also
// when the folder cannot be read.
std::optional<std::string> FindSubtitleBeside(const std::string& filmPath);

}  // namespace orvo
