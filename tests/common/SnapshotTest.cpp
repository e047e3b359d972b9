/*
 * Pins how the pictures folder is read from a settings text, how a snapshot's name is built, and
 * how the picture then lands on disk. The first two parts are plain string calls; the disk tests
 * use a fixture that gives each of them an empty folder. Saving runs through a callback that gets
 * a path and writes bytes there, throws or writes nothing. The outcome is judged by the returned
 * name and by reading or listing the folder afterwards.
 */
#include "common/Snapshot.h"
#include "common/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class SnapshotFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep parallel runs and neighbouring tests
        // out of each other's folder.
        root_ = fs::temp_directory_path() / ("orvo-snapshot-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Returns the bare file name, not a path. The stream in the callback is a temporary, so it is
    // flushed and closed before SaveSnapshot goes on.
    std::string Save(const std::string& stem, int position, const std::string& bytes = "PNG") {
        return orvo::SaveSnapshot(root_.string(), stem, position, [&](const std::string& path) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        });
    }

    fs::path root_;
};

TEST(Snapshot, ThePicturesFolderIsTheOneUserDirsNames) {
    const std::string home = "/home/ivan";
    // An empty answer means no usable folder. $HOME counts only as a whole word before a slash, a
    // trailing slash is dropped, and the last of two settings wins.
    const std::pair<const char*, const char*> cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Изображения\"\n", "/home/ivan/Изображения"},
        {"# made by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},      // off: home itself
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},    // neither absolute nor under home
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ivan/b"},
        {"", ""},
    };
    for (const auto& [text, folder] : cases) EXPECT_EQ(orvo::ConfiguredPicturesFolder(text, home), folder) << text;
}

TEST(Snapshot, NamesComeFromTheFileAndThePositionAndFitAFileName) {
    // Only the last extension goes, a leading dot starts no extension, and a path without a file
    // name gets a default word.
    const std::pair<const char*, const char*> stems[] = {
        {"/films/Кино.avi", "Кино"}, {"clip.tar.mpg", "clip.tar"}, {"/a/b/noext", "noext"},
        {"/a/.hidden", ".hidden"},   {"/a/line\nbreak.avi", "line_break"}, {"/a/", "снимок"}};
    for (const auto& [path, stem] : stems) EXPECT_EQ(orvo::SnapshotStem(path), stem) << path;
    EXPECT_EQ(orvo::SnapshotName("Кино", 125, 1), "Кино-125.png");
    EXPECT_EQ(orvo::SnapshotName("Кино", 125, 3), "Кино-125 (3).png");
    // Two-byte letters, cut at a whole one.
    std::string stem;
    for (int i = 0; i < 200; ++i) stem += "ж";
    const std::string name = orvo::SnapshotName(stem, 7, 12);
    // 200 letters make 400 bytes. The ending "-7 (12).png" takes 11 of the 255 allowed, which
    // leaves at most 244 for the stem, or 122 whole letters.
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 11), "-7 (12).png");
    EXPECT_EQ((name.size() - 11) % 2, 0u) << "a letter cut in two";
}

TEST_F(SnapshotFolderTest, ASnapshotNeverReplacesAFile) {
    std::ofstream(root_ / "film-10.png") << "mine";
    fs::create_directory(root_ / "film-10 (2).png");
    // The link's target does not exist, so a check that follows links would take this name for
    // free.
    fs::create_symlink(root_ / "nowhere", root_ / "film-10 (3).png");
    EXPECT_EQ(Save("film", 10, "new"), "film-10 (4).png");
    EXPECT_EQ(Save("film", 10, "newer"), "film-10 (5).png");
    EXPECT_EQ(Read(root_ / "film-10.png"), "mine");
    EXPECT_EQ(Read(root_ / "film-10 (4).png"), "new");
    EXPECT_EQ(Read(root_ / "film-10 (5).png"), "newer");
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    // A space sorts before a dot, so the numbered names come ahead of "film-10.png".
    EXPECT_EQ(Names(), (std::vector<std::string>{"film-10 (2).png", "film-10 (3).png", "film-10 (4).png",
                                                 "film-10 (5).png", "film-10.png"}));
}

TEST_F(SnapshotFolderTest, AFailedWriteLeavesNothingBehind) {
    EXPECT_THROW(orvo::SaveSnapshot(root_.string(), "film", 1,
                                    [](const std::string&) { throw orvo::Exception("кадр не записывается"); }),
                 orvo::Exception);
    // The engine wrote nothing.
    EXPECT_THROW(orvo::SaveSnapshot(root_.string(), "film", 1, [](const std::string&) {}), orvo::Exception);
    // Holds for both failures above: neither a picture nor a temporary file may stay.
    EXPECT_TRUE(Names().empty());
    try {
        orvo::SaveSnapshot((root_ / "missing").string(), "film", 1, [](const std::string&) {});
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const orvo::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Не удаётся сохранить снимок: ", 0), 0u) << e.what();
    }
}

// The picture is made as any new file: readable by others as the umask lets
// them, not by its owner alone as a temporary file is.
TEST_F(SnapshotFolderTest, ASnapshotTakesTheModeTheUmaskGives) {
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        const mode_t before = ::umask(mask);
        // The mask doubles as the position (18, 2 and 63), so each round gets its own file name.
        const std::string name = Save("film", int(mask));
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat((root_ / name).c_str(), &st), 0) << name;
        // For example, 022 gives 0644, 002 gives 0664 and 077 gives 0600.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << "mode " << (st.st_mode & 0777) << ", umask " << mask;
    }
}

}  // namespace
