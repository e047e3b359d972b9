// The device on an engine library that falls short (FakeEngine.cpp), found
// through LD_LIBRARY_PATH as the real one would be: every open fails with
// the engine's error, as with no library at all, and nothing aborts.
// ORVO_FAKE_ENGINE_REASON holds what the load must report on stderr.
#include "platform/media/MediaDevice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace orvo {
namespace {

// What the call writes on stderr.
std::string StderrOf(const std::function<void()>& call) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    call();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(capture);
    std::string text;
    for (int c; (c = std::fgetc(capture)) != EOF;) text += char(c);
    std::fclose(capture);
    return text;
}

TEST(EngineLibrary, EveryOpenFailsWithTheEnginesErrorAndTheDeviceStaysUsable) {
    const char* reason = std::getenv("ORVO_FAKE_ENGINE_REASON");
    ASSERT_NE(reason, nullptr);
    QWidget panel;
    MediaDevice device(MediaDevice::Options{.NullAudio = true});
    device.SetDisplay(&panel);
    const std::string clip = std::string(ORVO_CLIPS_DIR) + "/clip320.avi";
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        device.SetFileName(clip);
        std::string message = "(nothing raised)";
        const std::string said = StderrOf([&] {
            try {
                device.Open();
            } catch (const EMCIDeviceError& e) {
                message = e.what();
            }
        });
        EXPECT_EQ(message, "Не удаётся открыть файл «" + clip + "»: видеодвижок не запускается");
        // Looked at once, on the first open.
        if (open == 0)
            EXPECT_NE(said.find(reason), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
        EXPECT_FALSE(device.IsOpen());
        EXPECT_EQ(device.Mode(), MediaMode::NotReady);
    }
}

}  // namespace
}  // namespace orvo
