#pragma once
// A subtitle file's bytes into the cue store, whatever its format: the
// encoding decided, the format read from the content. Pure rules, no Qt.
#include <optional>
#include <string_view>

#include "Subtitr/CueParser.h"
#include "Subtitr/TimedCues.h"

namespace orvo {

// A UTF-8 mark is dropped (a view into the same bytes); UTF-16 LE or BE,
// by their marks, become UTF-8; anything else stands as it is.
SharedBytes SubtitleText(const SharedBytes& file);
// UTF-8 when valid, else each byte as Windows-1251.
std::string AsUtf8(std::string_view text);

enum class SubtitleFormat { MicroDvd, SubRip, WebVtt, Ass, Lines };
// MicroDVD when the first line opens with "{"; WebVTT when it is "WEBVTT";
// ASS/SSA when the first line that is not blank is "[Script Info]"; SubRip
// when a line holds "-->" between two times; else Lines, read as MicroDVD.
SubtitleFormat DetectSubtitleFormat(std::string_view text);

// The timed readers, on UTF-8 text. A block or line that cannot be read is
// left out, and reading goes on with the next.
TimedCues ReadSubRip(std::string_view text);
TimedCues ReadWebVtt(std::string_view text);
TimedCues ReadAss(std::string_view text);
// ReadSubRip (ReadWebVtt) of body, the text's bytes up to their first NUL,
// filling lines with its raw lines (SplitLineStore's) in the same pass.
TimedCues ReadBlocksAndLines(const SharedBytes& text, std::string_view body, bool webVtt, LineStore& lines);

// The text of one ASS event, its override codes read, into the cue being
// built, in the default look; a line feed breaks the line as "\N" does.
void PutAssText(std::string_view text, CueTextBuilder& out);

// A timed time range "00:01:02,500 --> 00:01:04.250 ..." (hours may be left
// out), in ms; nothing when the line is no such range.
struct TimeRange {
    std::int64_t Start, End;
};
std::optional<TimeRange> ParseTimeRange(std::string_view line);

// The whole load. A frame-numbered or unknown file fills all four stores by
// today's rule (after its encoding is decided); a timed one fills Lines and
// keeps its cues, for FillTimedStores at the open file's rate.
struct SubtitleLoad {
    SubtitleFormat Format = SubtitleFormat::Lines;
    CueStores Stores;
    std::optional<TimedCues> Timed;
};
SubtitleLoad LoadSubtitleBytes(const SharedBytes& file);

}  // namespace orvo
