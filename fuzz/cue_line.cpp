// One subtitle line of any bytes into a cue, field by field as the
// independent reading of the rule gives it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "FuzzCheck.h"
#include "FuzzReference.h"
#include "Subtitr/CueParser.h"

namespace {

// The loader adds the fields as views into the file, so even an empty one
// must point inside the line.
bool Inside(std::string_view part, std::string_view line) {
    const std::less_equal<const char*> le;
    return le(line.data(), part.data()) && le(part.data() + part.size(), line.data() + line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const FuzzCue want = FuzzCueOf(line);

    const orvo::Cue cue = orvo::ParseCueLine(line);
    FUZZ_CHECK(cue.Start == want.start);
    FUZZ_CHECK(cue.End == want.end);
    FUZZ_CHECK(cue.Text == want.text);

    const orvo::CueFields fields = orvo::ParseCueFields(line);
    FUZZ_CHECK(fields.Start == want.start);
    FUZZ_CHECK(fields.End == want.end);
    FUZZ_CHECK(fields.Text == want.rawText);
    FUZZ_CHECK(Inside(fields.Start, line) && Inside(fields.End, line) && Inside(fields.Text, line));
    return 0;
}
