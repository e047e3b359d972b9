// Line lists: any bytes split as the independent reading of the rule splits
// them, and lines joined back split the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReference.h"
#include "common/Cp1251.h"
#include "common/LineList.h"
#include "common/LineStore.h"

namespace {

// The searched set is given its length of 3 so that the NUL counts as one of its bytes; read as a
// plain C string it would end before it.
void CheckEntries(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        FUZZ_CHECK(line.size() <= orvo::kMaxLineListEntry);
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> split = orvo::SplitLineList(text);
    FUZZ_CHECK(split == FuzzLines(text));
    CheckEntries(split);
    // Split entries are already within the limit and free of breaks, so the round trip may lose
    // nothing, empty entries included.
    FUZZ_CHECK(orvo::SplitLineList(orvo::JoinLineList(split)) == split);
    const orvo::LineStore store = orvo::SplitLineStore(orvo::SharedBytes::Adopt(std::string(text)));
    FUZZ_CHECK(store.ToStrings() == split);
    FUZZ_CHECK(orvo::JoinLineList(store) == orvo::JoinLineList(split));

    // Lines of our own: the input cut at 0x01, with CR, LF and NUL left out.
    std::vector<std::string> lines(1);
    // Two cuts in a row leave an empty line: the bytes a, 0x01, 0x01, b give "a", "" and "b".
    // Empty input still gives one empty line, not an empty list.
    for (const char c : text) {
        if (c == '\x01')
            lines.emplace_back();
        else if (c != '\r' && c != '\n' && c != '\0')
            lines.back() += c;
    }
    std::vector<std::string> clipped;
    orvo::LineStore added;
    for (const auto& line : lines) {
        added.Add(line);
        const std::string_view kept = orvo::ClipLineListEntry(line);
        FUZZ_CHECK(line.substr(0, kept.size()) == kept);
        FUZZ_CHECK(kept.size() <= orvo::kMaxLineListEntry);
        // Without this, a line cut too early would still pass the prefix and size checks above.
        if (line.size() <= orvo::kMaxLineListEntry) FUZZ_CHECK(kept.size() == line.size());
        if (FuzzIsUtf8(line)) FUZZ_CHECK(FuzzIsUtf8(kept));
        clipped.emplace_back(kept);
    }
    // The join is given the unclipped lines, so the trip through join and split has to clip them
    // just as ClipLineListEntry does.
    FUZZ_CHECK(orvo::SplitLineList(orvo::JoinLineList(lines)) == clipped);
    FUZZ_CHECK(added.ToStrings() == clipped);
    return 0;
}
