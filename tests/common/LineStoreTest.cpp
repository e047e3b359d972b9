/*
 * Checks a list of lines whose entries are views into shared bytes, or into chunks of its own for
 * lines added as text. Splitting is held against the plain vector split, which serves as the
 * reference. The other tests cover what sharing puts at risk: views that must stay put while the
 * store grows, copies that must part without disturbing each other, stores that fill one common
 * block of spans, and memory that must not grow with each store pointing into a file.
 */
#include "common/LineStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/LineList.h"
#include "common/TextFile.h"

using orvo::LineStore;
using orvo::SharedBytes;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

namespace {

// The addresses are compared as integers because the order of pointers into different buffers is
// unspecified. An empty part at the very end of the whole counts as inside.
bool Inside(std::string_view part, std::string_view whole) {
    const auto p = reinterpret_cast<std::uintptr_t>(part.data()), w = reinterpret_cast<std::uintptr_t>(whole.data());
    return p >= w && p + part.size() <= w + whole.size();
}

// The split must give the vector split's lines for texts made of the bytes
// that matter, at every length around the 64-byte blocks it reads.
TEST(LineStore, SplitGivesTheLinesOfTheLineList) {
    // The s suffix keeps the bytes after a NUL, which a plain literal would lose. Runs of 63, 64
    // and 128 letters put a line end, or the end of the text, at a block's edge, and 4096 goes
    // past the longest entry.
    const std::string cases[] = {
        "", "abc", "a\nb\n", "a\rb\r", "a\r\nb\r\n", "x\n\ry", "a\r\n\r\n", "\n", "\r", "a\n\nb",
        "ab\0cd\nef"s, "\0abc"s, "a\n\0b"s, std::string(4096, 'a') + "\nx", std::string(63, 'a') + "\r\nb",
        std::string(64, 'a') + "\r", std::string(63, 'a') + "\r", std::string(64, 'a'), std::string(128, 'b'),
    };
    for (const std::string& text : cases) {
        const SharedBytes bytes = SharedBytes::Adopt(text);
        const LineStore lines = orvo::SplitLineStore(bytes);
        EXPECT_EQ(lines.ToStrings(), orvo::SplitLineList(text)) << text;
        for (const std::string_view line : lines) EXPECT_TRUE(Inside(line, bytes.bytes));
    }
    const char alphabet[] = {'\r', '\n', '\0', 'a', '\xD0', '\x96'};
    std::uint32_t seed = 7;
    // The fixed seed gives the same texts on every run, so a failure can be repeated. The shift
    // drops the low bits, which repeat after short cycles in such a generator.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 5000; ++round) {
        std::string text(next() % 200, ' ');
        for (char& c : text) c = next() % 4 ? 'z' : alphabet[next() % sizeof alphabet];
        ASSERT_EQ(orvo::SplitLineStore(SharedBytes::Adopt(text)).ToStrings(), orvo::SplitLineList(text)) << text;
    }
}

// An entry holds at most 4095 bytes. In the last one 4094 letters leave room for one byte, but the
// next letter needs two, so the entry ends at 4094.
TEST(LineStore, AddedEntriesAreCopiedAndClipped) {
    LineStore store;
    std::string source = "first";
    store.Add(source);
    source = "changed";
    store.Add("");
    store.Add(std::string(5000, 'x'));
    store.Add(std::string(4094, 'a') + "\xD0\x96");  // a UTF-8 letter across the cut is left out
    EXPECT_EQ(store.ToStrings(), (Lines{"first", "", std::string(4095, 'x'), std::string(4094, 'a')}));
    EXPECT_THROW(store.At(4), std::out_of_range);

    // Entries stay where they are while many more are added.
    const std::string_view first = store[0];
    // The view was taken before this growth and would dangle if the entries' bytes were moved.
    for (int i = 0; i < 100000; ++i) store.Add("entry " + std::to_string(i));
    EXPECT_EQ(first, "first");
    EXPECT_EQ(store.size(), 100004u);
    EXPECT_EQ(store[100003], "entry 99999");

    store.Clear();
    EXPECT_TRUE(store.empty());
    store.Add("again");
    EXPECT_EQ(store.ToStrings(), Lines{"again"});
}

TEST(LineStore, CopiesShareTheBytesAndGrowApart) {
    const SharedBytes bytes = SharedBytes::Adopt("one\ntwo\n");
    LineStore a = orvo::SplitLineStore(bytes);
    a.Add("three");
    LineStore b = a;
    EXPECT_EQ(b[0].data(), a[0].data());  // the file's bytes are not copied
    // Both stores add after the copy, so a write into a place they still shared would show up in
    // the other's list.
    a.Add("a-only");
    b.Add("b-only");
    EXPECT_EQ(a.ToStrings(), (Lines{"one", "two", "three", "a-only"}));
    EXPECT_EQ(b.ToStrings(), (Lines{"one", "two", "three", "b-only"}));

    // The source must be left empty, not merely valid, and ready to be assigned to again.
    LineStore moved = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(moved.size(), 4u);
    a = moved;
    moved.Clear();
    EXPECT_EQ(a[3], "a-only");  // the own chunk lives on with the copy
}

// A view must lie in the very buffer its source names, since equal text elsewhere is refused.
// Offset 6 with length 0 just fits the six bytes, while offset 4 with length 3 would end at 7. A
// refused view adds no entry.
TEST(LineStore, ViewsMustLieInsideTheirSource) {
    const std::string text = "abcdef";
    const SharedBytes bytes = SharedBytes::Adopt(text);
    LineStore store;
    const LineStore::Source from = store.AdoptChunk(bytes);
    store.AddView(from, bytes.bytes.substr(1, 3));
    store.AddView(from, bytes.bytes.substr(6, 0));
    EXPECT_THROW(store.AddView(from, text), std::invalid_argument);  // another buffer
    EXPECT_THROW(store.AddView(from, std::string_view(bytes.bytes.data() + 4, 3)), std::invalid_argument);
    const std::string big(5000, 'x');
    const SharedBytes bigBytes = SharedBytes::Adopt(big);
    const LineStore::Source bigFrom = store.AdoptChunk(bigBytes);
    EXPECT_THROW(store.AddView(bigFrom, bigBytes.bytes), std::invalid_argument);  // longer than an entry
    EXPECT_EQ(store.ToStrings(), (Lines{"bcd", ""}));
}

// One small span an entry, and the file held once however many stores point into it.
TEST(LineStore, MemoryIsTheFileOnceAndEightBytesAnEntry) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "/home/user/Videos/film " + std::to_string(i) + ".avi\r\n";
    const SharedBytes bytes = SharedBytes::Adopt(text);
    const LineStore a = orvo::SplitLineStore(bytes);
    const LineStore b = orvo::SplitLineStore(bytes);
    ASSERT_EQ(a.size(), 100000u);
    EXPECT_EQ(a[0].data(), b[0].data());
    EXPECT_EQ(a.ChunkBytes(), text.size());
    EXPECT_LE(a.SpanBytes(), 2 * 8 * a.size());  // doubling growth leaves at most half unused
    // The three owners are the local variable and the two stores.
    EXPECT_EQ(bytes.owner.use_count(), 3);
}

// Stores reserved together share one block of spans: each keeps its own
// entries while the others fill, grow past their part, are copied, moved or
// cleared.
TEST(LineStore, StoresReservedTogetherKeepTheirEntriesApart) {
    constexpr std::size_t kEntries = 100000;  // 800 KB of spans each: a huge page only together
    std::string text;
    for (std::size_t i = 0; i < kEntries + 10; ++i) text += std::to_string(i) + "\n";
    const SharedBytes bytes = SharedBytes::Adopt(text);
    const Lines words = orvo::SplitLineList(text);
    LineStore a, b, c;
    LineStore::ReserveTogether({&a, &b, &c}, kEntries);
    const LineStore::Source fromA = a.AdoptChunk(bytes), fromB = b.AdoptChunk(bytes), fromC = c.AdoptChunk(bytes);
    const LineStore lines = orvo::SplitLineStore(bytes);
    {
        // The appenders' scope ends before the stores are read. The adds take turns, and the
        // stores get different orders of lines, so a span written into a neighbour's part would
        // show as a wrong entry.
        LineStore::Appender addA(a), addB(b), addC(c);
        for (std::size_t i = 0; i < kEntries; ++i) {
            addA.Add(fromA, lines[i]);
            addB.Add(fromB, lines[kEntries - 1 - i]);
            addC.Add(fromC, lines[i % 7]);
        }
        for (std::size_t i = kEntries; i < kEntries + 10; ++i) addB.Add(fromB, lines[i]);  // past its part
    }
    ASSERT_EQ(a.size(), kEntries);
    ASSERT_EQ(b.size(), kEntries + 10);
    for (std::size_t i = 0; i < kEntries; ++i) {
        ASSERT_EQ(a[i], words[i]) << i;
        ASSERT_EQ(b[i], words[kEntries - 1 - i]) << i;
        ASSERT_EQ(c[i], words[i % 7]) << i;
    }
    EXPECT_EQ(b[kEntries + 9], words[kEntries + 9]);
    // The copy and the move come before the clear, so they show that emptying and refilling one
    // store leaves the others' spans alone.
    const LineStore copy = a;
    LineStore moved = std::move(c);
    a.Clear();
    a.Add("again");
    EXPECT_EQ(a.ToStrings(), Lines{"again"});
    EXPECT_EQ(copy[kEntries - 1], words[kEntries - 1]);
    EXPECT_EQ(moved[kEntries - 1], words[(kEntries - 1) % 7]);
    EXPECT_EQ(b[0], words[kEntries - 1]);
}

// Each entry is followed by CR LF, an empty one included, and bytes that are not UTF-8 pass
// through unchanged. An empty store gives a file of no bytes, which reads back as no entries.
TEST(LineStore, FilesRoundTripThroughTheStore) {
    const std::string path = ::testing::TempDir() + "orvo-line-store.lst";
    LineStore lines;
    for (const char* entry : {"C:\\a.avi", "", " y ", "\xCF\xF0\xE8.avi"}) lines.Add(entry);
    orvo::WriteLineListFile(path, lines);
    EXPECT_EQ(orvo::ReadWholeFile(path), "C:\\a.avi\r\n\r\n y \r\n\xCF\xF0\xE8.avi\r\n");
    EXPECT_EQ(orvo::ReadLineStoreFile(path).ToStrings(), lines.ToStrings());
    orvo::WriteLineListFile(path, LineStore());
    EXPECT_EQ(orvo::ReadWholeFile(path), "");
    EXPECT_TRUE(orvo::ReadLineStoreFile(path).empty());
    std::remove(path.c_str());
}

}  // namespace
