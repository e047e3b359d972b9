// The subtitle load, bytes to cues: the fast whole-file parse must give what
// the line-list rule and the one-line parse give line by line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Subtitr/CueParser.h"
#include "common/LineList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<orvo::Cue> cues = orvo::ParseCueText(text);
    const std::vector<std::string> lines = orvo::SplitLineList(text);

    FUZZ_CHECK(cues.size() == lines.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const orvo::Cue& cue = cues[i];
        const orvo::Cue one = orvo::ParseCueLine(lines[i]);
        FUZZ_CHECK(cue.Start == one.Start);
        FUZZ_CHECK(cue.End == one.End);
        FUZZ_CHECK(cue.Text == one.Text);
        FUZZ_CHECK(cue.Start.size() + cue.End.size() + cue.Text.size() <= orvo::kMaxLineListEntry);
    }
    return 0;
}
