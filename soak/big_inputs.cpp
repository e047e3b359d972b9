// Big subtitle and playlist files through the windows' real load paths: a
// file of many short cues, a long playlist, and files of lines of a
// megabyte. Each must load whole, with no entry over the entry limit, and
// its peak memory must stay within a fixed multiple of the file's size.
//
//   orvo_big_inputs [--mb=N] [--line-mb=M] [--long-lines=K] [gtest flags]
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "List/List.h"
#include "Subtitr/Subtitr.h"
#include "common/LineList.h"
#include "support/AppHarness.h"
#include "support/ProcessMemory.h"

using namespace orvo::test;
using orvo::forms::ListBox;

namespace {

// Filled in by main before any test runs and only read after that. The two sizes are in units of
// 2^20 bytes, and main keeps all three at 1 or more, so no test meets an empty file or list.
struct Options {
    long long Mb = 10;       // size of the many-lines files
    long long LineMb = 1;    // length of each long line
    int LongLines = 8;       // long lines in each long-line file
};
Options g_options;

// Peak bytes over the resident set before the load, per byte of file, that
// no input may pass; the figures measured lie far below (see the table).
constexpr double kPeakPerFileByte = 16.0;
// A flat allowance for costs that do not grow with the file; without it a small --mb would be
// judged on overhead alone.
constexpr long long kPeakSlack = 16ll << 20;

// The folder is made on the first call and shared by the tests, then removed with its files when
// the static is destroyed at exit. File names must therefore differ between tests unless
// overwriting is meant, as it is for "empty".
const QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

std::string PathOf(const std::string& name) { return Folder().filePath(QString::fromStdString(name)).toStdString(); }

// Writes the lines, each ended by CR LF, and returns the file's size.
long long WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    // Binary mode keeps the bytes as written, so the returned size, with 2 added per line for CR
    // LF, is the true file size that the memory bound is worked out from.
    std::ofstream out(path, std::ios::binary);
    long long size = 0;
    for (const std::string& line : lines) {
        out << line << "\r\n";
        size += static_cast<long long>(line.size()) + 2;
    }
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the stream state checked next.
    out.close();
    EXPECT_TRUE(out) << path;
    return size;
}

// Lines made by make(i) until the file reaches bytes; returns their number.
template <class Make>
long long WriteManyLines(const std::string& path, long long bytes, Make make, long long& size) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    long long n = 0;
    size = 0;
    // The size is tested before each line, here and in the inner loop, so the file overshoots the
    // target by less than one line with its CR LF. Gathering up to 4096 lines per write keeps the
    // test's own memory small beside the load it measures.
    while (size < bytes) {
        chunk.clear();
        // n runs on across chunks, so make sees 0, 1, 2 and so on without a gap and the tests can
        // work out any entry from its index.
        for (int k = 0; k < 4096 && size < bytes; ++k, ++n) {
            const std::string line = make(n);
            chunk += line;
            chunk += "\r\n";
            size += static_cast<long long>(line.size()) + 2;
        }
        out << chunk;
    }
    out.close();
    EXPECT_TRUE(out) << path;
    return n;
}

void LoadSubtitles(const std::string& path) {
    orvo::forms::Dispatch([&] { Form5->LoadSubtitleFile(path); });
}

// No dialog is shown: the file name is set on it and its CanClose handler is called directly,
// which is where the load starts.
void OpenPlaylist(const std::string& path) {
    Form4->OpenDialog1->SetFileName(path);
    orvo::forms::Dispatch([] {
        bool canClose = true;
        Form4->OpenDialog1CanClose(Form4->OpenDialog1, canClose);
    });
}

// Lengths are in bytes, the unit of kMaxLineListEntry, and an empty list gives 0.
std::size_t LongestEntry(const ListBox* box) {
    std::size_t longest = 0;
    for (int i = 0; i < box->Count(); ++i) {
        std::string_view item = box->Items(i);
        longest = std::max(longest, item.size());
    }
    return longest;
}

// Both memory figures are differences from the resident set just before the load, so HeldBytes can
// come out negative if the heap gives back more than the load kept.
struct Measure {
    long long FileBytes;
    long long PeakBytes, HeldBytes;
    double Seconds;
};

// Empties the stores through the same path, then loads the file and reads
// the peak of the load.
Measure MeasureLoad(const std::function<void(const std::string&)>& load, const std::string& path,
                    long long fileBytes) {
    // Entries left from an earlier load would raise the starting figure, and their memory, freed
    // and used again, would hide part of the new load's cost.
    const std::string empty = PathOf("empty");
    WriteLines(empty, {});
    load(empty);
    // The peak measure and the starting figure are taken after the emptying load and right before
    // the real one, so that only the real one counts.
    StartPeakMeasure();
    const long before = RssKb();
    QElapsedTimer clock;
    clock.start();
    load(path);
    const double seconds = clock.elapsed() / 1000.0;
    // Read before the trim and before the checks go through the lists, so it covers the load
    // alone; the held figure is read after the trim.
    const long peak = PeakRssKb();
    malloc_trim(0);   // what the stores hold, not what the heap kept
    return {fileBytes, (peak - before) * 1024ll, (RssKb() - before) * 1024ll, seconds};
}

void Report(const char* input, const Measure& m, long long entries, std::size_t longest) {
    const double perByte = static_cast<double>(m.PeakBytes) / static_cast<double>(m.FileBytes);
    std::printf("\n%-22s file %8.1f MB  entries %9lld  longest %4zu  peak %7.1f MB  "
                "%5.2f peak bytes/file byte  held %7.1f MB  load %5.2f s\n\n",
                input, m.FileBytes / 1048576.0, entries, longest, m.PeakBytes / 1048576.0, perByte,
                m.HeldBytes / 1048576.0, m.Seconds);
    // Flushed so that the figures are already out if a later test brings the process down.
    std::fflush(stdout);
    // For a file of 10 MB the bound is 16 * 10 + 16 = 176 MB.
    EXPECT_LE(m.PeakBytes, static_cast<long long>(kPeakPerFileByte * m.FileBytes) + kPeakSlack) << input;
}

// MeasureLoad empties only the window it is about to load, so both are emptied here; otherwise a
// big playlist would still sit in memory while subtitles are measured.
void ReleaseStores() {
    const std::string empty = PathOf("empty");
    WriteLines(empty, {});
    LoadSubtitles(empty);
    OpenPlaylist(empty);
}

// Adds whole pieces only, so the result may pass the asked size by up to one byte less than a
// piece, and a letter of several bytes is never split here.
std::string Repeat(std::string_view piece, long long bytes) {
    std::string s;
    s.reserve(static_cast<std::size_t>(bytes) + piece.size());
    while (static_cast<long long>(s.size()) < bytes) s += piece;
    return s;
}

// True when the entry is the line cut at the limit, on a character boundary.
bool IsCutOf(std::string_view entry, std::string_view line) {
    if (line.size() <= orvo::kMaxLineListEntry) return entry == line;
    // A UTF-8 character has at most 4 bytes, so stepping back to its start costs at most 3. With a
    // limit of 4095, entries of 4092 to 4095 bytes pass.
    if (entry.size() > orvo::kMaxLineListEntry || entry.size() + 3 < orvo::kMaxLineListEntry) return false;
    if (line.substr(0, entry.size()) != entry) return false;
    // The line is longer than the limit here, so this index is in range. The first byte left out
    // must not be a continuation byte (10xxxxxx), or the cut would have split a character.
    return (static_cast<unsigned char>(line[entry.size()]) & 0xC0) != 0x80;
}

}  // namespace

TEST(BigInputs, ManyCuesLoadWhole) {
    const std::string path = PathOf("many.sub");
    long long size = 0;
    // Each cue's fields come from its number, so a lost or doubled line shifts the later ones: cue
    // 7 is {70}{78}.
    const long long cues = WriteManyLines(path, g_options.Mb << 20, [](long long i) {
        return "{" + std::to_string(i * 10) + "}{" + std::to_string(i * 10 + 8) + "}Реплика " + std::to_string(i) +
               "|вторая строка";
    }, size);
    const Measure m = MeasureLoad(LoadSubtitles, path, size);
    EXPECT_TRUE(Errors().empty());
    ListBox* lists[] = {Form5->ListBox1, Form5->ListBox2, Form5->ListBox3, Form5->ListBox4};
    // The count must match before going on, since the checks below index the lists up to the last
    // cue.
    for (ListBox* list : lists) ASSERT_EQ(list->Count(), cues);
    std::size_t longest = 0;
    for (ListBox* list : lists) longest = std::max(longest, LongestEntry(list));
    EXPECT_LE(longest, orvo::kMaxLineListEntry);
    // The first, middle and last cue stand for the rest; with the counts equal, a shift anywhere
    // before them would show in their numbers.
    for (const long long i : {0ll, cues / 2, cues - 1}) {
        const int k = static_cast<int>(i);
        EXPECT_EQ(std::string_view(Form5->ListBox2->Items(k)), std::to_string(i * 10));
        EXPECT_EQ(std::string_view(Form5->ListBox3->Items(k)), std::to_string(i * 10 + 8));
        EXPECT_EQ(std::string_view(Form5->ListBox4->Items(k)), "Реплика " + std::to_string(i) + "\nвторая строка");
    }
    Report("subtitles, many cues", m, cues, longest);
    ReleaseStores();
}

TEST(BigInputs, LongPlaylistLoadsWhole) {
    const std::string path = PathOf("long.lst");
    long long size = 0;
    const long long entries = WriteManyLines(path, g_options.Mb << 20, [](long long i) {
        return "/home/user/Видео/Сериал/сезон " + std::to_string(i / 1000) + "/серия-" + std::to_string(i) + ".avi";
    }, size);
    const Measure m = MeasureLoad(OpenPlaylist, path, size);
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(Form4->ListBox1->Count(), entries);
    const std::size_t longest = LongestEntry(Form4->ListBox1);
    EXPECT_LE(longest, orvo::kMaxLineListEntry);
    // The number in the last path and the equal count together show that no entry was dropped or
    // split on the way. Entry 12345 is in folder 12.
    const long long last = entries - 1;
    EXPECT_EQ(std::string_view(Form4->ListBox1->Items(static_cast<int>(last))),
              "/home/user/Видео/Сериал/сезон " + std::to_string(last / 1000) + "/серия-" + std::to_string(last) +
                  ".avi");
    Report("playlist, many entries", m, entries, longest);
    ReleaseStores();
}

TEST(BigInputs, SubtitleLinesOfAMegabyteAreCut) {
    const long long n = g_options.LineMb << 20;
    std::vector<std::string> lines;
    // The shapes take turns until the list is full, so the default of 8 lines has each of the five
    // once and the first three again. An ordinary line among them shows that a cut line does not
    // disturb the next.
    for (int k = 0; lines.size() < static_cast<std::size_t>(g_options.LongLines); ++k) {
        switch (k % 5) {
        case 0: lines.push_back("{1}{2}" + Repeat("Ж", n)); break;        // the cut falls inside a letter
        case 1: lines.push_back(Repeat("a", n)); break;                    // no fields at all
        case 2: lines.push_back("{" + Repeat("9", n) + "}{5}x"); break;   // a start field past the cut
        // The cut leaves '{' and 4094 nines with no '}', so the fields have to be read from a line
        // whose closing brace is gone.
        case 3: lines.push_back("{10}{20}" + Repeat("|", n)); break;     // a megabyte of line breaks
        default: lines.push_back("{30}{40}Обычная"); break;
        }
    }
    const std::string path = PathOf("long-lines.sub");
    const long long size = WriteLines(path, lines);
    const Measure m = MeasureLoad(LoadSubtitles, path, size);
    EXPECT_TRUE(Errors().empty());
    ListBox* lists[] = {Form5->ListBox1, Form5->ListBox2, Form5->ListBox3, Form5->ListBox4};
    for (ListBox* list : lists) ASSERT_EQ(list->Count(), static_cast<int>(lines.size()));
    std::size_t longest = 0;
    for (ListBox* list : lists) longest = std::max(longest, LongestEntry(list));
    EXPECT_LE(longest, orvo::kMaxLineListEntry);
    // ListBox1 holds the lines as loaded, before they are split into fields, so it can be compared
    // with what was written.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(IsCutOf(Form5->ListBox1->Items(static_cast<int>(i)), lines[i])) << "line " << i;
    Report("subtitles, 1 MB lines", m, static_cast<long long>(lines.size()), longest);
    ReleaseStores();
}

TEST(BigInputs, PlaylistLinesOfAMegabyteAreCut) {
    const long long n = g_options.LineMb << 20;
    std::vector<std::string> lines;
    for (int k = 0; lines.size() < static_cast<std::size_t>(g_options.LongLines); ++k) {
        switch (k % 3) {
        // The 7 bytes of "/media/" leave 4088 for two-byte letters, so 2044 of them end exactly at
        // the limit and the full 4095 bytes are kept. In the subtitle test the 6-byte head makes
        // the cut step back to 4094.
        case 0: lines.push_back("/media/" + Repeat("Ж", n) + ".avi"); break;
        case 1: lines.push_back(Repeat("a", n)); break;
        default: lines.push_back("/media/клип.avi"); break;
        }
    }
    const std::string path = PathOf("long-lines.lst");
    const long long size = WriteLines(path, lines);
    const Measure m = MeasureLoad(OpenPlaylist, path, size);
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(Form4->ListBox1->Count(), static_cast<int>(lines.size()));
    const std::size_t longest = LongestEntry(Form4->ListBox1);
    EXPECT_LE(longest, orvo::kMaxLineListEntry);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(IsCutOf(Form4->ListBox1->Items(static_cast<int>(i)), lines[i])) << "line " << i;
    Report("playlist, 1 MB lines", m, static_cast<long long>(lines.size()), longest);
    ReleaseStores();
}

// Takes out the options of this program and passes the rest, the program name included, on to the
// test runner. Text that is no number reads as 0 and is raised to 1, so "--mb=x" runs with 1.
int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--mb=", 5) == 0)
            g_options.Mb = std::max(1ll, std::atoll(a + 5));
        else if (std::strncmp(a, "--line-mb=", 10) == 0)
            g_options.LineMb = std::max(1ll, std::atoll(a + 10));
        else if (std::strncmp(a, "--long-lines=", 13) == 0)
            g_options.LongLines = std::max(1, std::atoi(a + 13));
        else
            rest.push_back(argv[i]);
    }
    // An argv array ends with a null pointer that argc does not count, hence the size less one
    // below.
    rest.push_back(nullptr);
    return RunTestsInApplication(static_cast<int>(rest.size()) - 1, rest.data());
}
