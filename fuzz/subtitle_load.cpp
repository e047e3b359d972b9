// The subtitle load, bytes to cues: the whole-file parse and the store load
// the program runs must give, line by line and field by field, what the
// independent readings of the line-list rule and the cue rule give.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReference.h"
#include "Subtitr/CueParser.h"
#include "common/LineList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = FuzzLines(text);
    FUZZ_CHECK(orvo::SplitLineList(text) == lines);

    const std::vector<orvo::Cue> cues = orvo::ParseCueText(text);
    const orvo::SharedBytes bytes = orvo::SharedBytes::Adopt(std::string(text));
    const orvo::CueStores stores = orvo::LoadCueStores(bytes);
    FUZZ_CHECK(bytes.bytes == text);
    FUZZ_CHECK(cues.size() == lines.size());
    FUZZ_CHECK(stores.Lines.size() == lines.size());
    FUZZ_CHECK(stores.Starts.size() == lines.size());
    FUZZ_CHECK(stores.Ends.size() == lines.size());
    FUZZ_CHECK(stores.Texts.size() == lines.size());

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FuzzCue want = FuzzCueOf(lines[i]);
        FUZZ_CHECK(cues[i].Start == want.start);
        FUZZ_CHECK(cues[i].End == want.end);
        FUZZ_CHECK(cues[i].Text == want.text);
        FUZZ_CHECK(stores.Lines[i] == lines[i]);
        FUZZ_CHECK(stores.Starts[i] == want.start);
        FUZZ_CHECK(stores.Ends[i] == want.end);
        FUZZ_CHECK(stores.Texts[i] == want.text);
    }
    return 0;
}
