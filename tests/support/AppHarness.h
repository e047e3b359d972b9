#pragma once
// Runs the real start-up sequence in the test process, with no sound
// output unless asked, and records error boxes instead of showing them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "app/StartUp.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dispatch.h"
#include "platform/media/VideoSurface.h"

namespace orvo::test {

struct ShownError {
    std::string Caption, Text;
};

inline std::vector<ShownError>& Errors() {
    static std::vector<ShownError> errors;
    return errors;
}

inline std::vector<std::string> ErrorTexts() {
    std::vector<std::string> texts;
    for (const auto& e : Errors()) texts.push_back(e.Text);
    return texts;
}

inline std::string Clip(const std::string& name) { return std::string(ORVO_CLIPS_DIR) + "/" + name; }

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// The tick running as it does when it never rests, while a test counts its
// ticks: what they show is what a resting tick must have shown already.
class TickKeptRunning {
public:
    TickKeptRunning() : rests_(Form1->TickRests) {
        Form1->TickRests = false;
        Form1->Timer1->Wake();
    }
    ~TickKeptRunning() { Form1->TickRests = rests_; }
    TickKeptRunning(const TickKeptRunning&) = delete;
    TickKeptRunning& operator=(const TickKeptRunning&) = delete;

private:
    bool rests_;
};

// Lets the real tick run n more times.
inline void WaitTicks(int n) {
    int ticks = 0;
    const auto tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](QObject* s) {
        ++ticks;
        tick(s);
    };
    const TickKeptRunning running;
    EXPECT_TRUE(WaitUntil([&] { return ticks >= n; }));
    Form1->Timer1->OnTimer = tick;
}

// Another device in the main window's place for a while, on the video
// window's panel; the real one comes back, and the other is deleted, after.
class DeviceInPlace {
public:
    explicit DeviceInPlace(MediaDevice* device) : real_(Form1->MediaPlayer1), device_(device) {
        real_->Close();
        real_->Surface()->hide();
        device_->SetDisplay(Form2->Panel1);
        Form1->MediaPlayer1 = device_;
    }
    ~DeviceInPlace() {
        Form1->MediaPlayer1 = real_;
        delete device_;
        real_->Surface()->show();
    }
    DeviceInPlace(const DeviceInPlace&) = delete;
    DeviceInPlace& operator=(const DeviceInPlace&) = delete;

private:
    MediaDevice* real_;
    MediaDevice* device_;
};

// Opens a file as the playlist does: the name goes into the main window's
// open dialog, then its accept check runs at the dispatch boundary.
inline void OpenFile(const std::string& path) {
    Form1->OpenDialog1->SetFileName(path);
    forms::Dispatch([&] {
        bool canClose = true;
        Form1->OpenDialog1CanClose(Form1->OpenDialog1, canClose);
    });
}

// The control window dragged off the picture to the primary's bottom-right
// corner, as a user does to see all of it: play keeps it in front of the
// video window.
inline void MoveControlWindowAside() {
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    Form1->move(primary.right() - Form1->width() - 20, primary.bottom() - Form1->height() - 20);
}

class ControlWindowAside : public ::testing::Environment {
    void SetUp() override { MoveControlWindowAside(); }
};

// Each test sees only the error boxes it caused.
class ClearErrorsOnStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Errors().clear(); }
};

// The program's own main, less the loop: the tests drive the loop. The
// windows' device has no sound output unless a test asks for it.
inline int RunTestsInApplication(int argc, char** argv,
                                 orvo::MediaDevice::Options device = {.NullAudio = true}) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearErrorsOnStart);
    forms::Application application;
    application.Initialize(argv[0]);
    forms::SetErrorDisplayForTesting([](const std::string& caption, const std::string& text) {
        Errors().push_back({caption, text});
    });
    StartUpOptions options;
    options.Device = device;
    CreateWindows(application, options);
    application.MainForm()->Show();
    return RUN_ALL_TESTS();
}

// The same with the windows' sound going to a private sound server (see
// SoundServer.h), made before the windows and ended after them; before is
// run once it is ready.
template <class Server>
int RunTestsWithSound(int argc, char** argv, Server*& server, const std::function<void()>& before = {}) {
    Server own;
    if (!own.Ready()) {
        std::fprintf(stderr, "the private sound server did not start:\n%s\n", own.Log().toStdString().c_str());
        return 1;
    }
    own.UseInThisProcess();
    server = &own;
    if (before) before();
    return RunTestsInApplication(argc, argv, {.NullAudio = false});
}

}  // namespace orvo::test
