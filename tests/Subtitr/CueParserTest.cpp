#include "Subtitr/CueParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "common/LineList.h"
#include "common/TextFile.h"

namespace orvo {

bool operator==(const Cue& a, const Cue& b) {
    return a.Start == b.Start && a.End == b.End && a.Text == b.Text;
}

// Control bytes and bytes above 127 shown as escapes, so a failure tells LF
// from "|" and a cut character from a whole one.
static std::string Shown(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

void PrintTo(const Cue& cue, std::ostream* os) {
    *os << "{" << Shown(cue.Start) << " / " << Shown(cue.End) << " / " << Shown(cue.Text) << "}";
}

}  // namespace orvo

using orvo::Cue;
using orvo::ParseCueLine;
using orvo::ParseCueText;
using namespace std::string_literals;

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    const auto p = reinterpret_cast<std::uintptr_t>(part.data()), w = reinterpret_cast<std::uintptr_t>(whole.data());
    return p >= w && p + part.size() <= w + whole.size();
}

// The load the program does, read back as cues; it also checks what holds
// for every load: four lists of one length, the raw lines those of the line
// list, and every entry but a changed text a view into the file's bytes,
// which the load leaves as they were.
std::vector<Cue> StoreCues(const std::string& text) {
    const orvo::SharedBytes bytes = orvo::SharedBytes::Adopt(text);
    const orvo::CueStores stores = orvo::LoadCueStores(bytes);
    EXPECT_EQ(stores.Lines.ToStrings(), orvo::SplitLineList(text));
    EXPECT_EQ(bytes.bytes, text);
    std::vector<Cue> cues;
    const std::size_t n = stores.Lines.size();
    if (stores.Starts.size() != n || stores.Ends.size() != n || stores.Texts.size() != n) {
        ADD_FAILURE() << "lists of different lengths";
        return cues;
    }
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(Inside(stores.Lines[i], bytes.bytes) && Inside(stores.Starts[i], bytes.bytes) &&
                    Inside(stores.Ends[i], bytes.bytes));
        const std::string_view cueText = stores.Texts[i];
        EXPECT_EQ(Inside(cueText, bytes.bytes), cueText.find('\n') == std::string_view::npos);
        cues.push_back(Cue{std::string(stores.Starts[i]), std::string(stores.Ends[i]), std::string(cueText)});
    }
    return cues;
}

struct LineCase {
    std::string line;
    Cue cue;
};

TEST(CueParser, EachLineGivesStartEndAndText) {
    const LineCase cases[] = {
        {"{100}{250}Hello|world", {"100", "250", "Hello\nworld"}},
        {"{100}{250}", {"100", "250", ""}},
        {"Hello", {"", "", "Hello"}},
        {"", {"", "", ""}},
        // An empty first field leaves the start empty for the next one.
        {"{}{250}Hi", {"250", "", "Hi"}},
        {"}{250}Hi", {"250", "", "Hi"}},
        {"{}{}{5}x", {"5", "", "x"}},
        // Only one character in front of a number is dropped, whatever it is.
        {"100}{250}Hi", {"00", "250", "Hi"}},
        {"x{100}{250}Hi", {"{100", "250", "Hi"}},
        // The first character after a "}" is never examined.
        {"{100}}{250}Hi", {"100", "{250", "Hi"}},
        {"{100}{250}}Hi", {"100", "250", "}Hi"}},
        {"}}", {"", "", "}"}},
        {"}", {"", "", ""}},
        // Every further "}" replaces the end, an empty stretch included.
        {"{100}{250}x}y", {"100", "", "y"}},
        {"{100}{250}ab}c", {"100", "b", "c"}},
        {"{100}{}x", {"100", "", "x"}},
        // A control code right after the end belongs to the text, whatever follows it.
        {"{1}{2}{y:i}Hello", {"1", "2", "{y:i}Hello"}},
        {"{1}{2}{y:i}", {"1", "2", "{y:i}"}},
        {"{1}{2}{Y:b}{c:$0000ff}Hi}x", {"1", "2", "{Y:b}{c:$0000ff}Hi}x"}},
        {"{1}{2}{f:Arial}{s:12}{P:1}Hi", {"1", "2", "{f:Arial}{s:12}{P:1}Hi"}},
        // Not a code: braces that are no control code still close fields.
        {"{1}{2}{x:i}Hello", {"1", "x:i", "Hello"}},
        {"{1}{2}{yi}Hello", {"1", "yi", "Hello"}},
        {"Hello}", {"ello", "", ""}},
        // "|" becomes LF in the text only.
        {"{1|2}{3}x", {"1|2", "3", "x"}},
        {"{1}{2}a|b}c|d", {"1", "|b", "c\nd"}},
        {"{100}{250}a||b", {"100", "250", "a\n\nb"}},
        {"{1}{2}|", {"1", "2", "\n"}},
        // Bytes stay as they are: no trimming, no decoding, no checking.
        {"{ 1 }{2 } x ", {" 1 ", "2 ", " x "}},
        {"{-5}{abc}\t", {"-5", "abc", "\t"}},
        {"{1}{2}\xCF\xF0\xE8\xE2\xE5\xF2|\xEC\xE8\xF0", {"1", "2", "\xCF\xF0\xE8\xE2\xE5\xF2\n\xEC\xE8\xF0"}},
        {"{1}{2}Привет|мир", {"1", "2", "Привет\nмир"}},
        {"\xEF\xBB\xBF{1}{2}x", {"\xBB\xBF{1", "2", "x"}},
        {"{1}{2}a\0b|c"s, {"1", "2", "a\0b\nc"s}},
        // Long texts, "|" at the edges of the 16-byte steps the text is worked in.
        {"{1}{2}" + std::string(300, 'w') + "|" + std::string(20, 'v'),
         {"1", "2", std::string(300, 'w') + "\n" + std::string(20, 'v')}},
        {"{1}{2}|abcdefghijklmn|", {"1", "2", "\nabcdefghijklmn\n"}},
        {"{1}{2}|abcdefghijklmno|", {"1", "2", "\nabcdefghijklmno\n"}},
        {"{1}{2}abcdefghijklmnopqrstuvwxyz01234|", {"1", "2", "abcdefghijklmnopqrstuvwxyz01234\n"}},
    };
    for (const LineCase& c : cases) EXPECT_EQ(ParseCueLine(c.line), c.cue) << orvo::Shown(c.line);
}

struct SampleLine {
    std::size_t index;
    Cue cue;
};

struct SampleFile {
    const char* name;
    std::size_t cues;
    std::vector<SampleLine> lines;
};

static void ExpectCues(const std::string& folder, const SampleFile& file) {
    SCOPED_TRACE(file.name);
    const std::vector<Cue> cues = ParseCueText(orvo::ReadWholeFile(folder + "/" + file.name));
    ASSERT_EQ(cues.size(), file.cues);
    for (const SampleLine& line : file.lines) EXPECT_EQ(cues[line.index], line.cue) << "cue " << line.index;
}

// Files as they come from the wild: negative frame numbers, style codes in
// braces after the two numbers, accented UTF-8, numbers past 500000 and a
// last line without its break.
TEST(CueParser, FilesAsFoundGiveOneCuePerLine) {
    const SampleFile files[] = {
        {"negative-and-styles.sub", 5, {
            {0, {"-250", "-120", "Before the titles\nthe harbour was quiet."}},
            {1, {"-40", "30", "Nobody came down the hill."}},
            {2, {"30", "95", "{Y:i}The bell rang twice."}},
            {3, {"100", "180", "{y:i}Then the boats\n{y:i}came back at once."}},
            {4, {"190", "260", "{c:$00ff00}{y:b}Hold the rope!"}},
        }},
        {"accented-utf8.sub", 3, {
            {0, {"12", "80", "O\xC3\xB9 est la gare, s'il vous pla\xC3\xAEt ?"}},
            {1, {"81", "150", "\xC3\x87" "a fait d\xC3\xA9j\xC3\xA0\ntrois jours."}},
            {2, {"151", "210", "Ni\xC3\xB1o, se\xC3\xB1or, \xC3\xBC" "ber, \xC3\x86\xC3\x98\xC3\x85."}},
        }},
        {"large-frames-no-final-break.sub", 2, {
            {0, {"480000", "512345", "The long night shift begins."}},
            {1, {"600100", "2147483647", "{s:14}{f:DejaVuSans}Last cue, no break after it."}},
        }},
    };
    for (const SampleFile& file : files) ExpectCues(ORVO_SOURCE_DIR "/tests/Subtitr/fixtures", file);
}

// A folder of other people's files, read only when ORVO_SUBTITLE_SAMPLES
// names it; without it there is nothing to check.
TEST(CueParser, OutsideSamplesGiveOneCuePerLine) {
    const char* folder = std::getenv("ORVO_SUBTITLE_SAMPLES");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVO_SUBTITLE_SAMPLES not set";
    const SampleFile files[] = {
        {"gaupol-microdvd.sub", 10, {
            {0, {"-164", "-68", "I always wanted to leave my country\nand go somewhere else."}},
            {1, {"-35", "23", "I always wanted to come to France."}},
            {6, {"455", "556", "{Y:i}I couldn't tell cruelty from kindness."}},
            {7, {"561", "663", "{y:i}For me, people were\n{y:i}the way they were."}},
            {9, {"781", "861", "Obviously, it was a big shock."}},
        }},
        {"italian-utf8.sub", 28, {
            {0, {"40", "160", "Downloaded From www.AllSubs.org"}},
            {4, {"5012", "5107", "A quali viziose profondit\xC3\xA0\nnon arriver\xC3\xA0?"}},
            {14, {"6906", "6953", "La vera luce \xC3\xA8 invisibile."}},
            {27, {"7841", "7912", "Devo chiedervi,\nper la vostra sicurezza..."}},
        }},
        {"large-frames.sub", 5, {
            {0, {"14975", "104000", "Hi, my name is Alice Miller and this is John Brown"}},
            {3, {"272000", "417500", "[intro music]"}},
            {4, {"417500", "537000", "Okay, so we have all the ingredients laid out here"}},
        }},
        {"styles-no-final-newline.sub", 2, {
            {0, {"3294", "3366", "Senator, we're making\n{y:i}our final approach into Coruscant."}},
            {1, {"89682", "89730", "{c:$0000ff}{y:b,u}{f:DeJaVuSans}{s:12}Very good, Lieutenant."}},
        }},
    };
    for (const SampleFile& file : files) ExpectCues(folder, file);
}

struct TextCase {
    const char* name;
    std::string text;
    std::vector<Cue> cues;
};

TEST(CueParser, LineBreaksOfTheFileMakeTheCues) {
    const std::vector<Cue> two = {{"1", "2", "a\nb"}, {"3", "4", "c"}};
    const TextCase cases[] = {
        {"LF", "{1}{2}a|b\n{3}{4}c\n", two},
        {"CR LF", "{1}{2}a|b\r\n{3}{4}c\r\n", two},
        {"CR", "{1}{2}a|b\r{3}{4}c\r", two},
        {"no final break", "{1}{2}a|b\r\n{3}{4}c", two},
        {"LF CR puts an empty cue after every line", "{1}{2}a|b\n\r{3}{4}c\n\r",
         {{"1", "2", "a\nb"}, {"", "", ""}, {"3", "4", "c"}, {"", "", ""}}},
        {"two final breaks give one empty cue", "{1}{2}a|b\r\n{3}{4}c\r\n\r\n",
         {{"1", "2", "a\nb"}, {"3", "4", "c"}, {"", "", ""}}},
        {"two final LF give one empty cue", "{1}{2}a|b\n{3}{4}c\n\n",
         {{"1", "2", "a\nb"}, {"3", "4", "c"}, {"", "", ""}}},
        {"empty lines inside are cues", "\n{1}{2}a|b\n\n{3}{4}c",
         {{"", "", ""}, {"1", "2", "a\nb"}, {"", "", ""}, {"3", "4", "c"}}},
        {"NUL ends the text inside a line", "{1}{2}a|b\n{3}{4}c\0d|e\n{5}{6}f\n"s, two},
        {"NUL right after a break", "{1}{2}a|b\n{3}{4}c\n\0{5}{6}f\n"s, two},
        {"srt lines are text only", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n\r\n",
         {{"", "", "1"}, {"", "", "00:00:01,000 --> 00:00:02,000"}, {"", "", "Hi"}, {"", "", ""}}},
        {"empty text", "", {}},
        {"a lone break", "\r\n", {{"", "", ""}}},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(ParseCueText(c.text), c.cues) << c.name;
        EXPECT_EQ(StoreCues(c.text), c.cues) << c.name;
    }
}

TEST(CueParser, LongLinesKeepTheirFirst4095Bytes) {
    static_assert(orvo::kMaxLineListEntry == 4095);
    const std::string x(5000, 'x');
    const TextCase cases[] = {
        {"text cut, next line whole", "{1}{2}" + x + "\r\n{3}{4}z",
         {{"1", "2", std::string(4089, 'x')}, {"3", "4", "z"}}},
        {"a brace past the cut is not seen", x + "}{5}y\n",
         {{"", "", std::string(4095, 'x')}}},
        {"an empty field in a cut line", "{}{5}" + x, {{"5", "", std::string(4090, 'x')}}},
        {"a changed text of a cut line with a brace past the cut",
         "{1}{2}" + std::string(4000, 'a') + "|" + std::string(200, 'b') + "}c\n",
         {{"1", "2", std::string(4000, 'a') + "\n" + std::string(88, 'b')}}},
        {"exactly 4095 bytes stay whole", "{1}{2}" + std::string(4088, 'x') + "|\n",
         {{"1", "2", std::string(4088, 'x') + "\n"}}},
        {"cp1251 bytes cut at the limit", "{1}{2}" + std::string(5000, '\xE0'),
         {{"1", "2", std::string(4089, '\xE0')}}},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(ParseCueText(c.text), c.cues) << c.name;
        EXPECT_EQ(StoreCues(c.text), c.cues) << c.name;
    }

    // A UTF-8 line loses the character that the cut would split.
    std::string cyrillic = "{1}{2}";
    for (int i = 0; i < 2500; ++i) cyrillic += "я";
    const std::vector<Cue> cues = ParseCueText(cyrillic);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].Text.size(), 4088u);
    EXPECT_EQ(cues[0].Text.substr(4086), "я");
    EXPECT_EQ(StoreCues(cyrillic), cues);
}

// The whole load reads the lines off its own scan of the text; it must give
// what the line list and the line parser give line by line. Texts made of the
// bytes that matter, at every length around the 16-byte blocks the scan reads.
TEST(CueParser, WholeTextGivesTheCuesOfItsLineList) {
    const char alphabet[] = {'{', '}', '}', '|', '\r', '\n', '\0', 'a', '1', '\xE0'};
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 20000; ++round) {
        std::string text(next() % 80, ' ');
        for (char& c : text) c = alphabet[next() % sizeof alphabet];
        if (round % 7 == 0)  // most real lines have no breaks for a while
            text.insert(next() % (text.size() + 1), std::string(next() % 40, 'z'));
        std::vector<Cue> expected;
        for (const std::string& line : orvo::SplitLineList(text)) expected.push_back(ParseCueLine(line));
        const std::vector<Cue> cues = ParseCueText(text);
        ASSERT_EQ(cues, expected) << orvo::Shown(text);
        ASSERT_EQ(cues.capacity(), cues.size()) << "lines counted wrong in " << orvo::Shown(text);
        ASSERT_EQ(StoreCues(text), expected) << orvo::Shown(text);
    }
}

// Texts with a "|" are copied into pieces of the texts' own, which must hold
// lines of every length across the pieces' ends.
TEST(CueParser, ManyChangedTextsKeepTheirBytes) {
    std::string text;
    std::vector<Cue> expected;
    std::uint32_t seed = 99;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; text.size() < (9u << 20); ++i) {
        std::string body(next() % 4200, 'a' + i % 26);
        if (!body.empty() && next() % 3) body[next() % body.size()] = '|';
        text += "{" + std::to_string(i) + "}{" + std::to_string(i + 1) + "}" + body + "\r\n";
        expected.push_back(ParseCueLine(orvo::ClipLineListEntry(
            "{" + std::to_string(i) + "}{" + std::to_string(i + 1) + "}" + body)));
    }
    EXPECT_EQ(StoreCues(text), expected);
}

}  // namespace
