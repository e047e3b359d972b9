// Damaged copies of real encodes through the whole program: bytes flipped,
// files cut short, headers of one container on another's body, chunks
// repeated or zeroed, sizes and counts set to huge values (made at build time
// by scripts/make-mutations.py). Each copy is opened by the open command,
// played for about a second, sought to its middle, played on and stopped.
// It ends in one clear error box naming the file or in playback; it never
// kills or hangs the program, starts a process or reaches the network, and a
// good clip opens after it.
//
// ORVO_MUTATIONS_DIR names the copies' folder (its manifest.tsv lists them),
// ORVO_MUTATIONS_SAMPLE how many to play (0: all), chosen by
// ORVO_MUTATIONS_SAMPLE_SEED; ORVO_MUTATIONS_FROM skips the rows before it,
// so a long run can go on past a copy that ended the process.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "platform/forms/Dispatch.h"
#include "support/AppHarness.h"
#include "support/MediaInputs.h"
#include "support/NoEscape.h"

using namespace orvo::test;

namespace {

// One damaged copy, as the manifest names it and the script remakes it.
struct Copy {
    std::size_t row = 0;  // in the manifest, from 0
    std::string file;     // in the copies' folder
    std::string source;  // the encode it was made from, under its input folder
    std::string kind;    // flip, cut, swap, repeat, zero, huge
    std::string seed;
    std::string donor;   // swap: the file whose first bytes it took; "-" otherwise
    std::string what;    // what was done, in the script's words

    std::string Label() const { return source + " " + kind + " " + seed + (donor == "-" ? "" : " from " + donor); }
};

std::string Environment(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

std::vector<Copy> ReadManifest(const std::string& folder) {
    std::ifstream in(folder + "/manifest.tsv");
    std::vector<Copy> copies;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::istringstream row(line);
        Copy c;
        c.row = copies.size();
        std::getline(row, c.file, '\t');
        std::getline(row, c.source, '\t');
        std::getline(row, c.kind, '\t');
        std::getline(row, c.seed, '\t');
        std::getline(row, c.donor, '\t');
        std::getline(row, c.what);
        c.file = folder + "/" + c.file;
        copies.push_back(c);
    }
    return copies;
}

// As many of each kind, chosen by the seed, in the manifest's order.
std::vector<Copy> Sample(const std::vector<Copy>& all, std::size_t count, unsigned seed) {
    if (count == 0 || count >= all.size()) return all;
    std::map<std::string, std::vector<std::size_t>> byKind;
    for (std::size_t i = 0; i < all.size(); ++i) byKind[all[i].kind].push_back(i);
    std::mt19937 random(seed);
    for (auto& [kind, rows] : byKind) std::shuffle(rows.begin(), rows.end(), random);
    std::vector<std::size_t> chosen;
    for (std::size_t round = 0; chosen.size() < count; ++round)
        for (auto& [kind, rows] : byKind)
            if (round < rows.size() && chosen.size() < count) chosen.push_back(rows[round]);
    std::sort(chosen.begin(), chosen.end());
    std::vector<Copy> sample;
    for (std::size_t i : chosen) sample.push_back(all[i]);
    return sample;
}

// Ends the process with the copy's name when one copy takes far longer than
// the device's own waits allow (open 20 s, each seek and stop 10 s): the
// program hangs, and the run must say on which file.
class Watchdog {
public:
    static constexpr auto kLimit = std::chrono::seconds(120);

    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!quit_) {
                  if (!current_.empty() && std::chrono::steady_clock::now() - since_ > kLimit) {
                      std::fprintf(stderr, "[ HANG     ] %s: no end after %lld s\n", current_.c_str(),
                                   static_cast<long long>(kLimit.count()));
                      std::fflush(stderr);
                      std::abort();
                  }
                  wake_.wait_for(lock, std::chrono::milliseconds(200));
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Begin(const std::string& label) {
        std::lock_guard lock(mutex_);
        current_ = label;
        since_ = std::chrono::steady_clock::now();
    }
    void End() {
        std::lock_guard lock(mutex_);
        current_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::string current_;
    std::chrono::steady_clock::time_point since_;
    std::thread thread_;
};

// What became of one copy.
struct Outcome {
    std::vector<std::string> boxes;
    bool opened = false;
    bool moved = false;   // the position moved while playing
    qint64 seekMs = 0;    // the press on the track, seek and play included
};

// What a damaged file may be refused for: the causes of the open's box
// that say what is wrong with the file.
const std::set<std::string> kClearCauses = {kNotMedia, kNothing, kUnreadable, kDamaged,
                                            "это не видео- или аудиофайл"};

// The cause an open's box for the file gives; the whole text when it is not
// such a box.
std::string CauseIn(const std::string& box, const std::string& path) {
    const std::string named = OpenErrorText(path, "");
    const std::string head = named.substr(0, named.size() - 1);  // up to the cause
    if (box.rfind(head, 0) != 0 || box.back() != '.') return box;
    return box.substr(head.size(), box.size() - head.size() - 1);
}

// Plays on until the position has moved that many seconds, the file has
// ended, or it has had its chance; true when it moved at all.
bool PlayAbout(double seconds) {
    orvo::MediaDevice* device = Form1->MediaPlayer1;
    const int from = device->Position();
    const int units = std::max(1, int(seconds * device->UnitsPerSecond()));
    WaitUntil([&] { return device->Position() - from >= units || Form1->Label2->Caption() == "Стоп"; },
              int(seconds * 1000) + 2000);
    return device->Position() != from;
}

Outcome PlayCopy(const std::string& path) {
    Outcome o;
    Errors().clear();
    OpenFile(path);
    o.opened = Form1->MediaPlayer1->IsOpen();
    if (o.opened) {
        Form1->SpeedButton2->Click();
        o.moved = PlayAbout(1.0);
        // A press in the middle of the track: seek there and play on.
        QElapsedTimer seek;
        seek.start();
        orvo::forms::Dispatch([] {
            const int middle = (Form1->Shape1->Width() - Form1->Shape2->Width()) / 2;
            Form1->Shape1MouseDown(Form1->Shape1, orvo::forms::MouseButton::Left, 0, middle, 4);
        });
        o.seekMs = seek.elapsed();
        o.moved = PlayAbout(0.5) || o.moved;
        if (Form1->SpeedButton4->Enabled()) Form1->SpeedButton4->Click();
    }
    o.boxes = ErrorTexts();
    return o;
}

class MutatedMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() { watchdog_ = new Watchdog; }
    static void TearDownTestSuite() {
        delete watchdog_;
        watchdog_ = nullptr;
    }
    void TearDown() override { Form2->hide(); }

    // One copy through the program, then a good clip: what it showed, and
    // that nothing else happened on the way.
    Outcome Check(const Copy& c) {
        SCOPED_TRACE(c.Label() + " (" + c.what + "): " + c.file);
        std::fprintf(stderr, "[ COPY     ] row %zu: %s | %s\n", c.row, c.file.c_str(), c.Label().c_str());
        std::fflush(stderr);
        watchdog_->Begin(c.file + " | " + c.Label());
        Outcome o;
        {
            ChildWatch watch;
            o = PlayCopy(c.file);
            EXPECT_EQ(watch.Children(), std::vector<std::string>{});
            EXPECT_EQ(NetworkSockets(), std::vector<std::string>{});
        }
        // What became of it, in a word: its box's cause, or whether it played.
        const std::string result = !o.boxes.empty() ? CauseIn(o.boxes[0], c.file)
                                   : o.moved        ? "played"
                                                    : "opened, the position never moved";
        std::fprintf(stderr, "[ RESULT   ] %s\n", result.c_str());
        ++tally_[result];
        EXPECT_LE(o.boxes.size(), 1u) << "more than one box";
        if (!o.boxes.empty()) {
            EXPECT_NE(result, kNoAnswer) << "the engine hung on the open";
            EXPECT_TRUE(kClearCauses.count(result)) << "not one of the open's clear boxes: " << o.boxes[0];
            EXPECT_FALSE(o.opened) << "an error box, yet the file is open";
        } else {
            EXPECT_TRUE(o.opened);
        }
        // The device's own wait for a seek is 10 s: a press that took as
        // long waited out an engine that did not answer.
        EXPECT_LT(o.seekMs, 10000) << "the engine did not answer the seek";

        // The next command: a good clip opens.
        Errors().clear();
        OpenFile(Clip("clip320.avi"));
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{}) << "the good clip after it";
        EXPECT_TRUE(Form1->MediaPlayer1->IsOpen());
        watchdog_->End();
        return o;
    }

    void CheckAll(const std::vector<Copy>& copies) {
        for (const Copy& c : copies) Check(c);
        // And the program still plays.
        Errors().clear();
        OpenFile(Clip("clip320.avi"));
        EXPECT_TRUE(PlaysOn()) << "the good clip at the end did not play";
        EXPECT_EQ(ErrorTexts(), std::vector<std::string>{});
        for (const auto& [what, count] : tally_) std::cout << "[ NOTE     ] " << count << " " << what << "\n";
        tally_.clear();
    }

    static Watchdog* watchdog_;
    std::map<std::string, int> tally_;
};

Watchdog* MutatedMedia::watchdog_ = nullptr;

TEST_F(MutatedMedia, DamagedCopiesOfTheLibraryEachPlayOrShowOneBox) {
    // Absolute, as the box names the file.
    const std::string folder = std::filesystem::absolute(Environment("ORVO_MUTATIONS_DIR", ORVO_MUTATIONS_DIR));
    std::vector<Copy> all = ReadManifest(folder);
    ASSERT_FALSE(all.empty()) << "no copies in " << folder;
    const std::size_t from = std::stoul(Environment("ORVO_MUTATIONS_FROM", "0"));
    all.erase(all.begin(), all.begin() + std::min(from, all.size()));
    const std::vector<Copy> copies = Sample(all, std::stoul(Environment("ORVO_MUTATIONS_SAMPLE", "0")),
                                            unsigned(std::stoul(Environment("ORVO_MUTATIONS_SAMPLE_SEED", "1"))));
    std::cout << "[ NOTE     ] " << copies.size() << " of " << all.size() << " copies in " << folder << "\n";
    CheckAll(copies);
}

// Copies that found a fault, remade by the script from the clips with the
// mutation and seed that found them, and what each does now: the cause of
// its box, or empty where it plays.
struct Found {
    const char* source;  // under the clips' folder
    const char* kind;
    int seed;
    const char* fault;   // what it did
    std::string now;
};

const Found kFound[] = {
    {"formats/ogg.ogv", "huge", 16,
     "theora.FMBH=8000, a picture 262144 rows high that the decoder refuses, with good sound: the "
     "box read \"ошибка воспроизведения (something happened)\"",
     kDamaged},
};

TEST_F(MutatedMedia, CopiesThatFoundFaultsDoWhatTheyShould) {
    TempDir made("orvo-mutated");
    for (const Found& f : kFound) {
        SCOPED_TRACE(f.fault);
        const std::string file = made.At(std::string(f.kind) + "-" + std::to_string(f.seed) + "-" +
                                         std::filesystem::path(f.source).filename().string());
        QProcess script;
        script.start(ORVO_PYTHON, {ORVO_SOURCE_DIR "/scripts/make-mutations.py", "--one",
                                   QString::fromStdString(Clip(f.source)), f.kind, QString::number(f.seed),
                                   QString::fromStdString(file)});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        const std::string what = script.readAllStandardOutput().trimmed().toStdString();
        const Outcome o = Check({0, file, f.source, f.kind, std::to_string(f.seed), "-", what});
        if (f.now.empty())
            EXPECT_TRUE(o.boxes.empty() && o.moved) << "does not play";
        else
            EXPECT_EQ(o.boxes, std::vector<std::string>{OpenErrorText(file, f.now)});
    }
}

}  // namespace

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
