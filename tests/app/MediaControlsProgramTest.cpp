// The built program started as a desktop starts it, with its media controls
// on a private session bus, or with no session bus at all.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/MprisClient.h"
#include "support/NoEscape.h"
#include "support/PrivateBus.h"
#include "support/Screen.h"

using namespace orvo::test;

namespace {

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.orvo");
const QRect kPicture(0, 0, 320, 240);  // where play puts the video window of a 320 x 240 clip

QString Clip(const char* name) { return QStringLiteral(ORVO_CLIPS_DIR "/") + name; }

// QTest::qWaitFor keeps processing Qt events between checks, so this process stays responsive
// while it waits. The condition runs many times and must be cheap to repeat; false means the time
// ran out with it still unmet.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Read off the screen itself, so whatever covers that area spoils the number.
int ShownFrame() { return DecodeFrameNumber(ScreenArea(kPicture)); }


// Later inserts replace inherited values, which keeps a player off the desktop's own bus and
// runtime folder.
QProcessEnvironment On(const PrivateBus& bus) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus.Address()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(bus.RuntimeDir()));
    return environment;
}

// Processes other than except whose environment names the runtime folder:
// anything the player started, detached or not.
std::vector<std::string> ProcessesIn(const std::string& runtime, pid_t except) {
    std::vector<std::string> found;
    const std::string mark = "XDG_RUNTIME_DIR=" + runtime;
    DIR* proc = ::opendir("/proc");
    // If /proc cannot be opened, the loop never runs and the result is empty.
    while (const dirent* entry = proc ? ::readdir(proc) : nullptr) {
        // strtol gives 0 for names that do not start with a number, such as "self", and those are
        // skipped.
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        if (pid <= 0 || pid == except) continue;
        // An environment that cannot be read, because the process has ended or belongs to another
        // user, comes out empty and matches nothing.
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/environ", std::ios::binary);
        const std::string environ((std::istreambuf_iterator<char>(in)), {});
        for (std::size_t at = 0; at < environ.size();) {
            // Entries end in a zero byte. For "A=1\0B=2\0" the entries start at 0 and 4, then at
            // reaches 8, the size, and the loop stops. Without a final zero byte, find gives npos
            // and min cuts it to the size.
            const std::size_t end = std::min(environ.find('\0', at), environ.size());
            // The whole entry must match, so a folder whose path merely begins with this one does
            // not count.
            if (environ.compare(at, end - at, mark) == 0) {
                found.push_back(entry->d_name);
                break;
            }
            at = end + 1;
        }
    }
    if (proc) ::closedir(proc);
    return found;
}

}  // namespace

TEST(MediaControlsProgram, ASecondPlayerTakesANameOfItsOwnAndBothQuitOverTheBus) {
    PrivateBus bus;
    const QString address = QString::fromStdString(bus.Address());
    MprisClient first(address, kName);
    QDBusConnectionInterface* names = first.Bus().interface();

    ChildProgram one(QStringLiteral(ORVO_BINARY), {}, On(bus), QProcess::MergedChannels);
    // The second player may start only once the first owns the plain name; otherwise either could
    // take it.
    ASSERT_TRUE(WaitUntil([&] { return names->isServiceRegistered(kName).value(); }));
    EXPECT_EQ(names->servicePid(kName).value(), uint(one.Pid()));

    ChildProgram two(QStringLiteral(ORVO_BINARY), {Clip("clip320.avi")}, On(bus), QProcess::MergedChannels);
    // A process id of 4242 gives the suffix ".instance4242".
    const QString instance = kName + QStringLiteral(".instance") + QString::number(two.Pid());
    ASSERT_TRUE(WaitUntil([&] { return names->isServiceRegistered(instance).value(); }));
    EXPECT_EQ(names->servicePid(instance).value(), uint(two.Pid()));
    EXPECT_EQ(names->servicePid(kName).value(), uint(one.Pid()));

    // Each name answers for its own player: the second plays its file.
    MprisClient second(address, instance);
    EXPECT_EQ(second.Root("Identity").toString(), "Orvo Player");
    EXPECT_TRUE(WaitUntil([&] { return second.Player("PlaybackStatus").toString() == "Playing"; }));
    EXPECT_EQ(second.Metadata().value("xesam:title").toString(), "clip320.avi");
    EXPECT_EQ(first.Player("PlaybackStatus").toString(), "Stopped");
    // The first player was started without a file, so it has nothing to play.
    EXPECT_FALSE(first.Player("CanPlay").toBool());

    // Quit ends each as its close picture does; the names go with them.
    second.Call(kMprisRoot, "Quit");
    EXPECT_TRUE(two.EndsWell());
    first.Call(kMprisRoot, "Quit");
    EXPECT_TRUE(one.EndsWell());
    // The bus handles a closed connection on its own schedule, so the names are polled for.
    EXPECT_TRUE(WaitUntil([&] {
        return !names->isServiceRegistered(kName).value() && !names->isServiceRegistered(instance).value();
    }));
}

TEST(MediaControlsProgram, WithoutASessionBusThePlayerPlaysAndStartsNone) {
    // A runtime folder with no bus in it, and no bus address.
    std::string runtime = (std::filesystem::temp_directory_path() / "orvo-nobus-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so from here on runtime holds the real path.
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    // D-Bus clients can fall back to a socket named "bus" in the runtime folder, so clearing the
    // address alone would not rule out the desktop's bus.
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));

    {
        ChildProgram player(QStringLiteral(ORVO_BINARY), {Clip("clip320.avi")}, environment, QProcess::MergedChannels);
        ChildWatch children(player.Pid());
        ASSERT_TRUE(MoveItsControlWindowAside(player));
        int first = -1;
        ASSERT_TRUE(WaitUntil([&] { return (first = ShownFrame()) >= 0; }));
        // Progress is measured from the first readable frame: if that was 2, the picture must
        // reach at least 6.
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > first + 3; }));

        EXPECT_EQ(children.Children(), std::vector<std::string>{});
        // The scan sees the player itself, and nothing else.
        EXPECT_EQ(ProcessesIn(runtime, 0), std::vector<std::string>{std::to_string(player.Pid())});
        EXPECT_FALSE(std::filesystem::exists(runtime + "/bus"));

        player.process.terminate();
        EXPECT_TRUE(player.EndsWell());
    }
    // The player has gone out of scope by now, so a match here would be a process that outlived
    // it.
    EXPECT_EQ(ProcessesIn(runtime, 0), std::vector<std::string>{});
    std::filesystem::remove_all(runtime);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The screen reads and the event processing in WaitUntil need an application object, which
    // must outlive the tests.
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
