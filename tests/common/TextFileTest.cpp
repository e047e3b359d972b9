/*
 * Exercises whole-file reading and writing, the load budget and the line count behind it, mostly
 * on real files in a scratch folder. Failures are checked by exception type and exact message, and
 * written files are read back without the reader under test. Counting the folder's entries
 * afterwards shows whether a temporary file was left. Some tests change process-wide state such as
 * the umask, the user or the file-size limit, so the order of their steps matters.
 */
#include "common/TextFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/Errors.h"
#include "common/LineList.h"
#include "support/OtherUser.h"

namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvo-textfile-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Deleting entries needs the owner's write and search rights on the folder, so they are
        // restored whatever a test did to its mode.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // A file that cannot be opened also reads as empty here, so an empty result does not prove
    // that the file exists.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

// E is named by the caller and F is deduced. An exception of another type passes through and fails
// the test, while "(no error)" matches none of the expected messages.
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST_F(TextFileTest, ReadsBytesAsTheyStand) {
    // The explicit length of 7 keeps the zero byte and the z after it; without it the string would
    // end at the zero. CF F0 is not valid UTF-8, so any decoding on the way would show.
    const std::string bytes("a\r\n\xCF\xF0\0z", 7);
    { std::ofstream(Path("f.txt"), std::ios::binary) << bytes; }
    EXPECT_EQ(orvo::ReadWholeFile(Path("f.txt")), bytes);
    { std::ofstream(Path("empty"), std::ios::binary); }
    EXPECT_EQ(orvo::ReadWholeFile(Path("empty")), "");
}

TEST_F(TextFileTest, ReadFailuresNameThePath) {
    const std::string missing = Path("missing.lst");
    EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadWholeFile(missing); }),
              "Cannot open file " + missing);
    // Linux lets a folder be opened for reading, so it takes a check of its own to get the same
    // error as a missing file.
    EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadWholeFile(dir.string()); }),
              "Cannot open file " + dir.string());

    // Only the file's own mode refuses: the folder and a readable twin let the other user in.
    fs::permissions(dir, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    { std::ofstream(Path("open"), std::ios::binary) << "y"; }
    fs::permissions(Path("open"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    { std::ofstream(Path("locked"), std::ios::binary) << "x"; }
    fs::permissions(Path("locked"), fs::perms::none);
    // The switch comes after the files are made and their modes set, since only the owner or root
    // may change a mode. The object goes out of scope before TearDown removes the folder.
    orvo::test::OtherUser other;
    if (!other.Active()) GTEST_SKIP() << "cannot read as a user other than root, who reads every file";
    EXPECT_EQ(orvo::ReadWholeFile(Path("open")), "y");
    EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadWholeFile(Path("locked")); }),
              "Cannot open file " + Path("locked"));
}

TEST_F(TextFileTest, WriteReplacesWholeFileAndLeavesNoTemporary) {
    const std::string path = Path("list");   // no extension is added
    { std::ofstream(path, std::ios::binary) << "a much longer former content\r\n"; }
    orvo::WriteLineListFile(path, {"C:\\a.avi", "D:\\b.mpg"});
    // Every entry ends in CR LF, the last one too, which is why an empty list makes a file of zero
    // bytes.
    EXPECT_EQ(Slurp(path), "C:\\a.avi\r\nD:\\b.mpg\r\n");
    orvo::WriteLineListFile(path, {});
    EXPECT_EQ(fs::file_size(path), 0u);
    // One entry means that only "list" itself is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, FailedCreateKeepsTheFormerFile) {
    const std::string former = Path("keep.lst");
    { std::ofstream(former, std::ios::binary) << "old\r\n"; }
    const std::string inDir = (dir / "sub" / "x.lst").string();   // folder does not exist
    EXPECT_EQ(MessageOf<orvo::EFCreateError>([&] { orvo::WriteWholeFile(inDir, "x"); }),
              "Cannot create file " + inDir);
    // The target exists but is a folder, which cannot be replaced by a file; the error is the same
    // as for a missing parent.
    EXPECT_EQ(MessageOf<orvo::EFCreateError>([&] { orvo::WriteWholeFile(dir.string(), "x"); }),
              "Cannot create file " + dir.string());
    EXPECT_EQ(Slurp(former), "old\r\n");
}

TEST_F(TextFileTest, ShortWriteReportsAndKeepsTheFormerFileByteForByte) {
    const std::string path = Path("big.lst");
    const std::string former = "former list\r\n";
    { std::ofstream(path, std::ios::binary) << former; }
    // A file-size limit makes the write stop short; do it in a child so the
    // limit does not reach the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports by exit code: 0 for the right error, 1 for no error, 2 for a wrong
        // message, 3 for another exception. It leaves through _exit, so it never reaches TearDown,
        // which would delete the folder the parent still checks.
        int code = 1;
        try {
            orvo::WriteWholeFile(path, std::string(100000, 'x'));
        } catch (const orvo::EWriteError& e) {
            code = std::string(e.what()) == "Stream write error" ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A write that starts at the limit raises SIGXFSZ, which kills a process by default, so a
    // normal exit also shows that the signal did not end the child.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(path), former);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, OnlyRegularFilesAreRead) {
    // A pipe without a writer would block an ordinary open forever; a device
    // such as /dev/zero would be read until memory runs out.
    ASSERT_EQ(::mkfifo(Path("pipe.sub").c_str(), 0600), 0);
    // /dev/null would read as empty without harm, yet it is refused too: the file's type decides,
    // not what reading it would do.
    for (const std::string& path : {Path("pipe.sub"), std::string("/dev/zero"), std::string("/dev/null")}) {
        EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadWholeFile(path); }), "Cannot open file " + path);
        EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadFileForLoad(path, 1); }), "Cannot open file " + path);
    }
}

TEST_F(TextFileTest, TheLoadBudgetCountsTheStoresTheFileWouldFill) {
    const std::string tooLarge = ". The file is too large to load";
    // Every byte a line: 8 bytes an entry in each of four stores pass the
    // budget where one store does not.
    const std::size_t newlines = orvo::kLoadBudget / (4 * 8) + 1;
    { std::ofstream(Path("breaks.sub"), std::ios::binary) << std::string(newlines, '\n'); }
    EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadFileForLoad(Path("breaks.sub"), 4); }),
              "Cannot open file " + Path("breaks.sub") + tooLarge);
    EXPECT_EQ(orvo::ReadFileForLoad(Path("breaks.sub"), 1).size(), newlines);
    // Too large by its size alone: refused before a byte is read (the file
    // is sparse, so making it costs nothing).
    {
        std::ofstream(Path("huge.lst"), std::ios::binary);
    }
    // The size is exactly the budget, so a file that just reaches it is already refused, even for
    // one store.
    fs::resize_file(Path("huge.lst"), orvo::kLoadBudget);
    EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadFileForLoad(Path("huge.lst"), 1); }),
              "Cannot open file " + Path("huge.lst") + tooLarge);
}

TEST(MostLineEntries, NeverUnderTheLineRuleAndExactForEachBreakKind) {
    // The count is one plus the number of breaks, so a trailing break adds an entry. CR LF is one
    // break but LF CR is two, and "\r\r\n\n" splits into CR, CR LF and LF, giving 4.
    const struct {
        std::string text;
        std::size_t most;
    } cases[] = {
        {"", 1},          {"a", 1},          {"a\n", 2},        {"a\r\n", 2},          {"a\r", 2},
        {"a\n\r", 3},     {"\r\r\n\n", 4},   {"a\r\nb\r\nc", 3}, {std::string("a\0\nb\n", 5), 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvo::MostLineEntries(c.text), c.most) << ::testing::PrintToString(c.text);
        // The count serves as an upper bound, so it may exceed the real split but must not fall
        // below it.
        EXPECT_GE(orvo::MostLineEntries(c.text), orvo::SplitLineList(c.text).size());
    }
    // Texts read in blocks: a CR LF split between two, a CR that ends one,
    // and every mix of breaks against a count byte by byte.
    const std::string before63(63, 'a');
    EXPECT_EQ(orvo::MostLineEntries(before63 + "\r\nb"), 2u);
    EXPECT_EQ(orvo::MostLineEntries(before63 + "\rb"), 2u);
    EXPECT_EQ(orvo::MostLineEntries(before63 + "\r"), 2u);
    std::string mixed;
    // A fixed seed gives the same text on every run, and the unsigned arithmetic wraps by
    // definition. Bits 16 and 17 pick the character because the lowest bits of such a generator
    // repeat after a few steps.
    std::uint32_t seed = 7;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245 + 12345;
        mixed += "ab\r\n"[(seed >> 16) % 4];
    }
    // The plain reference count: an LF always counts and a CR only when no LF follows, so a CR LF
    // pair is counted once, at its LF.
    const auto byteByByte = [](const std::string& text) {
        std::size_t most = 1;
        for (std::size_t i = 0; i < text.size(); ++i)
            most += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        return most;
    };
    // The sizes lie on and beside multiples of 64: 127 is one short of two blocks and 4097 one
    // past 64 blocks. A cut may also part a CR from its LF, and that CR then counts by itself.
    for (const std::size_t size : {std::size_t(64), std::size_t(127), std::size_t(128), std::size_t(4097), mixed.size()})
        EXPECT_EQ(orvo::MostLineEntries(mixed.substr(0, size)), byteByByte(mixed.substr(0, size))) << size;
}

TEST_F(TextFileTest, SavingThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    fs::create_directories(dir / "lists");
    { std::ofstream(Path("lists/real.lst"), std::ios::binary) << "old\r\n"; }
    // A relative target is resolved from the link's own folder, not from the current directory.
    fs::create_symlink("lists/real.lst", Path("relative.lst"));
    fs::create_symlink(Path("lists/real.lst"), Path("absolute.lst"));
    fs::create_symlink("relative.lst", Path("chain.lst"));
    // The target does not exist yet; saving through this link has to create it and not put a file
    // in the link's place.
    fs::create_symlink("lists/new.lst", Path("dangling.lst"));
    for (const char* link : {"relative.lst", "absolute.lst", "chain.lst"}) {
        // The link's name is the content, so each round writes something different and a leftover
        // from the round before cannot pass.
        orvo::WriteWholeFile(Path(link), std::string(link) + "\r\n");
        EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
        EXPECT_EQ(Slurp(Path("lists/real.lst")), std::string(link) + "\r\n");
    }
    orvo::WriteWholeFile(Path("dangling.lst"), "made\r\n");
    EXPECT_TRUE(fs::is_symlink(Path("dangling.lst")));
    EXPECT_EQ(Slurp(Path("lists/new.lst")), "made\r\n");
    // Just real.lst and new.lst: no temporary stays in the folder of the targets either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "lists"), fs::directory_iterator()), 2);
}

TEST_F(TextFileTest, TheNewFileKeepsOnlyThePermissionBitsOfTheOld) {
    // The set-user-id, set-group-id and sticky bits are dropped while the nine permission bits
    // stay, so 04755 becomes 0755 and a private 0600 is not widened.
    const struct {
        mode_t before, after;
    } cases[] = {{0644, 0644}, {0600, 0600}, {04755, 0755}, {02775, 0775}, {01777, 0777}};
    for (const auto& c : cases) {
        const std::string path = Path("mode.lst");
        fs::remove(path);
        { std::ofstream(path, std::ios::binary) << "old"; }
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        orvo::WriteWholeFile(path, "new");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The wider mask 07777 keeps the three special bits in view; 0777 would hide one that
        // survived.
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
        EXPECT_EQ(Slurp(path), "new");
    }
    // A new file gets what a plain create gives under the umask.
    const mode_t mask = ::umask(022);
    orvo::WriteWholeFile(Path("fresh.lst"), "x");
    ::umask(mask);
    EXPECT_EQ(fs::status(Path("fresh.lst")).permissions(), fs::perms(0644));
}

TEST_F(TextFileTest, NamesUpToTheFileSystemLimitSave) {
    // The name already fills the 255 bytes a file name may have, so a temporary name made by
    // adding to it could not be created.
    const std::string longest = Path(std::string(251, 'n') + ".lst");   // 255 bytes
    orvo::WriteWholeFile(longest, "first");
    // The first save creates the file and the second replaces it; both have to cope with the long
    // name.
    orvo::WriteWholeFile(longest, "second");
    EXPECT_EQ(Slurp(longest), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, HardLinkedFilesAreWrittenInPlaceSoEveryNameSeesTheNewList) {
    { std::ofstream(Path("a.lst"), std::ios::binary) << "a much longer former list\r\n"; }
    fs::create_hard_link(Path("a.lst"), Path("b.lst"));
    // Renaming a new file over a.lst would leave b.lst on the old data. The new text is shorter,
    // so the old tail must be cut off as well.
    orvo::WriteWholeFile(Path("a.lst"), "new\r\n");
    EXPECT_EQ(Slurp(Path("b.lst")), "new\r\n");
    EXPECT_EQ(fs::hard_link_count(Path("a.lst")), 2u);
}

TEST_F(TextFileTest, AWritableFileInAFolderWeMayNotWriteInIsSavedInPlace) {
    // The folder open to all for reading only; the file writable by all.
    fs::permissions(dir, fs::perms(0755));
    { std::ofstream(Path("shared.lst"), std::ios::binary) << "old list\r\n"; }
    fs::permissions(Path("shared.lst"), fs::perms(0666));
    { std::ofstream(Path("closed.lst"), std::ios::binary) << "kept\r\n"; }
    fs::permissions(Path("closed.lst"), fs::perms(0644));
    orvo::test::OtherUser other;
    // Skips only when the user was not switched and the folder is writable, as it is for its
    // owner; saving in place would not be forced then.
    if (!other.Dropped() && ::access(dir.c_str(), W_OK) == 0)
        GTEST_SKIP() << "needs a folder the test may not write in";
    // No temporary can be created in this folder, so the file's own write permission is all that
    // lets the save succeed.
    orvo::WriteWholeFile(Path("shared.lst"), "new\r\n");
    EXPECT_EQ(Slurp(Path("shared.lst")), "new\r\n");
    // Neither way is open here: the folder takes no new file, and mode 0644 lets only the owner
    // write.
    EXPECT_EQ(MessageOf<orvo::EFCreateError>([&] { orvo::WriteWholeFile(Path("closed.lst"), "x"); }),
              "Cannot create file " + Path("closed.lst"));
    EXPECT_EQ(MessageOf<orvo::EFCreateError>([&] { orvo::WriteWholeFile(Path("new.lst"), "x"); }),
              "Cannot create file " + Path("new.lst"));
    // A refused save must not have emptied the file first.
    EXPECT_EQ(Slurp(Path("closed.lst")), "kept\r\n");
}
