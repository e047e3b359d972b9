// Broken, odd and hostile inputs through the whole program: the main
// window's open command in this process, and the installed program started
// with the input on its command line. Every open ends in one clear error box
// naming the file or in playback, leaves the program ready for the next
// file, starts no process and connects nowhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "support/AppHarness.h"
#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/MediaInputs.h"
#include "support/NoEscape.h"
#include "support/OtherUser.h"
#include "support/ProcessMemory.h"
#include "support/Screen.h"

namespace fs = std::filesystem;
using namespace orvo::test;

namespace {

// Where a file's first data begins: the AVI 'movi' list's contents, or the
// first packet after an MPEG pack and system header.
std::size_t HeaderEnd(const std::string& file, bool avi) {
    if (avi) return file.find("movi") + 4;
    for (std::size_t at = 4; at + 4 <= file.size(); ++at)
        if (file[at] == 0 && file[at + 1] == 0 && file[at + 2] == 1 &&
            static_cast<unsigned char>(file[at + 3]) >= 0xC0)
            return at;
    return std::string::npos;
}

// Ten cuts of a real clip: two inside the header, one just past it, the rest
// spread over the data.
std::vector<std::size_t> CutOffsets(std::size_t header, std::size_t size) {
    std::vector<std::size_t> cuts = {header / 2, header - 1, header + 16};
    for (const double f : {0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95})
        cuts.push_back(header + static_cast<std::size_t>(f * double(size - header)));
    return cuts;
}

enum class Expect { Error, Plays };

struct Case {
    std::string label;
    std::string name;   // as given to the open command
    Expect expect;
    std::string cause;  // for Error
    std::string shown;  // the full path the box names
    bool asOtherUser = false;
    // A file or folder the input names: nothing in it but the input itself
    // may be opened.
    std::string untouched = {};
};

class BadMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = new TempDir;
        empty_ = new TempDir;
        listener_ = new Listener;
    }
    static void TearDownTestSuite() {
        delete listener_;
        delete empty_;
        delete temp_;
    }
    void TearDown() override { Form2->hide(); }

    static std::string Copy(const std::string& clip, const std::string& name) {
        const std::string file = temp_->At(name);
        fs::create_directories(fs::path(file).parent_path());
        fs::copy_file(Clip(clip), file, fs::copy_options::overwrite_existing);
        ::chmod(file.c_str(), 0644);
        return file;
    }
    static std::string Port() { return std::to_string(listener_->Port()); }

    // The open command on one input, then a good clip: what it showed, and
    // that nothing was started or connected to on the way.
    void Check(const Case& c) {
        SCOPED_TRACE(c.label + ": " + c.name);
        Errors().clear();
        bool played = false;
        bool asOther = false;
        {
            ChildWatch watch;
            std::unique_ptr<OpenWatch> opens;
            if (!c.untouched.empty()) opens = std::make_unique<OpenWatch>(c.untouched);
            {
                std::unique_ptr<OtherUser> other;
                if (c.asOtherUser) other = std::make_unique<OtherUser>();
                asOther = other && other->Dropped();
                OpenFile(c.name);
            }
            if (Errors().empty()) played = PlaysOn();
            EXPECT_EQ(watch.Children(), std::vector<std::string>{});
            if (opens) {
                for (const std::string& name : opens->Opened())
                    EXPECT_EQ(name, fs::path(c.name).filename().string()) << "opened in " << c.untouched;
            }
        }
        EXPECT_EQ(listener_->Accepted(), 0);

        Expect expect = c.expect;
        if (c.asOtherUser && ::geteuid() == 0 && !asOther) {
            std::cout << "[ NOTE     ] " << c.label
                      << ": cannot become another user, and root reads the file: it must play\n";
            expect = Expect::Plays;
        }
        if (expect == Expect::Error) {
            EXPECT_EQ(ErrorTexts(), std::vector<std::string>{OpenErrorText(c.shown, c.cause)});
            EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());
        } else {
            EXPECT_EQ(ErrorTexts(), std::vector<std::string>{});
            EXPECT_TRUE(played) << "opened without an error, but did not play";
        }

        // The next command: a good clip opens and plays.
        Errors().clear();
        {
            ChildWatch watch;
            OpenFile(Clip("clip320.avi"));
            EXPECT_EQ(ErrorTexts(), std::vector<std::string>{});
            EXPECT_TRUE(PlaysOn()) << "the good clip after it did not play";
            EXPECT_EQ(watch.Children(), std::vector<std::string>{});
        }
    }

    static TempDir* temp_;
    static TempDir* empty_;  // a working folder where none of the names exist
    static Listener* listener_;
};

TempDir* BadMedia::temp_ = nullptr;
TempDir* BadMedia::empty_ = nullptr;
Listener* BadMedia::listener_ = nullptr;

TEST_F(BadMedia, TheWatchesSeeAChildAndAConnection) {
    {
        ChildWatch watch;
        QProcess child;
        child.start("sleep", {"0.2"});
        ASSERT_TRUE(child.waitForStarted(10000));
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(10000));
        const auto children = watch.Children();
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0], std::to_string(pid) + " sleep");
    }
    ASSERT_TRUE(ConnectTo(listener_->Port()));
    EXPECT_TRUE(WaitUntil([&] { return listener_->Accepted() == 1; }));
}

TEST_F(BadMedia, BrokenFilesEachShowOneClearErrorAndTheNextFilePlays) {
    std::vector<Case> cases;
    const auto error = [&](std::string label, std::string path, std::string cause) {
        cases.push_back({std::move(label), path, Expect::Error, std::move(cause), path});
    };
    error("empty file", temp_->Write("empty.avi", ""), kEmpty);
    error("one byte", temp_->Write("one-byte.avi", "R"), kNotMedia);
    error("random bytes .avi", temp_->Write("random.avi", RandomBytes(65536, 1)), kNotMedia);
    error("random bytes .mpg", temp_->Write("random.mpg", RandomBytes(65536, 2)), kNotMedia);
    error("text", temp_->Write("text.mpg", "Это текст, а не видео.\n"), kNotMedia);

    for (const bool avi : {true, false}) {
        const std::string clip = avi ? "clip320.avi" : "clip320.mpg";
        const std::string ext = avi ? ".avi" : ".mpg";
        const std::string whole = ReadAll(Clip(clip));
        const std::size_t header = HeaderEnd(whole, avi);
        ASSERT_NE(header, std::string::npos);
        // The AVI header alone names its streams and their length, with not a
        // frame behind it; the MPEG pack and system header name nothing.
        const std::string headerOnly = avi ? kNothing : kNotMedia;
        error("header only " + ext, temp_->Write("header-only" + ext, whole.substr(0, header)), headerOnly);
        for (const std::size_t cut : CutOffsets(header, whole.size())) {
            const std::string path = temp_->Write("cut-" + std::to_string(cut) + ext, whole.substr(0, cut));
            const std::string label = "cut at " + std::to_string(cut);
            if (cut < header)
                error(label + ", in the header", path, kNotMedia);
            else if (cut < header + 64)
                error(label + ", part of the first packet", path, headerOnly);
            else
                cases.push_back({label, path, Expect::Plays, "", ""});
        }
    }

    const std::string folder = temp_->At("folder.avi");
    fs::create_directory(folder);
    error("folder", folder, kFolder);
    const std::string fifo = temp_->At("fifo.avi");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    error("FIFO", fifo, kNotRegular);
    const std::string dangling = temp_->At("dangling.avi");
    fs::create_symlink(temp_->At("gone.avi"), dangling);
    error("dangling symlink", dangling, kNotFound);
    error("missing", temp_->At("missing.avi"), kNotFound);
    const std::string locked = Copy("clip320.avi", "locked.avi");
    ::chmod(locked.c_str(), 0);
    cases.push_back({"no read permission", locked, Expect::Error, kNoAccess, locked, true});

    const std::string url = "http://127.0.0.1:" + Port() + "/x.avi";
    const std::string target = Copy("clip320.avi", "target.avi");
    error("EDL as .avi", temp_->Write("edl.avi", "# mpv EDL v0\n" + target + ",0,2\n"), kNotMedia);
    error("EDL of a URL as .avi", temp_->Write("edl-url.avi", "# mpv EDL v0\n" + url + "\n"), kNotMedia);
    error("M3U as .avi", temp_->Write("m3u.avi", "#EXTM3U\n#EXTINF:4,clip\n" + url + "\n" + target + "\n"),
          kNotMedia);

    for (const Case& c : cases) Check(c);
    EXPECT_GE(cases.size(), 25u);
}

// Scripts and lists that name other files, as media files, and discs laid
// out in folders: refused, and nothing they name is opened.
TEST_F(BadMedia, FilesThatNameOtherFilesAreRefusedAndNothingTheyNameIsOpened) {
    const std::string beside = Copy("clip320.avi", "refs/beside.avi");
    const std::string elsewhere = Copy("clip320.avi", "elsewhere/target.avi");
    std::vector<Case> cases;
    const auto error = [&](std::string label, std::string path, std::string cause, std::string untouched) {
        cases.push_back({std::move(label), path, Expect::Error, std::move(cause), path, false,
                         std::move(untouched)});
    };
    error("concat naming a clip beside it",
          temp_->Write("refs/concat.avi", "ffconcat version 1.0\nfile beside.avi\n"), kNotMedia, beside);
    error("concat naming an HLS list naming a clip in another folder",
          temp_->Write("refs/concat-hls.avi", "ffconcat version 1.0\nfile lists/list.m3u8\n"), kNotMedia,
          elsewhere);
    temp_->Write("refs/lists/list.m3u8",
                 "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n../../elsewhere/target.avi\n#EXT-X-ENDLIST\n");
    error("HLS list as .avi",
          temp_->Write("refs/hls.avi",
                       "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n../elsewhere/target.avi\n#EXT-X-ENDLIST\n"),
          kNotMedia, elsewhere);

    // Discs as folders, by the folder and by their index files, with a
    // playable title on them.
    const auto signed_ = [](const std::string& signature) {
        return signature + std::string(2048 - signature.size(), '\0');
    };
    for (const std::string disc : {"dvd.avi", "dvd"}) {
        const std::string ifo = temp_->Write(disc + "/VIDEO_TS/VIDEO_TS.IFO", signed_("DVDVIDEO-VMG"));
        temp_->Write(disc + "/VIDEO_TS/VTS_01_0.IFO", signed_("DVDVIDEO-VTS"));
        Copy("clip320.mpg", disc + "/VIDEO_TS/VTS_01_1.VOB");
        error("DVD folder " + disc, temp_->At(disc), kFolder, temp_->At(disc + "/VIDEO_TS"));
        error("DVD index file", ifo, kNotMedia, temp_->At(disc + "/VIDEO_TS"));
    }
    const std::string movie = temp_->Write("bd.avi/BDMV/MovieObject.bdmv", signed_("MOBJ0200"));
    temp_->Write("bd.avi/BDMV/index.bdmv", signed_("INDX0200"));
    Copy("clip320.mpg", "bd.avi/BDMV/STREAM/00000.m2ts");
    error("Blu-ray folder", temp_->At("bd.avi"), kFolder, temp_->At("bd.avi/BDMV"));
    error("Blu-ray index file", movie, kNotMedia, temp_->At("bd.avi/BDMV"));

    for (const Case& c : cases) Check(c);
}

// A script that names itself would be read into itself over and over: it is
// refused at once, with nothing played and no memory taken.
TEST_F(BadMedia, AConcatScriptThatNamesItselfIsRefusedAtOnce) {
    const std::string self = temp_->Write("self.avi", "ffconcat version 1.0\nfile self.avi\n");
    OpenFile(Clip("clip320.avi"));  // the engine and its decoders are up before the measure
    ASSERT_EQ(ErrorTexts(), std::vector<std::string>{});
    Errors().clear();
    const bool measured = StartPeakMeasure();
    const long before = PeakRssKb();
    {
        OpenWatch opens(self);
        OpenFile(self);
        const long growth = PeakRssKb() - before;
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Не удаётся открыть файл «" + self + "»: " + kNotMedia + "."});
        EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());
        // Looked at and opened for the engine; read into itself, it was
        // opened once a level, some forty thousand times.
        EXPECT_LE(opens.Opens(), 4);
        if (measured) {
            std::cout << "[ NOTE     ] peak grew by " << growth << " kB\n";
            EXPECT_LT(growth, 32 * 1024) << "the script was read into itself";
        }
    }
    // And as every input: the box, nothing started, the next file plays.
    Check({"concat naming itself", self, Expect::Error, kNotMedia, self});
}

TEST_F(BadMedia, OddNamesOfAGoodClipPlay) {
    const char* names[] = {"name with spaces.avi", "new\nline.avi", "bytes \xFF\xFE.avi",
                           "-leading dash.avi",    "-",              "--help"};
    for (const char* name : names) Check({"odd name", Copy("clip320.avi", name), Expect::Plays, "", ""});
    // The same relative, as a name typed into the dialog.
    CurrentDir inside(temp_->Path());
    for (const char* name : names) Check({"odd relative name", name, Expect::Plays, "", ""});
}

TEST_F(BadMedia, ABrokenFileWithANameThatIsNotUtf8IsNamedReadably) {
    const std::string path = temp_->Write("broken \xFF\xFE.avi", RandomBytes(4096, 3));
    Check({"not UTF-8", path, Expect::Error, kNotMedia, temp_->Path() + "/broken яю.avi"});
}

TEST_F(BadMedia, NamesThatLookLikeProtocolsAreLocalFiles) {
    const std::string names[] = {"http://127.0.0.1:" + Port() + "/x.avi",
                                 "edl://" + Clip("clip320.avi"),
                                 "edl://clip.avi",
                                 "lavfi://testsrc",
                                 "av://lavfi:testsrc",
                                 "memory://hello",
                                 "file://x.avi"};
    // Where no such file is, the name is not found; the engine never sees it as a protocol.
    {
        CurrentDir inside(empty_->Path());
        for (const std::string& name : names)
            Check({"protocol-like", name, Expect::Error, kNotFound, empty_->Path() + "/" + name});
    }
    // Where one is, it plays.
    for (const std::string& name : names) Copy("clip320.avi", name);
    CurrentDir inside(temp_->Path());
    for (const std::string& name : names) Check({"protocol-like file", name, Expect::Plays, "", ""});
}

// --- The installed program, the input on its command line -----------------

QString XDoOutput(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Mapped windows of a process by their names.
QStringList WindowNames(qint64 pid) {
    QStringList names;
    const QString out = XDoOutput({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""});
    for (const QString& w : out.split('\n', Qt::SkipEmptyParts)) {
        const QString name = XDoOutput({"getwindowname", w});
        if (!name.isEmpty()) names << name;
    }
    return names;
}

QString WindowId(qint64 pid, const QString& name) {
    const QString out = XDoOutput({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""});
    for (const QString& w : out.split('\n', Qt::SkipEmptyParts))
        if (XDoOutput({"getwindowname", w}) == name) return w;
    return {};
}

QRect WindowGeometry(const QString& window) {
    int x = -1, y = -1, width = 0, height = 0;
    for (const QString& line : XDoOutput({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QStringList pair = line.split('=');
        if (pair.size() != 2) continue;
        if (pair[0] == "X") x = pair[1].toInt();
        if (pair[0] == "Y") y = pair[1].toInt();
        if (pair[0] == "WIDTH") width = pair[1].toInt();
        if (pair[0] == "HEIGHT") height = pair[1].toInt();
    }
    return x < 0 || y < 0 ? QRect() : QRect(x, y, width, height);
}

// Pure red pixels of a picture, as a style sheet below paints them, and the
// mean column they lie in (-1 with none).
std::pair<double, double> RedShareAndColumn(const QImage& picture) {
    long red = 0;
    double columns = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                ++red;
                columns += x;
            }
        }
    const double all = double(picture.width()) * picture.height();
    return {all > 0 ? red / all : 0.0, red > 0 ? columns / red : -1.0};
}

int ShownFrame() {
    return DecodeFrameNumber(ScreenArea(QRect(0, 0, 320, 240)));
}

class CommandLineRun : public BadMedia {
protected:
    struct Run {
        QStringList args;
        std::string shownName;  // the full path the captions name
        Expect expect;
        // For Error: looks at the box on screen before it is closed.
        std::function<void(const QImage& box)> inspectBox = {};
    };

    // Starts the program on the input: its error box or its picture playing;
    // then the box closed, a good clip opened through the dialog plays.
    void Check(const Run& r) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        ChildWatch watch;
        QProcess orvo;
        orvo.setProgram(QStringLiteral(ORVO_INSTALLED_BINARY));
        orvo.setArguments(r.args);
        orvo.setWorkingDirectory(QString::fromStdString(temp_->Path()));
        orvo.start();
        ASSERT_TRUE(orvo.waitForStarted(10000));
        const qint64 pid = orvo.processId();
        struct Kill {
            QProcess& p;
            ~Kill() {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(10000);
                }
            }
        } kill{orvo};

        const QString main = "Orvo Player 0.9 - [" + QString::fromStdString(r.shownName) + "]";
        const QString video = "Просмотр - [" + QString::fromStdString(r.shownName) + "]";
        QStringList windows;
        const auto others = [&] {
            QStringList rest = windows;
            rest.removeAll(main);
            rest.removeAll(video);
            return rest;
        };
        if (r.expect == Expect::Plays) {
            ASSERT_TRUE(WaitUntil([&] { return (windows = WindowNames(pid)).contains(video); }))
                << windows.join(", ").toStdString();
            ASSERT_TRUE(MoveItsControlWindowAside(pid));
            int first = -1;
            ASSERT_TRUE(WaitUntil([&] { return (first = ShownFrame()) >= 0; }));
            EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > first + 3; }));
            EXPECT_EQ(others(), QStringList{});
        } else {
            // The box: the one window besides the main window, captioned
            // with the program's name, and no picture.
            ASSERT_TRUE(WaitUntil([&] {
                windows = WindowNames(pid);
                return windows.contains(main) && !others().isEmpty();
            })) << windows.join(", ").toStdString();
            EXPECT_EQ(others(), QStringList{"orvo"});
            EXPECT_FALSE(windows.contains(video));
            const QString box = WindowId(pid, "orvo");
            ASSERT_FALSE(box.isEmpty());
            if (r.inspectBox) {
                const QRect area = WindowGeometry(box);
                ASSERT_FALSE(area.isEmpty());
                // Painted once mapped: the box's face is never black.
                QImage shown;
                ASSERT_TRUE(WaitUntil([&] {
                    shown = ScreenArea(area);
                    return shown.pixelColor(area.width() / 2, area.height() - 4) != QColor(Qt::black);
                }));
                r.inspectBox(shown);
            }
            RunTool("xdotool", {"windowfocus", "--sync", box});
            ASSERT_EQ(RunTool("xdotool", {"key", "Return"}), 0);
            ASSERT_TRUE(WaitUntil([&] { return WindowNames(pid) == QStringList{main}; }))
                << WindowNames(pid).join(", ").toStdString();
        }

        // The next command: Ctrl+O, a good clip's name, Enter; it opens and
        // play from the menu's keyboard shortcut plays it.
        const QString mainId = WindowId(pid, main);
        ASSERT_FALSE(mainId.isEmpty());
        RunTool("xdotool", {"windowfocus", "--sync", mainId});
        ASSERT_EQ(RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+o"}), 0);
        QString dialog;
        ASSERT_TRUE(WaitUntil([&] {
            for (const QString& name : WindowNames(pid))
                if (name != main && name != video) dialog = WindowId(pid, name);
            return !dialog.isEmpty();
        }));
        RunTool("xdotool", {"windowfocus", "--sync", dialog});
        ASSERT_TRUE(WaitUntil([&] { return XDoOutput({"getwindowfocus"}) == dialog; }));
        const QString good = QStringLiteral(ORVO_CLIPS_DIR "/clip320.avi");
        ASSERT_EQ(RunTool("xdotool", {"type", "--delay", "5", good}), 0);
        ASSERT_EQ(RunTool("xdotool", {"key", "Return"}), 0);
        const QString goodMain = "Orvo Player 0.9 - [" + good + "]";
        const QString goodVideo = "Просмотр - [" + good + "]";
        ASSERT_TRUE(WaitUntil([&] {
            windows = WindowNames(pid);
            windows.removeAll(goodVideo);
            return windows == QStringList{goodMain};
        })) << windows.join(", ").toStdString();
        const QString goodMainId = WindowId(pid, goodMain);
        RunTool("xdotool", {"windowfocus", "--sync", goodMainId});
        ASSERT_EQ(RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+s"}), 0);
        ASSERT_TRUE(WaitUntil([&] { return WindowNames(pid).contains(goodVideo); }));
        ASSERT_TRUE(MoveItsControlWindowAside(pid));
        int first = -1;
        ASSERT_TRUE(WaitUntil([&] { return (first = ShownFrame()) >= 0; }));
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > first + 3; })) << "the good clip did not play";
        EXPECT_FALSE(WindowNames(pid).contains("orvo")) << "an error box for the good clip";

        EXPECT_EQ(watch.ChildrenOf(pid), std::vector<std::string>{});
        EXPECT_EQ(listener_->Accepted(), 0);
        EXPECT_EQ(orvo.state(), QProcess::Running);
    }

};

TEST_F(CommandLineRun, EachBadInputShowsOneBoxAndEachGoodOnePlays) {
    const std::string url = "http://127.0.0.1:" + Port() + "/x.avi";
    const std::string fifo = temp_->At("cli-fifo.avi");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(temp_->At("cli-folder.avi"));
    const std::string odd = Copy("clip320.avi", "-cli odd\nname.avi");
    Copy("clip320.avi", "-");
    const Run runs[] = {
        {{QString::fromStdString(temp_->Write("cli-empty.avi", ""))}, temp_->At("cli-empty.avi"), Expect::Error},
        {{QString::fromStdString(temp_->Write("cli-random.mpg", RandomBytes(65536, 4)))},
         temp_->At("cli-random.mpg"), Expect::Error},
        {{QString::fromStdString(temp_->At("cli-folder.avi"))}, temp_->At("cli-folder.avi"), Expect::Error},
        {{QString::fromStdString(fifo)}, fifo, Expect::Error},
        // Relative, as typed: the name is a path in the working folder, not a URL.
        {{QString::fromStdString(url)}, temp_->At("http:/127.0.0.1:" + Port() + "/x.avi"), Expect::Error},
        {{"--", QString::fromStdString(odd)}, odd, Expect::Plays},
        {{"-"}, temp_->At("-"), Expect::Plays},
    };
    Form1->hide();
    for (const Run& r : runs) Check(r);
    Form1->show();
}

// An engine library without a function the device uses, or too old, found
// where the loader looks (tests/platform/FakeEngine.cpp): the program opens
// the file it is given with the engine's error box and goes on running.
TEST(EngineLibraryRun, AWantingLibraryGivesTheErrorBoxAndTheProgramGoesOn) {
    const std::pair<const char*, const char*> libraries[] = {
        {"partial", "has no mpv_hook_add"}, {"old", "has client API 1.109"}};
    const QString clip = QStringLiteral(ORVO_CLIPS_DIR "/clip320.avi");
    const QString main = "Orvo Player 0.9 - [" + clip + "]";
    Form1->hide();
    for (const auto& [kind, reason] : libraries) {
        SCOPED_TRACE(kind);
        QProcess orvo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_LIBRARY_PATH", QString(ORVO_FAKE_ENGINE_DIR "/") + kind);
        orvo.setProcessEnvironment(environment);
        orvo.start(QStringLiteral(ORVO_INSTALLED_BINARY), {clip});
        ASSERT_TRUE(orvo.waitForStarted(10000));
        const qint64 pid = orvo.processId();
        QStringList windows;
        ASSERT_TRUE(WaitUntil([&] {
            windows = WindowNames(pid);
            return windows.contains(main) && windows.contains("orvo");
        })) << windows.join(", ").toStdString();
        EXPECT_FALSE(windows.contains("Просмотр - [" + clip + "]"));
        RunTool("xdotool", {"windowfocus", "--sync", WindowId(pid, "orvo")});
        ASSERT_EQ(RunTool("xdotool", {"key", "Return"}), 0);
        EXPECT_TRUE(WaitUntil([&] { return WindowNames(pid) == QStringList{main}; }))
            << WindowNames(pid).join(", ").toStdString();
        EXPECT_EQ(orvo.state(), QProcess::Running);
        orvo.terminate();  // as a session's end does: the loop ends in order
        ASSERT_TRUE(orvo.waitForFinished(20000));
        EXPECT_EQ(orvo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(orvo.exitCode(), 0);
        EXPECT_TRUE(orvo.readAllStandardError().contains(reason));
    }
    Form1->show();
}

// Qt takes options of its own from whatever it is given: after "--" they
// are the name of a file, and the windows look as they always do.
TEST_F(CommandLineRun, QtOptionsAfterTheMarkerAreFileNames) {
    const std::string sheet = temp_->Write("red.qss", "* { background-color: #ff0000; color: #ff0000; }\n");
    std::vector<std::string> seen;
    const auto look = [&](const QImage& box) {
        const auto [share, column] = RedShareAndColumn(box);
        std::ostringstream line;
        line << box.width() << "x" << box.height() << " red " << share << " at " << column;
        seen.push_back(line.str());
        EXPECT_LT(share, 0.2) << "the box took the style sheet";
        // The red of the error sign stands left of the text, as the
        // language reads; right to left it would stand at the right.
        EXPECT_GE(column, 0);
        EXPECT_LT(column, box.width() / 2.0) << "the box is laid out right to left";
    };
    const Run runs[] = {
        {{"--", QString::fromStdString("-stylesheet=" + sheet)}, temp_->At("-stylesheet=" + sheet),
         Expect::Error, look},
        {{"--", "-reverse"}, temp_->At("-reverse"), Expect::Error, look},
    };
    Form1->hide();
    for (const Run& r : runs) Check(r);
    Form1->show();
    for (const std::string& s : seen) std::cout << "[ NOTE     ] box " << s << "\n";
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
