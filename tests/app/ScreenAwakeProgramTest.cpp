// The built program keeping the screen awake, and letting it go when it
// ends: quit by its close picture with a screen saver service on the bus,
// and on a bare X server, ended by a signal or killed outright.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/ChildProgram.h"
#include "support/PrivateBus.h"
#include "support/ScreenSaverStandIn.h"
#include "support/Weston.h"
#include "support/XSaver.h"

using namespace orvo::test;
using Methods = std::vector<std::string>;

namespace {

const QSize kControlWindow(423, 194);
constexpr std::uint32_t kWellPastTimeoutMs = 4000;  // the saver's timeout is 1 s

QString Clip(const char* name) { return QStringLiteral(ORVO_CLIPS_DIR "/") + name; }

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

QString XDoOutput(const QStringList& args) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    xdotool.waitForFinished(ChildProgram::kTimeoutMs);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

int XDo(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

QProcessEnvironment On(const PrivateBus& bus) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus.Address()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(bus.RuntimeDir()));
    return environment;
}

// Idle well past the timeout, and the saver still off.
bool HeldOff() {
    EXPECT_TRUE(WaitUntil([] { return x::Saver().SinceInputMs >= kWellPastTimeoutMs; }));
    return !x::Saver().On;
}

bool SaverComesOn() { return WaitUntil([] { return x::Saver().On; }); }

class ScreenAwakeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        x::SetSaverTimeout(1);
        x::ResetSaver();
    }
};

}  // namespace

TEST_F(ScreenAwakeProgram, TheCloseCrossWhilePlayingGivesTheInhibitionBack) {
    PrivateBus bus;
    ScreenSaverStandIn service(bus.Address());
    ASSERT_TRUE(service.Registered());
    ChildProgram player(QStringLiteral(ORVO_BINARY), {Clip("clip320-20s.avi")}, On(bus));
    ASSERT_TRUE(WaitUntil([&] { return service.Methods() == Methods{"Inhibit"}; }));
    EXPECT_EQ(service.Calls[0].Application, "Orvo Player");

    // The control window, out from under the video window, then a click on
    // its close cross, as a user makes it.
    QString window;
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList named = XDoOutput({"search", "--onlyvisible", "--pid", QString::number(player.Pid()),
                                             "--name", "^Orvo Player 0\\.9"})
                                      .split('\n', Qt::SkipEmptyParts);
        for (const QString& w : named)
            if (x::ClientRect(w.toUInt()).size() == kControlWindow) window = w;
        return !window.isEmpty();
    }));
    ASSERT_EQ(XDo({"windowmove", "--sync", window, "600", "500"}), 0);
    ASSERT_EQ(XDo({"mousemove", "--sync", "614", "514"}), 0);
    ASSERT_EQ(XDo({"click", "1"}), 0);
    EXPECT_TRUE(player.EndsWell());

    EXPECT_TRUE(WaitUntil([&] { return service.Methods() == Methods{"Inhibit", "UnInhibit"}; }))
        << service.Methods().size();
    if (service.Calls.size() == 2) {
        EXPECT_EQ(service.Calls[1].Cookie, service.Calls[0].Cookie);
    }
    EXPECT_EQ(service.Faults, std::vector<std::string>{});
    EXPECT_EQ(service.Outstanding, 0);
}

// A desktop ending the session before the service has answered: the cookie
// that comes still goes back.
TEST_F(ScreenAwakeProgram, EndedBeforeTheServiceAnswersItStillGivesTheCookieBack) {
    PrivateBus bus;
    ScreenSaverStandIn service(bus.Address());
    service.HoldAnswers = true;
    ChildProgram player(QStringLiteral(ORVO_BINARY), {Clip("clip320-20s.avi")}, On(bus));
    ASSERT_TRUE(WaitUntil([&] { return service.AnswersHeld() == 1; }));
    // Answered once the player is on its way out: its media controls have
    // left the bus.
    const QString controls = QStringLiteral("org.mpris.MediaPlayer2.orvo");
    QDBusConnection watcher = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), "watcher");
    QDBusConnectionInterface* names = watcher.interface();
    ASSERT_TRUE(WaitUntil([&] { return names->isServiceRegistered(controls).value(); }));
    player.process.terminate();
    ASSERT_TRUE(WaitUntil([&] { return !names->isServiceRegistered(controls).value(); }));
    service.AnswerHeld();
    EXPECT_TRUE(player.EndsWell());
    EXPECT_TRUE(WaitUntil([&] { return service.Methods() == Methods{"Inhibit", "UnInhibit"}; }));
    EXPECT_EQ(service.Faults, std::vector<std::string>{});
    EXPECT_EQ(service.Outstanding, 0);
    QDBusConnection::disconnectFromBus(watcher.name());
}

// With no session bus, and with one where no one owns the name; one player
// ends as the desktop ends it, the other is killed, and the X server lifts
// a dead client's suspend.
TEST_F(ScreenAwakeProgram, OnABareXServerTheSaverIsHeldOffUntilThePlayerEnds) {
    PrivateBus bus;
    QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
    noBus.remove("DBUS_SESSION_BUS_ADDRESS");
    struct Case {
        const char* What;
        QProcessEnvironment Environment;
        int Signal;
    };
    const Case cases[] = {{"no session bus", noBus, SIGTERM}, {"a bus without the service", On(bus), SIGKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        x::ResetSaver();
        ChildProgram player(QStringLiteral(ORVO_BINARY), {Clip("clip320-20s.avi")}, c.Environment);
        EXPECT_TRUE(HeldOff());
        ::kill(pid_t(player.Pid()), c.Signal);
        ASSERT_TRUE(WaitUntil([&] { return player.process.state() == QProcess::NotRunning; }));
        EXPECT_TRUE(SaverComesOn());
    }
}

// A Wayland session's desktop has the service: the player asks it, through
// XWayland as a Wayland client alike, and gives it back when it ends.
TEST_F(ScreenAwakeProgram, InAWaylandSessionTheServiceIsAskedAsOnX) {
    for (const bool xwayland : {true, false}) {
        SCOPED_TRACE(xwayland ? "through XWayland" : "as a Wayland client");
        Weston weston(xwayland);
        ASSERT_TRUE(weston.Started());
        PrivateBus bus;
        ScreenSaverStandIn service(bus.Address());
        QProcessEnvironment environment = weston.ClientEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus.Address()));
        if (!xwayland) environment.remove("DISPLAY");
        ChildProgram player(QStringLiteral(ORVO_BINARY), {Clip("clip320-20s.avi")}, environment);
        EXPECT_TRUE(WaitUntil([&] { return service.Methods() == Methods{"Inhibit"}; }));
        player.process.terminate();
        EXPECT_TRUE(player.EndsWell());
        EXPECT_TRUE(WaitUntil([&] { return service.Methods() == Methods{"Inhibit", "UnInhibit"}; }));
        EXPECT_EQ(service.Outstanding, 0);
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
