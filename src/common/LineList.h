#pragma once
// Text files as lists of lines, shared by the subtitle reader and the playlist.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// An entry holds at most this many bytes; a longer line keeps its first ones.
inline constexpr std::size_t kMaxLineListEntry = 4095;

// The text ends at its first NUL. A line is everything up to the next CR, LF
// or the end; after it one CR and then one LF are skipped, so CR LF, LF and CR
// each end a line while LF CR is two breaks. A break at the very end adds no
// empty line and an empty text gives no lines.
std::vector<std::string> SplitLineList(std::string_view text);

// Each line followed by CR LF, the last one included.
std::string JoinLineList(const std::vector<std::string>& lines);

// Shortens an entry to kMaxLineListEntry bytes, never cutting a UTF-8
// character of a line that is valid UTF-8 in half.
std::string_view ClipLineListEntry(std::string_view line);

// Whole-file helpers around the two rules above; errors as in TextFile.h.
std::vector<std::string> ReadLineListFile(const std::string& path);
void WriteLineListFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace orvo
