// One subtitle line of any bytes into a cue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Subtitr/CueParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const orvo::Cue cue = orvo::ParseCueLine(line);

    // Each field is a stretch of the line; the text is its tail with "|" as LF.
    FUZZ_CHECK(cue.Start.size() + cue.End.size() + cue.Text.size() <= line.size());
    FUZZ_CHECK(line.find(cue.Start) != std::string_view::npos);
    FUZZ_CHECK(line.find(cue.End) != std::string_view::npos);
    FUZZ_CHECK(cue.Text.find('|') == std::string::npos);
    std::string tail(line.substr(line.size() - cue.Text.size()));
    for (char& c : tail)
        if (c == '|') c = '\n';
    FUZZ_CHECK(tail == cue.Text);
    if (line.find('}') == std::string_view::npos) FUZZ_CHECK(cue.Start.empty() && cue.End.empty());
    // Nothing after the last "}" but the byte right behind a "}" can be one.
    const std::string_view rest = line.substr(line.size() - cue.Text.size());
    if (rest.size() > 1) FUZZ_CHECK(rest.find('}', 1) == std::string_view::npos);
    return 0;
}
