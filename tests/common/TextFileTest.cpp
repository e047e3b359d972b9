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
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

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
    EXPECT_EQ(MessageOf<orvo::EFOpenError>([&] { orvo::ReadWholeFile(dir.string()); }),
              "Cannot open file " + dir.string());

    // Only the file's own mode refuses: the folder and a readable twin let the other user in.
    fs::permissions(dir, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    { std::ofstream(Path("open"), std::ios::binary) << "y"; }
    fs::permissions(Path("open"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    { std::ofstream(Path("locked"), std::ios::binary) << "x"; }
    fs::permissions(Path("locked"), fs::perms::none);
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
    EXPECT_EQ(Slurp(path), "C:\\a.avi\r\nD:\\b.mpg\r\n");
    orvo::WriteLineListFile(path, {});
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, FailedCreateKeepsTheFormerFile) {
    const std::string former = Path("keep.lst");
    { std::ofstream(former, std::ios::binary) << "old\r\n"; }
    const std::string inDir = (dir / "sub" / "x.lst").string();   // folder does not exist
    EXPECT_EQ(MessageOf<orvo::EFCreateError>([&] { orvo::WriteWholeFile(inDir, "x"); }),
              "Cannot create file " + inDir);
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
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(path), former);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
