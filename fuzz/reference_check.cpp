// The fuzz targets are only as right as the readings they compare against:
// these are the documented cases, checked against those readings.
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzReference.h"

namespace {

// Fields are in the order the initialisers below fill them; text is expected with each "|" already
// turned into a line break.
struct CueCase {
    std::string line, start, end, text;
};

struct LinesCase {
    std::string bytes;
    std::vector<std::string> lines;
};

}  // namespace

int main() {
    // After each field the scan restarts at the remainder's second character, so a "}" standing
    // first there closes nothing: "{100}}{250}Hi" leaves "}{250}Hi", whose end is "{250". In
    // "{100}{250}x}y" the later "}" closes an empty field that replaces the end 250.
    const std::vector<CueCase> cues = {
        {"{100}{250}Hello|world", "100", "250", "Hello\nworld"},
        {"{100}{250}", "100", "250", ""},
        {"Hello", "", "", "Hello"},
        {"", "", "", ""},
        {"{}{250}Hi", "250", "", "Hi"},
        {"}{250}Hi", "250", "", "Hi"},
        {"100}{250}Hi", "00", "250", "Hi"},
        {"{100}}{250}Hi", "100", "{250", "Hi"},
        {"{100}{250}}Hi", "100", "250", "}Hi"},
        {"{100}{250}x}y", "100", "", "y"},
        {"{100}{250}ab}c", "100", "b", "c"},
        {"{1}{2}{y:i}Hello", "1", "2", "{y:i}Hello"},
        {"{1}{2}{c:$0000ff}{y:b}Hi}x", "1", "2", "{c:$0000ff}{y:b}Hi}x"},
        {"{1}{2}{x:i}Hi", "1", "x:i", "Hi"},
        {"{1|2}{3}x", "1|2", "3", "x"},
        {"{100}{250}a||b", "100", "250", "a\n\nb"},
        {"}", "", "", ""},
        {"}}", "", "", "}"},
        {"{-5}{600000}x", "-5", "600000", "x"},
    };
    // 6 + 4088 bytes put the two-byte letter at offsets 4094 and 4095, so a cut at 4095 would
    // split it and the clip steps back to 4094.
    const std::string longLine = "{1}{2}" + std::string(4088, 'a') + "\xD0\x96tail";  // "Ж" across the cut
    // The NUL case passes its length, 5, since a plain literal would stop at the NUL. The last
    // line is not UTF-8, so it keeps the full 4095 bytes.
    const std::vector<LinesCase> splits = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\rb\n\r", {"a", "", "b", ""}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {std::string("a\0b\nc", 5), {"a"}},
        {longLine + "\n", {longLine.substr(0, 4094)}},
        {"\xFF" + std::string(5000, 'b'), {"\xFF" + std::string(4094, 'b')}},
    };

    // A mismatch is counted and the run goes on, so one run reports every wrong case.
    int failures = 0;
    for (const CueCase& c : cues) {
        const FuzzCue got = FuzzCueOf(c.line);
        if (got.start != c.start || got.end != c.end || got.text != c.text) {
            std::printf("cue of \"%s\": got \"%s\" / \"%s\" / \"%s\"\n", c.line.c_str(), got.start.c_str(),
                        got.end.c_str(), got.text.c_str());
            ++failures;
        }
    }
    for (std::size_t i = 0; i < splits.size(); ++i) {
        if (FuzzLines(splits[i].bytes) != splits[i].lines) {
            // The number counts from 0 in the order of splits.
            std::printf("lines of case %zu differ\n", i);
            ++failures;
        }
    }
    std::printf("%d of %zu cases wrong\n", failures, cues.size() + splits.size());
    return failures == 0 ? 0 : 1;
}
