// The screen kept awake while a picture plays, on a private session bus with
// a stand-in screen saver service, and on the X server (Xvfb) where no one
// owns that name. The player runs in this process on the real device and
// clips, driven by real clicks on its pictures.
#include <gtest/gtest.h>

#include <QCursor>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "app/ScreenAwake.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"
#include "support/PrivateBus.h"
#include "support/ScreenSaverStandIn.h"
#include "support/XSaver.h"

using namespace orvo::test;
using Holding = ScreenAwake::Holding;
using Methods = std::vector<std::string>;

namespace {

constexpr int kSaverTimeoutS = 1;
// Idle this long, a saver that is not held off has long come on.
constexpr std::uint32_t kWellPastTimeoutMs = 4000;

PrivateBus* g_bus = nullptr;
std::string g_startedMark;  // made if the bus ever starts a screen saver service
std::unique_ptr<ScreenAwake> g_awake;

class AwakeOnTheBus : public ::testing::Environment {
    void SetUp() override {
        // Clear of the video window, which play puts at the top-left corner.
        Form1->SetLeft(600);
        Form1->SetTop(540);
        x::SetSaverTimeout(kSaverTimeoutS);
        g_awake = std::make_unique<ScreenAwake>();
    }
    void TearDown() override { g_awake.reset(); }
};

// A click on the picture where the user makes it, through the X server.
void Press(QWidget* picture) {
    ASSERT_TRUE(picture->isVisible());
    x::ResetSaver();
    ASSERT_EQ(XMoveTo(picture->mapToGlobal(picture->rect().center())), 0);
    ASSERT_EQ(XDo({"click", "1"}), 0);
}

void Play() {
    Press(Form1->Image3);
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Игра"; }));
}
void PauseToggle() {
    const std::string before = Form1->Label2->Caption();
    Press(Form1->Image4);
    ASSERT_TRUE(WaitUntil([&] { return Form1->Label2->Caption() != before; }));
}
void Stop() {
    Press(Form1->Image5);
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Стоп"; }));
}

// Each test starts stopped, holding nothing.
void ToStoppedLayout() {
    if (Form1->MediaPlayer1->Mode() == orvo::MediaMode::Paused) Form1->SpeedButton3->Click();
    if (Form1->SpeedButton4->Enabled()) Form1->SpeedButton4->Click();
    EXPECT_TRUE(WaitUntil([] { return g_awake->Held() == Holding::Nothing; }));
}

class ScreenSaverService : public ::testing::Test {
protected:
    void SetUp() override {
        ToStoppedLayout();
        service = std::make_unique<ScreenSaverStandIn>(g_bus->Address(), Paths());
        ASSERT_TRUE(service->Registered());
        service->Refuse = Refuses();
    }
    void TearDown() override {
        ToStoppedLayout();
        service.reset();
        EXPECT_FALSE(std::filesystem::exists(g_startedMark)) << "the bus was made to start a service";
    }
    virtual QStringList Paths() const { return {QStringLiteral("/org/freedesktop/ScreenSaver")}; }
    virtual bool Refuses() const { return false; }

    // The calls come, and no more follow over a few ticks.
    void ExpectCalls(const Methods& methods) {
        EXPECT_TRUE(WaitUntil([&] { return service->Calls.size() >= methods.size(); }));
        WaitTicks(3);
        EXPECT_EQ(service->Methods(), methods);
    }

    // Every inhibition asked for the player with a reason, each cookie
    // given back the one that was given.
    void ExpectWellFormed(const char* path = "/org/freedesktop/ScreenSaver") {
        uint given = 0;
        for (const auto& call : service->Calls) {
            EXPECT_EQ(call.Path, path) << call.Method;
            if (call.Method == "Inhibit") {
                EXPECT_EQ(call.Application, "Orvo Player");
                EXPECT_FALSE(call.Reason.empty());
                given = call.Cookie;
            } else {
                EXPECT_EQ(call.Cookie, given);
            }
        }
        EXPECT_LE(service->MostOutstanding, 1);
        EXPECT_EQ(service->Faults, std::vector<std::string>{});
    }

    std::unique_ptr<ScreenSaverStandIn> service;
};

}  // namespace

TEST_F(ScreenSaverService, OneInhibitionWhileAPicturePlaysGivenBackByEveryWayPlayingEnds) {
    struct Step {
        const char* What;
        void (*Act)();
        Methods After;
    };
    const Step steps[] = {
        {"open", [] { OpenFile(Clip("clip320-20s.avi")); }, {}},
        {"play", Play, {"Inhibit"}},
        {"pause", PauseToggle, {"Inhibit", "UnInhibit"}},
        {"resume", PauseToggle, {"Inhibit", "UnInhibit", "Inhibit"}},
        {"stop", Stop, {"Inhibit", "UnInhibit", "Inhibit", "UnInhibit"}},
        {"play again", Play, {"Inhibit", "UnInhibit", "Inhibit", "UnInhibit", "Inhibit"}},
        {"open a second file while playing", [] { OpenFile(Clip("clip640-20s.avi")); },
         {"Inhibit", "UnInhibit", "Inhibit", "UnInhibit", "Inhibit", "UnInhibit"}},
        {"play it", Play, {"Inhibit", "UnInhibit", "Inhibit", "UnInhibit", "Inhibit", "UnInhibit", "Inhibit"}},
        {"a failed open while playing", [] { OpenFile(Clip("text.avi")); },
         {"Inhibit", "UnInhibit", "Inhibit", "UnInhibit", "Inhibit", "UnInhibit", "Inhibit", "UnInhibit"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        step.Act();
        ExpectCalls(step.After);
        EXPECT_EQ(g_awake->Held(), step.After.size() % 2 ? Holding::Bus : Holding::Nothing);
    }
    ExpectWellFormed();
    EXPECT_EQ(ErrorTexts().size(), 1u) << "the failed open's own box";
}

TEST_F(ScreenSaverService, TheEndOfTheMediaGivesItBack) {
    OpenFile(Clip("clip320.avi"));
    Play();
    ExpectCalls({"Inhibit"});
    EXPECT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Стоп"; }));
    ExpectCalls({"Inhibit", "UnInhibit"});
    ExpectWellFormed();
}

TEST_F(ScreenSaverService, SoundWithoutAPictureIsNoReasonToKeepTheScreenAwake) {
    OpenFile(Clip("audio-only.mp3"));
    Play();
    const int from = Form1->MediaPlayer1->Position();
    EXPECT_TRUE(WaitUntil([&] { return Form1->MediaPlayer1->Position() > from + 300; }));
    ExpectCalls({});
    EXPECT_EQ(g_awake->Held(), Holding::Nothing);
}

// The service answers in its own time; commands go on meanwhile.
TEST_F(ScreenSaverService, CommandsWhileTheServiceHasNotAnsweredAskForNoSecondInhibition) {
    OpenFile(Clip("clip320-20s.avi"));
    service->HoldAnswers = true;

    // Paused before the answer: the cookie goes back as soon as it comes.
    Play();
    PauseToggle();
    PauseToggle();
    PauseToggle();
    ExpectCalls({"Inhibit"});
    EXPECT_EQ(g_awake->Held(), Holding::Asking);
    service->AnswerHeld();
    ExpectCalls({"Inhibit", "UnInhibit"});
    EXPECT_EQ(g_awake->Held(), Holding::Nothing);

    // Paused and resumed before the answer: it is kept.
    PauseToggle();
    ExpectCalls({"Inhibit", "UnInhibit", "Inhibit"});
    PauseToggle();
    PauseToggle();
    service->AnswerHeld();
    ExpectCalls({"Inhibit", "UnInhibit", "Inhibit"});
    EXPECT_EQ(g_awake->Held(), Holding::Bus);
    Stop();
    ExpectCalls({"Inhibit", "UnInhibit", "Inhibit", "UnInhibit"});
    ExpectWellFormed();
}

namespace {

// A service that serves only the short path, as KDE's first did.
class ScreenSaverServiceAtTheOldPath : public ScreenSaverService {
    QStringList Paths() const override { return {QStringLiteral("/ScreenSaver")}; }
};

class ScreenSaverServiceThatRefuses : public ScreenSaverService {
    bool Refuses() const override { return true; }
};

}  // namespace

TEST_F(ScreenSaverServiceAtTheOldPath, IsAskedThereAndToldThere) {
    OpenFile(Clip("clip320-20s.avi"));
    Play();
    ExpectCalls({"Inhibit"});
    EXPECT_EQ(g_awake->Held(), Holding::Bus);
    Stop();
    ExpectCalls({"Inhibit", "UnInhibit"});
    ExpectWellFormed("/ScreenSaver");
}

// A service that refuses is not asked again; one that comes after it is.
TEST_F(ScreenSaverServiceThatRefuses, LeavesItToTheXSaverAndIsNotAskedOnEveryPlay) {
    OpenFile(Clip("clip320-20s.avi"));
    Play();
    ExpectCalls({"Inhibit"});
    EXPECT_EQ(g_awake->Held(), Holding::X);
    Stop();
    EXPECT_EQ(g_awake->Held(), Holding::Nothing);
    Play();
    ExpectCalls({"Inhibit"});
    EXPECT_EQ(g_awake->Held(), Holding::X);
}

// ---- The X server's own saver

namespace {

class XSaver : public ::testing::Test {
protected:
    void SetUp() override { ToStoppedLayout(); }
    void TearDown() override {
        ToStoppedLayout();
        EXPECT_FALSE(std::filesystem::exists(g_startedMark)) << "the bus was made to start a service";
    }

    // Idle well past the saver's timeout: is it on?
    static bool SaverOnOnceIdle() {
        EXPECT_TRUE(WaitUntil([] { return x::Saver().SinceInputMs >= kWellPastTimeoutMs; }));
        return x::Saver().On;
    }
    static bool SaverComesOn() { return WaitUntil([] { return x::Saver().On; }); }
};

}  // namespace

TEST_F(XSaver, WithoutTheServiceItIsHeldOffWhileAPicturePlaysAndLetGoAfter) {
    OpenFile(Clip("clip320-20s.avi"));
    EXPECT_TRUE(SaverComesOn()) << "the saver works at all";

    Play();
    EXPECT_EQ(g_awake->Held(), Holding::X);
    EXPECT_FALSE(SaverOnOnceIdle());
    PauseToggle();
    EXPECT_TRUE(SaverComesOn()) << "paused";
    PauseToggle();
    EXPECT_FALSE(SaverOnOnceIdle()) << "resumed";
    Stop();
    EXPECT_TRUE(SaverComesOn()) << "stopped";
    EXPECT_EQ(g_awake->Held(), Holding::Nothing);
}

TEST_F(XSaver, SoundWithoutAPictureLetsItComeOn) {
    OpenFile(Clip("audio-only.mp3"));
    Play();
    EXPECT_TRUE(SaverComesOn());
    EXPECT_EQ(Form1->Label2->Caption(), "Игра");
}

TEST_F(XSaver, WhereTheBusHasTheServiceItIsNotTouched) {
    ScreenSaverStandIn service(g_bus->Address());
    OpenFile(Clip("clip320-20s.avi"));
    Play();
    EXPECT_TRUE(WaitUntil([] { return g_awake->Held() == Holding::Bus; }));
    EXPECT_TRUE(SaverComesOn());
    EXPECT_EQ(Form1->Label2->Caption(), "Игра");
    Stop();
    EXPECT_TRUE(WaitUntil([&] { return service.Methods() == Methods{"Inhibit", "UnInhibit"}; }));
}

int main(int argc, char** argv) {
    // Before the application: this bus is the session bus of the player here.
    // It could start a screen saver service, and must never be made to.
    std::string marks = (std::filesystem::temp_directory_path() / "orvo-awake-XXXXXX").string();
    if (!::mkdtemp(marks.data())) throw std::runtime_error("mkdtemp failed");
    g_startedMark = marks + "/started";
    PrivateBus bus({{ScreenSaverStandIn::kName, "/usr/bin/touch " + g_startedMark}});
    bus.UseAsSessionBus();
    g_bus = &bus;
    ::testing::AddGlobalTestEnvironment(new AwakeOnTheBus);
    const int result = RunTestsInApplication(argc, argv);
    std::filesystem::remove_all(marks);
    return result;
}
