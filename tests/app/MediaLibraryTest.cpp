// The files people have (scripts/make-library.sh, listed in rows.tsv), each
// played by the real program: the program lives, the video window takes the
// picture's display size (aspect and rotation applied) and the full screen
// fits it, the picture is the clip's own frame, and an exact seek shows the
// frame asked for; or the file is refused with one box and the next plays.
//
// The rows run in child processes, each the program's own start-up under an
// X server of its own, so a row that kills or hangs the engine is named and
// the rows after it still run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "common/Geometry.h"
#include "support/AppHarness.h"
#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/LibraryRows.h"
#include "support/Screen.h"
#include "support/SurfacePicture.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

using Row = LibraryRow;

std::vector<Row> LibraryRows() { return orvo::test::LibraryRows(ORVO_LIBRARY_DIR); }

QSize Size(const std::string& text) {
    const auto wh = Split(text, 'x');
    return wh.size() == 2 ? QSize(std::stoi(wh[0]), std::stoi(wh[1])) : QSize();
}

QImage Shown() { return ShownPicture(Form1->MediaPlayer1->Surface()); }

// Waits until the picture shows `frame` (as far as its bars can).
bool ShowsFrame(int frame, FrameBars& seen) {
    return WaitUntil([&] {
        seen = ReadFrameBars(Shown());
        return seen.value >= 0 && seen.mask != 0 && (seen.value & seen.mask) == (frame & seen.mask);
    }, 10000);
}

// Play: the position runs on a few frames (or milliseconds), and a picture
// that carries its bars shows two frames of the clip or more (the first
// look may still see a frame drawn at the size before).
bool PlaysOn(bool picture = false) {
    Form1->SpeedButton2->Click();
    const int enough = std::min(5, std::max(Form1->MediaLength - 1, 1));
    // The end may come and the tick rewind before a look: what was seen counts.
    int furthest = 0;
    std::set<int> frames;
    const bool ran = WaitUntil([&] {
        const int shown = ReadFrameBars(Shown()).value;
        if (shown >= 0 && shown < Form1->MediaLength) frames.insert(shown);
        furthest = std::max(furthest, Form1->MediaPlayer1->Position());
        return furthest >= enough && (!picture || frames.size() >= 2);
    });
    Form1->SpeedButton4->Click();
    return ran;
}

void CheckPicture(const Row& row, QSize display) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const bool fits = display.width() <= screen.width() && display.height() <= screen.height();
    EXPECT_EQ(QSize(Form1->VideoWidth, Form1->VideoHeight), display) << "the picture's size";
    Form1->SpeedButton2->Click();
    EXPECT_EQ(Form2->size(), display) << "the video window";
    EXPECT_EQ(Form2->Panel1->size(), display);
    FrameBars seen;
    if (fits) {
        EXPECT_TRUE(WaitUntil([&] { return (seen = ReadFrameBars(Shown())).value >= 0 && seen.mask != 0; }, 10000))
            << "no frame code on the picture";
    }
    Form1->SpeedButton4->Click();

    const int frame = row.seek == "-" ? -1 : std::stoi(row.seek);
    const int shows = row.shows == "-" ? -1 : std::stoi(row.shows);
    if (frame >= 0) Form1->MediaPlayer1->SetPosition(frame);
    if (fits && shows >= 0) {
        EXPECT_TRUE(ShowsFrame(shows, seen)) << "after a seek to " << frame << ": " << seen.value << " (bits "
                                             << seen.mask << ")";
    }

    // The long form: exact seeks to every position, in a scattered order.
    // Past the clip's last frame (a container's length may count a frame or
    // two more than it holds) the last frame shows. Not for clips whose
    // frames are dropped on purpose. (A seek to the length itself would be
    // the end, which the next tick stops and rewinds.)
    const bool everyFrame = row.name.find("vfr") == std::string::npos;
    if (fits && shows == frame && everyFrame && qEnvironmentVariableIsSet("ORVO_LIBRARY_SWEEP")) {
        const int length = Form1->MediaLength;
        Form1->MediaPlayer1->SetPosition(length - 1);
        // The frame shown until then is the one asked for before.
        ASSERT_TRUE(WaitUntil([&] { return (seen = ReadFrameBars(Shown())).value > shows; }))
            << "no last frame after a seek to " << length - 1 << ": " << seen.value;
        const int last = seen.value;
        const int stride = length % 7 ? 7 : 1;
        for (int k = 0; k < length; ++k) {
            const int target = k * stride % length;
            Form1->MediaPlayer1->SetPosition(target);
            EXPECT_TRUE(ShowsFrame(std::min(target, last), seen)) << "after a seek to " << target << ": " << seen.value;
        }
        Form1->MediaPlayer1->SetPosition(frame);
    }

    // The full screen fits the display size, and shows the same frame.
    Form2->N7Click(Form2);
    const orvo::PanelFit fit = orvo::FitFullScreen(Form2->width(), Form2->height(), display.width(), display.height());
    EXPECT_EQ(Form2->Panel1->geometry(), QRect(fit.Left, fit.Top, fit.Width, fit.Height)) << "the full-screen fit";
    const bool onScreen = fit.Left >= 0 && fit.Top >= 0;
    if (shows >= 0 && onScreen) {
        EXPECT_TRUE(ShowsFrame(shows, seen)) << "full screen, after a seek to " << frame << ": " << seen.value;
    }
    Form2->N7Click(Form2);
    EXPECT_TRUE(PlaysOn(fits)) << "did not play on";
}

// One row in this program; the failures it adds are the row's.
void CheckRow(const Row& row) {
    SCOPED_TRACE(row.name + " (" + row.container + ", " + row.codec + ")");
    Errors().clear();
    OpenFile(std::string(ORVO_LIBRARY_DIR "/") + row.name);
    if (row.outcome == "refused") {
        EXPECT_EQ(Errors().size(), 1u) << "one box";
        EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());
        Errors().clear();
        OpenFile(Clip("clip320.avi"));
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{});
        EXPECT_TRUE(PlaysOn()) << "the good clip after it did not play";
        return;
    }
    ASSERT_EQ(ErrorTexts(), std::vector<std::string>{});
    const QSize display = Size(row.display);
    EXPECT_EQ(Form1->MediaPlayer1->HasVideo(), display.isValid());
    if (display.isValid())
        CheckPicture(row, display);
    else
        EXPECT_TRUE(PlaysOn()) << "the sound did not play";
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{});
}

// The child: the rows it is given, one after the other, each announced
// before and after so that the parent knows which one died.
TEST(LibraryRow, EachIsShownOrRefused) {
    const auto lines = Split(qEnvironmentVariable("ORVO_LIBRARY_ROWS").toStdString(), '\n');
    for (const std::string& line : lines) {
        const Row row = ParseLibraryRow(line);
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        std::cout << "ROW-START " << row.name << std::endl;
        QElapsedTimer timer;
        timer.start();
        CheckRow(row);
        Form2->hide();
        const int after = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        std::cout << "ROW-END " << row.name << (after == before ? " PASS" : " FAIL") << " " << timer.elapsed()
                  << " ms" << std::endl;
    }
}

// The parent: children under X servers of their own, side by side, each
// given a share of the rows; a child that dies or hangs is started again on
// the rows after the one it was playing.
struct Outcome {
    std::string verdict;  // PASS, FAIL, died, hung
    std::string output;
    int ms = 0;
};

class Child {
public:
    explicit Child(std::vector<Row> rows) : rows_(std::move(rows)) { Start(); }

    bool Done() const { return next_ >= rows_.size() && process_.state() == QProcess::NotRunning; }

    // Reads what the child said; restarts it past a row it died on.
    void Poll(std::map<std::string, Outcome>& outcomes) {
        process_.waitForReadyRead(100);
        output_ += process_.readAll().toStdString();
        for (std::size_t end; (end = output_.find('\n')) != std::string::npos; output_.erase(0, end + 1)) {
            const std::string line = output_.substr(0, end);
            log_ += line + "\n";
            if (line.rfind("ROW-START ", 0) == 0) {
                current_ = line.substr(10);
                log_ = line + "\n";
                started_ = QDateTime::currentMSecsSinceEpoch();
            } else if (line.rfind("ROW-END ", 0) == 0) {
                const auto words = Split(line, ' ');
                outcomes[words[1]] = {words[2], log_, words.size() > 3 ? std::stoi(words[3]) : 0};
                current_.clear();
                ++next_;
            }
        }
        const bool hung = !current_.empty() && QDateTime::currentMSecsSinceEpoch() - started_ > kRowMs;
        if (hung) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        if (process_.state() != QProcess::NotRunning) return;
        output_ += process_.readAll().toStdString();
        if (!current_.empty() || next_ == startedAt_) {
            // Died inside a row, or before its first one.
            const std::string name = current_.empty() ? rows_[next_].name : current_;
            const std::string how = hung ? "hung"
                                    : process_.exitStatus() == QProcess::CrashExit
                                        ? "died"
                                        : "ended with " + std::to_string(process_.exitCode());
            outcomes[name] = {how, log_ + output_};
            current_.clear();
            ++next_;
        }
        if (next_ < rows_.size()) Start();
    }

private:
    static constexpr qint64 kRowMs = 60000;

    void Start() {
        std::string lines;
        for (std::size_t i = next_; i < rows_.size(); ++i) lines += (lines.empty() ? "" : "\n") + rows_[i].line;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVO_LIBRARY_ROWS", QString::fromStdString(lines));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ORVO_XVFB_SCREEN", "1920x1200x24");
        env.remove("DISPLAY");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("bash", {ORVO_SOURCE_DIR "/scripts/with-xvfb.sh", QCoreApplication::applicationFilePath(),
                                "--gtest_filter=LibraryRow.*"});
        process_.waitForStarted(10000);
        startedAt_ = next_;
        output_.clear();
        log_.clear();
    }

    std::vector<Row> rows_;
    std::size_t next_ = 0;
    std::size_t startedAt_ = 0;  // next_ when the child was started
    QProcess process_;
    std::string output_, log_, current_;
    qint64 started_ = 0;
};

TEST(MediaLibrary, EveryRowIsShownOrRefusedAndNoneKillsOrHangsTheProgram) {
    std::vector<Row> rows = LibraryRows();
    const QString only = qEnvironmentVariable("ORVO_LIBRARY_ONLY");  // a row's name, to look at one
    if (!only.isEmpty())
        std::erase_if(rows, [&](const Row& r) { return r.name != only.toStdString(); });
    ASSERT_FALSE(rows.empty()) << "no rows in " ORVO_LIBRARY_DIR "/rows.tsv";

    const int children = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    std::vector<std::unique_ptr<Child>> running;
    for (int c = 0; c < children; ++c) {
        std::vector<Row> share;
        for (std::size_t i = c; i < rows.size(); i += children) share.push_back(rows[i]);
        if (!share.empty()) running.push_back(std::make_unique<Child>(std::move(share)));
    }
    std::map<std::string, Outcome> outcomes;
    while (std::any_of(running.begin(), running.end(), [](const auto& c) { return !c->Done(); }))
        for (auto& child : running) child->Poll(outcomes);

    int passed = 0;
    for (const Row& row : rows) {
        const auto found = outcomes.find(row.name);
        if (found == outcomes.end()) {
            ADD_FAILURE() << row.name << ": never played";
        } else if (found->second.verdict == "PASS") {
            ++passed;
        } else {
            ADD_FAILURE() << row.name << " (" << row.container << ", " << row.codec << "): "
                          << (found->second.verdict == "FAIL" ? "failed" : "the program " + found->second.verdict)
                          << "\n" << found->second.output;
        }
    }
    std::cout << "[ NOTE     ] " << passed << " of " << rows.size() << " rows passed by " << running.size()
              << " programs side by side; the slowest:";
    std::vector<std::pair<int, std::string>> slow;
    for (const auto& [name, outcome] : outcomes) slow.emplace_back(outcome.ms, name);
    std::sort(slow.rbegin(), slow.rend());
    for (std::size_t i = 0; i < std::min<std::size_t>(slow.size(), 5); ++i)
        std::cout << " " << slow[i].second << " " << slow[i].first << " ms";
    std::cout << "\n";
}

// The red square make-library.sh puts in the upright picture's top-left
// corner, above the bars' reading row: which corners of the shown picture
// carry it tells which way up and which way round it is.
bool Red(QRgb p) { return qRed(p) > 160 && qGreen(p) < 96 && qBlue(p) < 96; }

struct Corners {
    bool topLeft, topRight, bottomLeft, bottomRight;
    int Count() const { return topLeft + topRight + bottomLeft + bottomRight; }
};

Corners MarkedCorners(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    const int left = w / 10, right = w - 1 - w / 10, top = h / 16, bottom = h - 1 - h / 16;
    return {Red(picture.pixel(left, top)), Red(picture.pixel(right, top)), Red(picture.pixel(left, bottom)),
            Red(picture.pixel(right, bottom))};
}

struct PhoneClipCase {
    const char* name;
    QSize display;
};

void PrintTo(const PhoneClipCase& c, std::ostream* out) { *out << c.name; }

class PhoneClip : public ::testing::TestWithParam<PhoneClipCase> {};

// As the user meets it: "orvo clip.mp4" on a clip from a phone, held upright
// or turned.
TEST_P(PhoneClip, TheProgramShowsItUprightAtItsTurnedSizeAndPlaysOn) {
    const QString clip = QStringLiteral(ORVO_LIBRARY_DIR "/") + GetParam().name;
    const QSize display = GetParam().display;
    ChildProgram orvo(ORVO_BINARY, {clip}, QProcessEnvironment::systemEnvironment(), QProcess::MergedChannels);
    const std::string title = "Просмотр - [" + clip.toStdString() + "]";
    const auto videoWindow = [&]() -> xcb_window_t {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(orvo.Pid()), "--name", ""});
        search.waitForFinished(10000);
        for (const QByteArray& id : search.readAllStandardOutput().split('\n'))
            if (!id.isEmpty() && x::Text(id.toUInt(), "_NET_WM_NAME") == title) return id.toUInt();
        return 0;
    };
    xcb_window_t window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = videoWindow()) || orvo.process.state() != QProcess::Running; }));
    ASSERT_EQ(orvo.process.state(), QProcess::Running) << "the program died:\n"
                                                       << orvo.process.readAll().toStdString();
    // Named at the open, sized by the play that follows it.
    QRect shown;
    EXPECT_TRUE(WaitUntil([&] { return (shown = x::ClientRect(window)).size() == display; }))
        << "the video window is " << shown.width() << " x " << shown.height();
    // Upright, the clip's own bars, moving on: a picture turned the wrong way
    // shows its bars in the reverse order, numbers the clip does not have.
    const int frames = 25;
    int first = -1, later = -1;
    ASSERT_TRUE(WaitUntil([&] { return (first = DecodeFrameNumber(ScreenArea(shown))) >= 0; }))
        << "no frame code on the screen";
    EXPECT_LT(first, frames);
    EXPECT_TRUE(WaitUntil([&] { return (later = DecodeFrameNumber(ScreenArea(shown))) > first; }))
        << "stood at " << first << ", then " << later;
    EXPECT_LT(later, frames);
    // The corner mark where the upright picture has it, and nowhere else, on
    // a whole picture of the clip (the first ones on the screen may still be
    // half drawn).
    QImage picture;
    Corners marked{};
    EXPECT_TRUE(WaitUntil([&] {
        picture = ScreenArea(shown);
        marked = MarkedCorners(picture);
        return DecodeFrameNumber(picture) >= 0 && marked.Count() == 1;
    })) << "no picture on the screen with one corner marked";
    EXPECT_TRUE(marked.topLeft) << "the mark shows at top left " << marked.topLeft << ", top right "
                                << marked.topRight << ", bottom left " << marked.bottomLeft << ", bottom right "
                                << marked.bottomRight;
    if (::testing::Test::HasFailure())
        picture.save(x::ShotName(QStringLiteral("phone-clip-") + QString::fromLatin1(GetParam().name)));
    EXPECT_EQ(orvo.process.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, PhoneClip,
    ::testing::Values(PhoneClipCase{"mp4-rotate-90.mp4", {360, 640}}, PhoneClipCase{"mp4-rotate-180.mp4", {360, 640}},
                      PhoneClipCase{"mp4-rotate-270.mp4", {360, 640}},
                      // Cut to 8 bits and turned: both filters in one list.
                      PhoneClipCase{"mp4-hevc10-720p-rotate-90.mp4", {1280, 720}}),
    [](const ::testing::TestParamInfo<PhoneClipCase>& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

}  // namespace

// The rows' children run the program's start-up; the tests above run in a
// plain application.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("ORVO_LIBRARY_ROWS")) {
        ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
        return RunTestsInApplication(argc, argv);
    }
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
