/*
 * Pins down how text is split into lines and joined again. A table of small texts fixes the
 * breaks, the end at NUL and the limit of 4095 bytes a line, and separate tests cover the cut
 * inside a UTF-8 letter and the round trip.
 */
#include "common/LineList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using orvo::JoinLineList;
using orvo::SplitLineList;
using Lines = std::vector<std::string>;

namespace {

struct SplitCase {
    const char* name;
    // A std::string and not a char pointer, so that the cases with an embedded NUL keep the bytes
    // after it.
    std::string text;
    Lines lines;
};

std::string Long(std::size_t n, char c = 'a') { return std::string(n, c); }

}  // namespace

TEST(LineList, SplitsByTheReadingRule) {
    using namespace std::string_literals;
    const SplitCase cases[] = {
        {"empty text", "", {}},
        {"one line without break", "abc", {"abc"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF CR is two breaks", "x\n\ry", {"x", "", "y"}},
        {"final break adds nothing", "a\r\n", {"a"}},
        {"two final breaks give one empty line", "a\r\n\r\n", {"a", ""}},
        {"lone break is one empty line", "\n", {""}},
        {"empty line between", "a\n\nb", {"a", "", "b"}},
        {"mixed breaks", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"NUL ends the text", "ab\0cd\nef"s, {"ab"}},
        {"NUL at start", "\0abc"s, {}},
        {"NUL after a break", "a\n\0b"s, {"a"}},
        {"spaces kept", " a \n\t", {" a ", "\t"}},
        {"4095 kept whole", Long(4095) + "\nx", {Long(4095), "x"}},
        {"4096 keeps 4095", Long(4096) + "\nx", {Long(4095), "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLineList(c.text), c.lines) << c.name;
}

TEST(LineList, LongUtf8LineIsNotCutInsideACharacter) {
    // 4094 ASCII bytes then a two-byte letter: the cut would split it.
    const std::string line = Long(4094) + "\xD0\x96" + "tail";
    const Lines lines = SplitLineList(line);
    ASSERT_EQ(lines.size(), 1u);
    // The text is 4100 bytes. A cut at 4095 would keep the first byte of the letter alone, so the
    // line ends one byte earlier, at 4094.
    EXPECT_EQ(lines[0], Long(4094));
    // Bytes that are not UTF-8 are cut at 4095 exactly.
    const std::string cp1251 = Long(4094) + "\xC6\xC6" + "tail";
    EXPECT_EQ(SplitLineList(cp1251)[0], Long(4094) + "\xC6");
}

TEST(LineList, JoinEndsEveryLineWithCrLfAndRoundTrips) {
    EXPECT_EQ(JoinLineList({}), "");
    EXPECT_EQ(JoinLineList({"C:\\a.avi", "D:\\b.mpg"}), "C:\\a.avi\r\nD:\\b.mpg\r\n");
    // Two entries of 8 bytes, each with a 2-byte break, make 20.
    EXPECT_EQ(JoinLineList({"C:\\a.avi", "D:\\b.mpg"}).size(), 20u);
    // The last empty line survives because it has a break of its own: the text ends in two CR LF
    // pairs, and only the final one adds nothing.
    const Lines lines = {"x", "", " y ", ""};
    EXPECT_EQ(SplitLineList(JoinLineList(lines)), lines);
}
