// The device's sound as a real sound server sees it: the desktop's mixer
// lists the stream under the player's name with the file's as its title.
#include "platform/media/MediaDevice.h"
#include "support/SoundServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace orvo {
namespace {

namespace fs = std::filesystem;

std::string Clip(const std::string& name) { return std::string(ORVO_CLIPS_DIR) + "/" + name; }

TEST(SoundStream, TheMixerNamesThePlayerAndTheFileOpen) {
    test::SoundServer server;
    ASSERT_TRUE(server.Ready()) << server.Log().toStdString();
    server.UseInThisProcess();

    // A name that is no engine default and not ASCII.
    QTemporaryDir dir;
    const std::string renamed = dir.path().toStdString() + "/Летний фильм.avi";
    fs::copy_file(Clip("clip640.avi"), renamed);

    QWidget panel;
    panel.resize(640, 480);
    MediaDevice device(MediaDevice::Options{false});
    device.SetDisplay(&panel);
    // Each file names its own stream, not the one opened before it.
    for (const auto& [path, title] : {std::pair{renamed, std::string("Летний фильм.avi")},
                                      std::pair{Clip("clip320.avi"), std::string("clip320.avi")}}) {
        device.SetFileName(path);
        device.Open();
        device.Play();
        std::map<std::string, std::string> stream;
        EXPECT_TRUE(test::WaitFor([&] {
            for (const auto& s : server.Streams())
                if (s.count("media.name") && s.at("media.name") == title) stream = s;
            return !stream.empty();
        })) << "no stream titled " << title;
        EXPECT_EQ(stream["application.name"], "Orvo Player");
        EXPECT_EQ(device.LastError(), "");
    }
    device.Close();
    EXPECT_TRUE(test::WaitFor([&] { return server.Streams().empty(); })) << "the stream outlived the close";
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace orvo
