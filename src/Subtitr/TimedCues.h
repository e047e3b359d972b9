#pragma once
// Cues timed in milliseconds, as SubRip, WebVTT and ASS files give them, and
// their turning into the frame-numbered store. Pure rules, no Qt.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Subtitr/CueParser.h"

namespace orvo {

// The text of a cue as the store holds it: screen lines split by LF, a line
// in italic or bold led by the MicroDVD code that says so ("{y:i}", "{y:b}",
// "{y:b,i}"), and each "&" doubled, since the subtitle window takes a single
// one as an accelerator mark.
struct TimedCue {
    std::int64_t Start = 0, End = 0;  // ms
    std::uint32_t Offset = 0, Size = 0;  // the text, in TimedCues::Texts
};

struct TimedCues {
    std::shared_ptr<std::string> Texts = std::make_shared<std::string>();
    std::vector<TimedCue> Cues;
    std::string_view Text(const TimedCue& cue) const { return std::string_view(*Texts).substr(cue.Offset, cue.Size); }
};

// Room for the cues of a file of this text, so that the texts are not
// copied again and again as they grow: they come to about the file's length
// at most, and a cue takes some 40 bytes of the file.
void ReserveFor(TimedCues& cues, std::string_view text);

// Builds one cue's text from visible characters, each with its own look; a
// line is italic (bold) when every visible character of it is.
class CueTextBuilder {
public:
    explicit CueTextBuilder(TimedCues& out) : out_(out) {}
    void Put(char c, bool italic, bool bold);
    void Put(std::string_view s, bool italic, bool bold);
    void Break();  // ends the screen line
    // Ends the cue; kept only when it has text and ends after it starts.
    void Finish(std::int64_t start, std::int64_t end);
    void Discard();

private:
    void EndLine();
    TimedCues& out_;
    std::string line_, cue_;
    bool anyLine_ = false, anyText_ = false;
    bool allItalic_ = true, allBold_ = true;
};

// Sorted by start (ties in file order), and cut where they overlap: every
// piece shows the cues then running, one above the other in start order.
void SortAndStack(TimedCues& cues);

// A rate as an exact fraction: 24000/1001 and not 23.976.
struct UnitRate {
    std::int64_t Num = 1000, Den = 1;
};
// The device's positions per second (a frame rate, or 1000) as a fraction:
// a whole number, or n/1001, or else to a millionth.
UnitRate RateOfUnits(double unitsPerSecond);
// The first position whose time is at or after ms.
std::int64_t UnitAtOrAfter(std::int64_t ms, UnitRate rate);
// The nearest whole number of positions to ms, either side of 0; halves away from 0.
std::int64_t UnitsNearest(std::int64_t ms, UnitRate rate);

// Starts, ends and texts of the store at this rate; pieces that come out
// shorter than one unit are left out. Lines is left as it is.
void FillTimedStores(CueStores& stores, const TimedCues& cues, UnitRate rate);

}  // namespace orvo
