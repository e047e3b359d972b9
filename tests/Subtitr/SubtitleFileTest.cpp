// Subtitle files of every format, encoding and line end into the store, at
// the rates films have.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Subtitr/CueLook.h"
#include "Subtitr/SubtitleFile.h"
#include "common/Cp1251.h"
#include "common/TextFile.h"

namespace {

using orvo::SubtitleFormat;

// Puts whole subtitle files, built in memory or read from fixtures, through LoadSubtitleBytes and
// compares the start, end and text of the stored cues. Files with clock times take a second step,
// FillTimedStores, which needs a rate and turns times into frame numbers, rounding up; files with
// frame numbers have their stores after the first. Load joins both steps for tests that need only
// the cues, while tests that look at raw lines or at the loader's own result call it directly.
// ReadCueLook, which takes the control codes off a stored text, is tested on strings alone.
struct StoredCue {
    std::string start, end, text;
    bool operator==(const StoredCue&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a cue as start / end / text in a
// failed comparison, so it has to stay in the namespace of StoredCue.
void PrintTo(const StoredCue& c, std::ostream* os) { *os << c.start << " / " << c.end << " / " << c.text; }

// Copies the entries into strings, so the result outlives the stores. Ends and Texts are read at
// the indexes of Starts, which relies on the three having one entry per cue.
std::vector<StoredCue> Stored(const orvo::CueStores& s) {
    std::vector<StoredCue> out;
    for (std::size_t i = 0; i < s.Starts.size(); ++i)
        out.push_back({std::string(s.Starts[i]), std::string(s.Ends[i]), std::string(s.Texts[i])});
    return out;
}

// The rate matters only when the loader returns timed cues; otherwise the stores are taken as the
// first step left them. A caller that passes format gets it written in every case.
std::vector<StoredCue> Load(const std::string& bytes, orvo::UnitRate rate, SubtitleFormat* format = nullptr) {
    orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(bytes));
    if (format) *format = load.Format;
    if (load.Timed) orvo::FillTimedStores(load.Stores, *load.Timed, rate);
    return Stored(load.Stores);
}

// The same film's cues in each format: 1-4.5 s two lines, italic, with an
// ampersand; 5-8 s; 9-12 s, written before the second, which it overlaps
// from 7 s on; Cyrillic in the second.
const std::string kSubRip =
    "1\n00:00:01,000 --> 00:00:04,500\n<i>Tom & Jerry</i>\n<i>run.</i>\n\n"
    "3\n00:00:07,000 --> 00:00:12,000\n<font color=\"#ff0000\">Второй</font> <b>план</b>\n\n"
    "2\n00:00:05,000 --> 00:00:08,000\nДобрый <u>вечер</u>\n";
// Holds what SubRip has no form for: a header, a NOTE block, times without hours, a setting after
// the range, an escaped ampersand, and voice and class tags. None of it may show in the cues,
// which must equal those of the SubRip text.
const std::string kWebVtt =
    "WEBVTT - a film\n\nNOTE made by hand\n\n"
    "one\n00:01.000 --> 00:04.500 align:start\n<i>Tom &amp; Jerry</i>\n<v Joe><i>run.</i></v>\n\n"
    "00:00:07.000 --> 00:00:12.000\n<c.red>Второй</c> <b>план</b>\n\n"
    "00:00:05.000 --> 00:00:08.000\nДобрый <c>вечер</c>\n";
// Here the italic comes from the style Lean, whose Italic column is -1, and not from a tag in the
// text. The Comment line spans 0 to 20 s, so it would overlap every cue if it were taken for a
// Dialogue. In the text \N stands for a line break and \h for a space.
const std::string kAss =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, Bold, Italic\nStyle: Default,Arial,20,0,0\nStyle: Lean,Arial,20,0,-1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Comment: 0,0:00:00.00,0:00:20.00,Default,,0,0,0,,never shown\n"
    "Dialogue: 0,0:00:01.00,0:00:04.50,Lean,,0,0,0,,Tom & Jerry\\Nrun.\n"
    "Dialogue: 0,0:00:07.00,0:00:12.00,Default,,0,0,0,,{\\an8}Второй {\\b1}план{\\b0}\n"
    "Dialogue: 0,0:00:05.00,0:00:08.00,Default,,0,0,0,,Добрый\\hвечер\n";

// Expects text with bare LF; a CR already there would end up doubled. It works on bytes, so it has
// to run before any 16-bit encoding.
std::string WithCrLf(const std::string& lf) {
    std::string out;
    for (const char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Handles ASCII and two-byte sequences only, and of the latter just the Russian letters. A longer
// sequence or another two-byte letter would give wrong bytes without any error, so new sample text
// must keep to these.
std::string Utf8To1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        if (c < 0x80) { out += utf8[i++]; continue; }
        // Joins five bits of the first byte with six of the second: D0 9F gives 0x10 shifted by 6,
        // or 0x400, plus 0x1F, which is U+041F.
        const char32_t cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        // The letters from U+0410 to U+044F lie in one run in both sets, so U+041F becomes 0x41F -
        // 0x410 + 0xC0 = 0xCF. The two forms of Ё stand outside that run and are mapped by hand.
        out += static_cast<char>(cp == 0x401 ? 0xA8 : cp == 0x451 ? 0xB8 : cp - 0x410 + 0xC0);
        i += 2;
    }
    return out;
}

// Starts with the byte order mark. Each code point is written as a single 16-bit unit without
// surrogate pairs, so the text must stay at or below U+FFFF.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const int n = orvo::Utf8SequenceAt(reinterpret_cast<const unsigned char*>(utf8.data()) + i,
                                           reinterpret_cast<const unsigned char*>(utf8.data()) + utf8.size(), cp);
        // n is the number of bytes the sequence took, and the loop moves by nothing else, so the
        // input has to be valid UTF-8.
        i += n;
        const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// A plain function pointer is enough, since the lambdas in the table capture nothing. Each takes
// the UTF-8 text of a sample and returns the bytes of the file.
struct Encoding {
    const char* name;
    std::string (*encode)(const std::string&);
};
const Encoding kEncodings[] = {
    {"UTF-8", [](const std::string& s) { return s; }},
    {"UTF-8 with BOM", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
    {"Windows-1251", Utf8To1251},
    {"UTF-16LE", [](const std::string& s) { return Utf16(s, false); }},
    {"UTF-16BE", [](const std::string& s) { return Utf16(s, true); }},
};

// The expected frames are written out and not computed with UnitAtOrAfter, so a mistake in the
// rounding rule cannot cancel itself out in the comparison.
struct Rate {
    orvo::UnitRate rate;
    // 1 s, 4.5 s, 5 s, 7 s, 8 s, 12 s: the first frame at or after each.
    std::vector<std::string> frames;
};
// At 25/1 only 4.5 s falls between two frames: 4.5 x 25 = 112.5, which goes up to 113. At
// 24000/1001 none of the six times falls on a whole frame.
const Rate kRates[] = {
    {{25, 1}, {"25", "113", "125", "175", "200", "300"}},
    // 4.5 s is frame 107.89 at 24000/1001 (108), 12 s is 287.71 (288); at 23.976 1 s would fall on 23.976.
    {{24000, 1001}, {"24", "108", "120", "168", "192", "288"}},
};

TEST(SubtitleFile, EachFormatEncodingAndLineEndGivesTheSameCuesAtEachRate) {
    const struct {
        const char* name;
        const std::string* text;
        SubtitleFormat format;
    } formats[] = {{"SubRip", &kSubRip, SubtitleFormat::SubRip},
                   {"WebVTT", &kWebVtt, SubtitleFormat::WebVtt},
                   {"ASS", &kAss, SubtitleFormat::Ass}};
    for (const auto& f : formats)
        for (const Encoding& e : kEncodings)
            for (const bool crlf : {false, true})
                for (const Rate& r : kRates) {
                    SCOPED_TRACE(std::string(f.name) + ", " + e.name + (crlf ? ", CR LF, " : ", LF, ") +
                                 std::to_string(r.rate.Num) + "/" + std::to_string(r.rate.Den));
                    // Line ends are changed before the encoding. In UTF-16 a CR put in as one byte
                    // would shift every unit after it.
                    const std::string bytes = e.encode(crlf ? WithCrLf(*f.text) : *f.text);
                    SubtitleFormat found;
                    const std::vector<StoredCue> cues = Load(bytes, r.rate, &found);
                    EXPECT_EQ(found, f.format);
                    // Three cues in the file become four in the store, because the two that
                    // overlap are cut at 7 s and 8 s. At 25 fps that gives 125 to 175 for the
                    // second alone, 175 to 200 for both, and 200 to 300 for the third alone.
                    const auto& t = r.frames;
                    // Sorted; the overlap of 7-8 s shows both, the earlier start above.
                    const std::vector<StoredCue> want = {
                        {t[0], t[1], "{y:i}Tom && Jerry\n{y:i}run."},
                        {t[2], t[3], "Добрый вечер"},
                        {t[3], t[4], "Добрый вечер\nВторой план"},
                        {t[4], t[5], "Второй план"},
                    };
                    // The italic comes back as a code at the head of each line, and the ampersand
                    // is doubled whether the file had it plain or escaped. Bold, underline and
                    // colour leave no trace.
                    EXPECT_EQ(cues, want);
                }
}

TEST(SubtitleFile, FrameNumberedFilesGoThroughTodaysRule) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<StoredCue> cues;
    } cases[] = {
        {"a UTF-8 mark is dropped", "\xEF\xBB\xBF{25}{112}Hi|there\n", {{"25", "112", "Hi\nthere"}}},
        {"UTF-16LE", Utf16("{25}{112}Привет\n", false), {{"25", "112", "Привет"}}},
        {"Windows-1251 bytes stay", "{1}{2}\xCF\xF0\xE8\n", {{"1", "2", "\xCF\xF0\xE8"}}},
        {"control codes are text", "{1}{2}{y:i}{c:$0000ff}Red\n", {{"1", "2", "{y:i}{c:$0000ff}Red"}}},
        {"no known format: one cue a line", "Hello\n", {{"", "", "Hello"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleFormat format;
        // UTF-16 text is stored as UTF-8, but Windows-1251 bytes are kept unchanged. The "|" of a
        // frame-numbered line becomes a line break in the cue, and a line without frame numbers is
        // stored with empty start and end.
        EXPECT_EQ(Load(c.bytes, {25, 1}, &format), c.cues);
        EXPECT_TRUE(format == SubtitleFormat::MicroDvd || format == SubtitleFormat::Lines);
    }
}

// Damaged files of a known format keep every cue that can be read, and lose
// none after what could not.
TEST(SubtitleFile, DamagedFilesKeepEveryCueThatParses) {
    // Appended to the damaged SubRip rows, so each of them also shows that reading goes on after
    // the damage. At 25 fps its 9 to 12 s are frames 225 to 300.
    const std::string good3 = "\n\n3\n00:00:09,000 --> 00:00:12,000\nThird\n";
    const std::string mb(1 << 20, 'x');
    // A cue whose time does not parse, that has no text or that ends before it starts is dropped
    // whole. Where the blank line is missing, the "2" in front of the next range counts as that
    // block's counter and stays out of the first cue's text. Of the 1 MB line of text, 4095
    // characters are kept.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<StoredCue> cues;
    } cases[] = {
        {"times that do not parse",
         "1\n00:00:01,000 --> 00:0x:04,500\nLost\n\n2\n00:00:05,000 --> 00:00:08,000\nSecond" + good3,
         {{"125", "200", "Second"}, {"225", "300", "Third"}}},
        {"a missing blank line",
         "1\n00:00:01,000 --> 00:00:04,500\nFirst\n2\n00:00:05,000 --> 00:00:08,000\nSecond" + good3,
         {{"25", "113", "First"}, {"125", "200", "Second"}, {"225", "300", "Third"}}},
        {"a block without text", "1\n00:00:01,000 --> 00:00:04,500\n\n2\n00:00:05,000 --> 00:00:08,000\nSecond" + good3,
         {{"125", "200", "Second"}, {"225", "300", "Third"}}},
        {"an end before its start", "1\n00:00:04,500 --> 00:00:01,000\nBackwards" + good3, {{"225", "300", "Third"}}},
        {"a 1 MB line of text", "1\n00:00:01,000 --> 00:00:04,500\n" + mb + good3,
         {{"25", "113", std::string(4095, 'x')}, {"225", "300", "Third"}}},
        {"a 1 MB line of garbage", mb + good3, {{"225", "300", "Third"}}},
        {"ASS: a bad time and too few columns",
         "[Script Info]\n[Events]\nFormat: Start, End, Text\nDialogue: 0:00:0x.00,0:00:04.50,Lost\n"
         "Dialogue: 0:00:05.00\nDialogue: 0:00:09.00,0:00:12.00,Third, with a comma\n",
         {{"225", "300", "Third, with a comma"}}},
        {"WebVTT: a cue without its range", "WEBVTT\n\nText alone\n\n00:09.000 --> 00:12.000\nThird\n",
         {{"225", "300", "Third"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.bytes, {25, 1}), c.cues);
    }
}

// A block of the usual form is read at once, and its range at fixed places;
// anything else goes line by line and through the general clock rule. Each
// range below is put in layouts that take either way, and each must give
// the same cue, or none, with the raw lines as the line-list rule gives them.
TEST(SubtitleFile, EachRangeGivesTheSameCueReadAtOnceOrLineByLine) {
    // Digits after the comma are read as a decimal fraction: 04,50 and 04,5000 both mean 4.5 s and
    // give 113, where 50 taken as milliseconds would give 102. The broken rows use characters next
    // to the digits in ASCII, such as / and :, and bytes above 0x7F, which a loose digit check
    // could let through. Text may follow a range after a space or tab, but not directly.
    const struct {
        const char* range;
        std::vector<std::string> frames;  // at 25 fps; none when the range does not parse
    } ranges[] = {
        {"00:00:01,000 --> 00:00:04,500", {"25", "113"}},
        {"00:00:01.000 --> 00:00:04.500", {"25", "113"}},
        {"09:59:59,999 --> 10:00:00,000", {"900000", "900000"}},  // shorter than a frame: left out below
        {"09:19:29,939 --> 19:09:09,909", {"839249", "1723748"}},
        {"99:59:59,960 --> 99:59:59,999", {"8999999", "9000000"}},
        {"00:00:01,000 --> 00:00:04,500 X1:100 X2:200 Y1:10 Y2:20", {"25", "113"}},
        {"00:00:01,000 --> 00:00:04,500\t", {"25", "113"}},
        {"0:00:01,000 --> 0:00:04,500", {"25", "113"}},
        {"00:00:01,000-->00:00:04,500", {"25", "113"}},
        {"00:00:01,000  -->  00:00:04,500", {"25", "113"}},
        {"00:01,000 --> 00:04,500", {"25", "113"}},
        {"00:00:01,000 --> 00:00:04,5000", {"25", "113"}},
        {"00:00:01,000 --> 00:00:04,50", {"25", "113"}},
        {"000:00:01,000 --> 000:00:04,500", {"25", "113"}},
        {"00:00:0/,000 --> 00:00:04,500", {}},
        {"00:00:01,000 --> 00:00:0;,500", {}},
        {"00:00:01,000 --> 00:00:04,50?", {}},
        {"00:00:01,000 --> 00:00:04,5:0", {}},
        {"00:00:01;000 --> 00:00:04,500", {}},
        {"00:00:01,000 --> 00:00:04,500x", {}},
        {"00:0\xC0:01,000 --> 00:00:04,500", {}},
        {"00:00:01,000 --> 00:00:04,5\xFF" "0", {}},
        {"00:00:01,000 ---> 00:00:04,500", {}},
    };
    // Every layout puts the range beside exactly one sound block, First or Last. The loop below
    // picks the expected text by how the name begins ("after", "no counter"), so a renamed layout
    // changes what is expected of it.
    const struct {
        const char* name;
        std::string (*file)(const std::string& range);
    } layouts[] = {
        {"usual", [](const std::string& r) { return "1\n" + r + "\nText\n\n2\n00:01:00,000 --> 00:01:01,000\nLast\n"; }},
        {"usual, CR LF", [](const std::string& r) { return WithCrLf("1\n" + r + "\nText\n\n2\n00:01:00,000 --> 00:01:01,000\nLast\n"); }},
        {"no counter, two lines", [](const std::string& r) { return r + "\nText\nText\n\n2\n00:01:00,000 --> 00:01:01,000\nLast\n"; }},
        {"a text line with a space first",
         [](const std::string& r) { return "1\n" + r + "\n Text \n\n2\n00:01:00,000 --> 00:01:01,000\nLast\n"; }},
        {"a blank line of spaces, then a stray line",
         [](const std::string& r) { return "1\n" + r + "\nText\n \t\nStray\n\n2\n00:01:00,000 --> 00:01:01,000\nLast\n"; }},
        {"the last block, no break at the end", [](const std::string& r) { return "0\n00:00:00,000 --> 00:00:00,500\nFirst\n\n1\n" + r + "\nText"; }},
        {"after a block without its blank line",
         [](const std::string& r) { return "0\n00:00:00,000 --> 00:00:00,500\nFirst\n1\n" + r + "\nText\n\n"; }},
    };
    for (const auto& range : ranges)
        for (const auto& layout : layouts) {
            const std::string file = layout.file(range.range);
            SCOPED_TRACE(std::string(layout.name) + ": " + range.range);
            const orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(file));
            // Holds even for ranges that do not parse, because the sound neighbour still makes the
            // file a timed one. It must be an ASSERT, as Timed is dereferenced below.
            ASSERT_TRUE(load.Timed);
            EXPECT_EQ(load.Stores.Lines.ToStrings(), orvo::SplitLineList(orvo::AsUtf8(file)));
            // The load is const and filling writes to the stores, so the frames go into a copy.
            orvo::CueStores stores = load.Stores;
            orvo::FillTimedStores(stores, *load.Timed, {25, 1});
            std::vector<StoredCue> cues = Stored(stores);
            // The block before or after the range's, as the layout has it;
            // without a blank line, the counter is the text's when no range follows.
            const bool parses = !range.frames.empty();
            // First lasts 0.5 s, or 12.5 frames, hence the end of 13; Last runs from 60 to 61 s,
            // hence 1500 to 1525. A range line that fails to parse is still no text, so First
            // gains the counter at most and never that line or what follows it.
            const StoredCue before{"0", "13", parses || !std::string(layout.name).starts_with("after") ? "First" : "First\n1"},
                after{"1500", "1525", "Last"};
            // Takes the neighbour out and checks in the same step that there was exactly one. What
            // remains in cues can only come from the range under test.
            EXPECT_EQ(std::erase(cues, before) + std::erase(cues, after), 1u);
            std::vector<StoredCue> want;
            const std::string text = std::string(layout.name).starts_with("no counter") ? "Text\nText" : "Text";
            // The parses check has to come first, since frames is empty for a broken range. From
            // 09:59:59,999 to 10:00:00,000 both ends are frame 900000, so no cue is expected.
            if (parses && range.frames[0] != range.frames[1])
                want.push_back({range.frames[0], range.frames[1], text});
            EXPECT_EQ(cues, want);
        }
}

// Plain lines of every length up to past 64 bytes, one or two to a cue, are
// stored as they stand, joined by one LF, whatever the file's line ends.
TEST(SubtitleFile, PlainLinesOfEveryLengthAreStoredWhole) {
    const auto clock = [](int seconds) {
        char out[16];
        std::snprintf(out, sizeof out, "00:%02d:%02d,000", seconds / 60, seconds % 60);
        return std::string(out);
    };
    std::string file;
    std::vector<std::string> want;
    for (int cue = 0; cue < 140; ++cue) {
        // Lengths run from 1 to 70 twice: the first 70 cues have one line, the other 70 a second
        // one of n / 2 letters and a Z. The Z keeps that line from being empty when n is 1.
        const int n = cue % 70 + 1;
        std::string line;
        // The first letter depends on the length, so a line that is cut, shifted or swapped with
        // its neighbour does not compare equal.
        for (int k = 0; k < n; ++k) line += static_cast<char>('a' + (n + k) % 26);
        const std::string text = cue < 70 ? line : line + "\n" + line.substr(0, n / 2) + "Z";
        // Cue k lasts from 2k to 2k + 1 s. The free second between cues keeps them from
        // overlapping, so each one gives a single stored entry.
        file += std::to_string(cue + 1) + "\n" + clock(2 * cue) + " --> " + clock(2 * cue + 1) + "\n" + text + "\n\n";
        want.push_back(text);
    }
    for (const std::string& bytes : {file, WithCrLf(file)}) {
        std::vector<std::string> texts;
        for (const StoredCue& cue : Load(bytes, {25, 1})) texts.push_back(cue.text);
        EXPECT_EQ(texts, want);
    }
}

// Tags, an ASS block and an "&" at every place a line's bytes may fall in
// the reader's 16-byte steps come off (or double) where they stand.
TEST(SubtitleFile, TagsComeOffWhereverTheyStandInALongLine) {
    for (std::size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const std::string a(n, 'a'), b(20, 'b'), c(n, 'c'), d(17, 'd');
        // Each n moves the opening tag on by one byte. At n = 13 it fills bytes 13 to 15 of the
        // line and ends just before a multiple of 16; at n = 14 it lies across it.
        const std::string line = a + "<b>" + b + "</b>" + c + " & " + d + "{\\an8}e";
        const std::vector<StoredCue> cues = Load("1\n00:00:01,000 --> 00:00:04,500\n" + line + "\n\n", {25, 1});
        EXPECT_EQ(cues, (std::vector<StoredCue>{{"25", "113", a + b + c + " && " + d + "e"}}));
    }
}

TEST(SubtitleFile, AHundredMegabyteFileLoadsWhole) {
    std::string text;
    // One megabyte more than the loop's limit, so the block that crosses the limit still fits
    // without moving the whole text.
    text.reserve(101u << 20);
    for (int i = 0; text.size() < (100u << 20); ++i) {
        // Cue i starts at 2i seconds and lasts half a second, so none overlap. From i = 180000 on
        // the hours have three digits or more, and the loader has to take those as well.
        const int s = i * 2;
        char block[96];
        std::snprintf(block, sizeof block, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nCue %d\n\n", i + 1,
                      s / 3600, s / 60 % 60, s % 60, s / 3600, s / 60 % 60, s % 60, i);
        text += block;
    }
    const std::vector<StoredCue> cues = Load(text, {25, 1});
    // Stops the test here if cues were lost, before an entry is read by index. Numbers start at 0,
    // so the last text has to be the count less one; cue 1 runs from 2 to 2.5 s, or 50 to 62.5,
    // stored as 63.
    ASSERT_GT(cues.size(), 2'000'000u);
    EXPECT_EQ(cues[1], (StoredCue{"50", "63", "Cue 1"}));
    EXPECT_EQ(cues.back().text, "Cue " + std::to_string(cues.size() - 1));
}

TEST(SubtitleFile, RatesAreExactFractions) {
    EXPECT_EQ(orvo::RateOfUnits(24000.0 / 1001).Den, 1001);
    EXPECT_EQ(orvo::RateOfUnits(25.0).Num, 25);
    EXPECT_EQ(orvo::RateOfUnits(1000.0).Num, 1000);
    // 1001 ms is exactly frame 24 at 24000/1001; floating point would give 24.000000001.
    EXPECT_EQ(orvo::UnitAtOrAfter(1001, orvo::RateOfUnits(24000.0 / 1001)), 24);
    // One millisecond past the exact frame is 24.024 frames, and any remainder goes up to the next
    // whole one.
    EXPECT_EQ(orvo::UnitAtOrAfter(1002, orvo::RateOfUnits(24000.0 / 1001)), 25);
}

// The store's frames by the same rule as UnitAtOrAfter, for times either
// side of where the products stop fitting in 32 bits, and numbers of every
// length (8 digits and 9 are written apart).
TEST(SubtitleFile, StoredFramesFollowTheRule) {
    const orvo::UnitRate rates[] = {{25, 1}, {1000, 1}, {24000, 1001}, {30000, 1001}, {23976000, 1000000}, {1, 1}};
    // At 25/1 the times 39, 40 and 41 give frames 1, 1 and 2. At 1000/1 the frame equals the time,
    // so 99999999 and 100000000 are the step from eight digits to nine. 4294967296 is 2 to the
    // power 32.
    const std::int64_t times[] = {0,          1,          39,         40,         41,         1001,       1002,
                                  99999999,   100000000,
                                  178956928,  178956929,  178957000,  4294966000, 4294967255, 4294967296,
                                  9999999999};
    for (const orvo::UnitRate rate : rates)
        for (const std::int64_t ms : times) {
            // Hours are neither padded nor limited, so the largest time is written as
            // 2777:46:39,999 and no millisecond is lost on the way into the file.
            const auto clock = [](std::int64_t t) {
                char out[32];
                std::snprintf(out, sizeof out, "%lld:%02lld:%02lld,%03lld", static_cast<long long>(t / 3600000),
                              static_cast<long long>(t / 60000 % 60), static_cast<long long>(t / 1000 % 60),
                              static_cast<long long>(t % 1000));
                return std::string(out);
            };
            // The end lies 3000 s later, which is 3000 units even at 1/1. Equal ends can therefore
            // come only from the limit on frame numbers, never from rounding.
            const std::int64_t end = ms + 3000000;
            const std::vector<StoredCue> cues = Load("1\n" + clock(ms) + " --> " + clock(end) + "\nText\n", rate);
            const std::int64_t first = orvo::UnitAtOrAfter(ms, rate), last = orvo::UnitAtOrAfter(end, rate);
            // Past the largest frame number both ends are that number, and the cue is left out.
            ASSERT_EQ(cues.size(), last > first ? 1u : 0u) << ms << " at " << rate.Num;
            if (cues.empty()) continue;
            EXPECT_EQ(cues[0].start, std::to_string(first)) << ms << " at " << rate.Num;
            EXPECT_EQ(cues[0].end, std::to_string(last)) << end << " at " << rate.Num;
        }
}

TEST(CueLook, CodesComeOffAndGiveTheLook) {
    // A lower-case y covers its own line, so the cue counts as italic only when each line has the
    // code; an upper-case Y covers the whole cue. A leading slash also means italic. Codes for
    // colour, font and size are removed without a trace in the look, an unknown code stays as
    // text, and a cue with no text left is not italic.
    const struct {
        const char* text;
        orvo::CueLook look;
    } cases[] = {
        {"Plain\ntext", {"Plain\ntext", false, false}},
        {"{y:i}One\n{y:i}Two", {"One\nTwo", true, false}},
        {"{y:i}One\nTwo", {"One\nTwo", false, false}},
        {"{Y:i}One\nTwo", {"One\nTwo", true, false}},
        {"{c:$0000ff}{y:b,u}{f:DeJaVuSans}{s:12}Very good", {"Very good", false, true}},
        {"{y:b,i}Both", {"Both", true, true}},
        {"/Leaning", {"Leaning", true, false}},
        {"{x:i}Not a code", {"{x:i}Not a code", false, false}},
        {"{y:i}", {"", false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const orvo::CueLook got = orvo::ReadCueLook(c.text);
        EXPECT_EQ(got.Text, c.look.Text);
        EXPECT_EQ(got.Italic, c.look.Italic);
        EXPECT_EQ(got.Bold, c.look.Bold);
    }
}

// The four stores today's parser gave for each .sub fixture, kept in
// today-stores/ as "<count>" and then "<size> <bytes>" an entry. Lines with
// a control code right after the end number differ by that mend alone.
std::vector<std::vector<std::string>> ReadStores(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Always returns four stores. If the file cannot be opened the counts stay 0 and all four are
    // empty, which the size check in the test then reports.
    std::vector<std::vector<std::string>> stores(4);
    for (auto& store : stores) {
        std::size_t count = 0;
        in >> count;
        // Drops exactly one byte after the number. Skipping all white space would eat into an
        // entry that begins with a space or a line break.
        in.get();
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t size = 0;
            in >> size;
            in.get();
            std::string entry(size, '\0');
            // Read by size and not by line, since the text of a cue may contain line breaks
            // itself.
            in.read(entry.data(), static_cast<std::streamsize>(size));
            in.get();
            store.push_back(entry);
        }
    }
    return stores;
}

bool HasMendedCode(std::string_view line) {
    // In {1}{2}{y:i}x the second brace closes at index 5 and the code is looked for at 6. Without
    // any brace the first search gives npos, adding 1 wraps to 0, and the second search finds
    // nothing either.
    const std::size_t second = line.find('}', line.find('}') + 1);
    return second != std::string_view::npos && second + 1 < line.size() &&
           orvo::ControlCodeAt(line.data() + second + 1, line.data() + line.size());
}

TEST(SubtitleFile, TodaysFramedFilesGiveTodaysStores) {
    const struct {
        const char* prefix;
        std::string folder;
    } folders[] = {{"fixtures-", ORVO_SOURCE_DIR "/tests/Subtitr/fixtures"}, {"seeds-", ORVO_SOURCE_DIR "/fuzz/seeds/text"}};
    int files = 0, mended = 0;
    for (const auto& [prefix, folder] : folders)
        for (const char* name : {"negative-and-styles.sub", "large-frames-no-final-break.sub", "accented-utf8.sub",
                                 "big-and-negative-frames.sub", "cp1251.sub", "cues-crlf.sub", "documented-cases.sub",
                                 "lf-cr.sub", "long-line.sub", "odd-braces.sub", "styles-no-final-newline.sub"}) {
            const std::string path = folder + "/" + name;
            // A name need not exist in both folders. The prefix keeps the expected stores apart
            // when it does.
            if (!std::ifstream(path)) continue;
            SCOPED_TRACE(path);
            ++files;
            const auto want = ReadStores(std::string(ORVO_SOURCE_DIR "/tests/Subtitr/today-stores/") + prefix + name + ".stores");
            const orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(orvo::ReadWholeFile(path)));
            // Frame-numbered files have no timed cues, so the stores are compared as the loader
            // returns them, without a rate.
            ASSERT_FALSE(load.Timed);
            // The order has to match that of the four stores in the file, because both sides are
            // indexed by s.
            const orvo::LineStore* got[] = {&load.Stores.Lines, &load.Stores.Starts, &load.Stores.Ends, &load.Stores.Texts};
            for (int s = 0; s < 4; ++s) ASSERT_EQ(got[s]->size(), want[0].size()) << "store " << s;
            for (std::size_t i = 0; i < want[0].size(); ++i) {
                // Leaves out all four entries of such a line, as its stored values are known to
                // differ.
                if (HasMendedCode(want[0][i])) {
                    ++mended;
                    continue;
                }
                for (int s = 0; s < 4; ++s) EXPECT_EQ((*got[s])[i], want[s][i]) << "store " << s << ", line " << i;
            }
        }
    // Absent files are skipped silently above, so this count is what notices a fixture that has
    // gone. The next check makes sure that the exception for mended lines is still in use.
    EXPECT_EQ(files, 12);
    EXPECT_GT(mended, 0);
}

}  // namespace
