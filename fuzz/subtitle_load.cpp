// The subtitle load, bytes to cues: the fast whole-file parse and the store
// load the program runs must give what the line-list rule and the one-line
// parse give line by line.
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

    const orvo::SharedBytes bytes = orvo::SharedBytes::Adopt(std::string(text));
    const orvo::CueStores stores = orvo::LoadCueStores(bytes);
    FUZZ_CHECK(bytes.bytes == text);
    FUZZ_CHECK(stores.Lines.size() == lines.size());
    FUZZ_CHECK(stores.Starts.size() == lines.size());
    FUZZ_CHECK(stores.Ends.size() == lines.size());
    FUZZ_CHECK(stores.Texts.size() == lines.size());

    FUZZ_CHECK(cues.size() == lines.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const orvo::Cue& cue = cues[i];
        const orvo::Cue one = orvo::ParseCueLine(lines[i]);
        FUZZ_CHECK(cue.Start == one.Start);
        FUZZ_CHECK(cue.End == one.End);
        FUZZ_CHECK(cue.Text == one.Text);
        FUZZ_CHECK(cue.Start.size() + cue.End.size() + cue.Text.size() <= orvo::kMaxLineListEntry);
        FUZZ_CHECK(stores.Lines[i] == lines[i]);
        FUZZ_CHECK(stores.Starts[i] == one.Start);
        FUZZ_CHECK(stores.Ends[i] == one.End);
        FUZZ_CHECK(stores.Texts[i] == one.Text);
    }
    return 0;
}
