// The desktop's media controls as a desktop drives them: a D-Bus client on a
// private session bus, the player in this process on the real device and
// clips, its answers checked against the main window and the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QUrl>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "About/About.h"
#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "app/FileUri.h"
#include "app/MediaControls.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/MprisClient.h"
#include "support/NoEscape.h"
#include "support/PrivateBus.h"
#include "support/SurfacePicture.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.orvo");
constexpr qint64 kFrameUs = 40'000;  // the clips run at 25 frames a second

// The real device, noting the frame each seek asks for: once playback has
// moved on from it, it cannot be read back.
class SeekRecordingDevice : public orvo::MediaDevice {
public:
    using MediaDevice::MediaDevice;
    std::vector<int> Seeks;
    void SetPosition(int position) override {
        Seeks.push_back(position);
        MediaDevice::SetPosition(position);
    }
};

PrivateBus* g_bus = nullptr;
SeekRecordingDevice* g_device = nullptr;
std::unique_ptr<MediaControls> g_controls;

// Once the windows exist: the recording device in the real one's place, then
// the controls on the bus.
class ControlsOnTheBus : public ::testing::Environment {
    void SetUp() override {
        orvo::MediaDevice::Options options;
        options.NullAudio = true;
        g_device = new SeekRecordingDevice(options, Form1);
        g_device->SetDisplay(Form2->Panel1);
        delete std::exchange(Form1->MediaPlayer1, g_device);
        g_controls = MediaControls::Start();
    }
    void TearDown() override { g_controls.reset(); }
};

int ShownFrame() { return DecodeFrameNumber(ShownPicture(Form1->MediaPlayer1->Surface())); }

bool IsError(const QDBusMessage& reply, const char* name = nullptr) {
    return reply.type() == QDBusMessage::ErrorMessage && (!name || reply.errorName() == QLatin1String(name));
}

QString TrackId(MprisClient& client) {
    return client.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

// A folder of its own, removed afterwards whatever bytes the names in it hold.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-mpris-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string Copy(const TempDir& dir, const char* clip, const std::string& name) {
    const std::string path = dir.Path() + "/" + name;
    std::filesystem::copy_file(Clip(clip), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

class Mpris : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_controls, nullptr) << "the player did not come onto the bus";
        ASSERT_TRUE(client.Connected());
        // Each test starts with the controls in the stopped layout.
        if (Form1->MediaPlayer1->Mode() == MediaMode::Paused) Form1->SpeedButton3->Click();
        if (Form1->SpeedButton4->Enabled()) Form1->SpeedButton4->Click();
    }
    void TearDown() override { EXPECT_TRUE(Errors().empty()) << ErrorTexts().front(); }

    std::string Status() { return client.Player("PlaybackStatus").toString().toStdString(); }
    qint64 PositionUs() { return client.Player("Position").toLongLong(); }

    MprisClient client{QString::fromStdString(g_bus->Address()), kName};
};

}  // namespace

// Runs first: no file has been opened yet.
TEST_F(Mpris, BeforeAnyFileNothingPlaysAndEveryCommandIsANoOp) {
    EXPECT_EQ(g_controls->ServiceName(), kName);
    EXPECT_EQ(client.Bus().interface()->servicePid(kName).value(), uint(::getpid()));
    EXPECT_EQ(Status(), "Stopped");
    EXPECT_FALSE(client.Player("CanPlay").toBool());
    EXPECT_FALSE(client.Player("CanPause").toBool());
    EXPECT_FALSE(client.Player("CanSeek").toBool());
    EXPECT_TRUE(client.Player("CanControl").toBool());
    EXPECT_EQ(TrackId(client), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_EQ(PositionUs(), 0);

    const QVariant noTrack = QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    const std::pair<const char*, QVariantList> calls[] = {
        {"Play", {}}, {"Pause", {}}, {"PlayPause", {}}, {"Stop", {}},
        {"Seek", {qlonglong(1'000'000)}}, {"SetPosition", {noTrack, qlonglong(0)}},
    };
    for (const auto& [method, args] : calls) {
        const QDBusMessage reply = client.Command(method, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << " " << reply.errorMessage().toStdString();
        EXPECT_EQ(Status(), "Stopped") << method;
        EXPECT_EQ(Form1->Label2->Caption(), "Стоп") << method;
        EXPECT_FALSE(Form1->SpeedButton2->Enabled()) << method;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Mpris, TheRootInterfaceDescribesThePlayerAndRaisesItsWindow) {
    EXPECT_EQ(client.Root("Identity").toString(), "Orvo Player");
    EXPECT_EQ(client.Root("DesktopEntry").toString(), "orvo");
    EXPECT_TRUE(client.Root("CanQuit").toBool());
    EXPECT_TRUE(client.Root("CanRaise").toBool());
    EXPECT_FALSE(client.Root("HasTrackList").toBool());
    EXPECT_FALSE(client.Root("Fullscreen").isValid());
    EXPECT_EQ(client.Root("SupportedUriSchemes").toStringList(), QStringList{"file"});

    // The MIME types are the desktop entry's, as the file has them now.
    std::ifstream desktop(ORVO_SOURCE_DIR "/data/orvo.desktop");
    QStringList types;
    for (std::string line; std::getline(desktop, line);)
        if (line.rfind("MimeType=", 0) == 0)
            types = QString::fromStdString(line.substr(9)).split(';', Qt::SkipEmptyParts);
    ASSERT_FALSE(types.isEmpty());
    EXPECT_EQ(client.Root("SupportedMimeTypes").toStringList(), types);

    // The speeds of the player's keys.
    EXPECT_EQ(client.Set("Rate", 2.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(client.Player("Rate").toDouble(), 2.0);
    EXPECT_EQ(client.Player("MinimumRate").toDouble(), 0.5);
    EXPECT_EQ(client.Player("MaximumRate").toDouble(), 2.0);
    EXPECT_EQ(client.Set("Rate", 1.0).type(), QDBusMessage::ReplyMessage);

    Form1->Hide();
    ASSERT_EQ(client.Call(kMprisRoot, "Raise").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(WaitUntil([] { return QApplication::activeWindow() == Form1; }));
}

TEST_F(Mpris, MetadataNamesTheOpenFileAndItsLength) {
    TempDir dir;
    const std::string folderUri = "file://" + dir.Path();
    struct Case {
        std::string name, title, uri;
    };
    const Case cases[] = {
        {"Кадр #1 50%.avi", "Кадр #1 50%.avi", "/%D0%9A%D0%B0%D0%B4%D1%80%20%231%2050%25.avi"},
        // Not UTF-8: shown as the captions show it, addressed byte for byte.
        {"\xCA\xE0\xE4\xF0 \xFF.avi", "Кадр я.avi", "/%CA%E0%E4%F0%20%FF.avi"},
    };
    QString previousTrack = TrackId(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = Copy(dir, "clip320.avi", c.name);
        const std::size_t from = client.Changes.size();
        OpenFile(path);
        ASSERT_EQ(Form1->MediaLength, 100);
        const QVariantMap metadata = client.Metadata();
        EXPECT_EQ(metadata.value("xesam:title").toString().toStdString(), c.title);
        EXPECT_EQ(metadata.value("xesam:url").toString().toStdString(), folderUri + c.uri);
        EXPECT_EQ(LocalPathOfFileUri(metadata.value("xesam:url").toString().toStdString(), "").Path, path);
        EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 4'000'000);
        const QString track = TrackId(client);
        EXPECT_TRUE(track.startsWith('/'));
        EXPECT_NE(track, previousTrack);
        previousTrack = track;
        EXPECT_TRUE(client.Player("CanPlay").toBool());
        EXPECT_TRUE(client.Player("CanSeek").toBool());
        // Opened in the window: the tick tells the desktop.
        EXPECT_TRUE(client.WaitForChange([&](const QVariantMap& change) {
            return change.value("Metadata").toMap().value("xesam:title").toString().toStdString() == c.title;
        }, from));
    }
}

TEST_F(Mpris, PlayPauseAndStopRunTheMainWindowsCommands) {
    OpenFile(Clip("clip320.avi"));
    ASSERT_EQ(Status(), "Stopped");

    enum class Picture { Moves, Holds, AtStart };
    struct Step {
        const char* method;
        const char* status;
        const char* label;
        Picture picture;
    };
    const Step steps[] = {
        {"Play", "Playing", "Игра", Picture::Moves},
        {"Play", "Playing", "Игра", Picture::Moves},       // already playing: goes on
        {"Pause", "Paused", "Пауза", Picture::Holds},
        {"Pause", "Paused", "Пауза", Picture::Holds},      // never resumes
        {"Stop", "Paused", "Пауза", Picture::Holds},       // stop is off while paused
        {"Play", "Playing", "Игра", Picture::Moves},       // resumes where it was
        {"PlayPause", "Paused", "Пауза", Picture::Holds},
        {"PlayPause", "Playing", "Игра", Picture::Moves},
        {"Stop", "Stopped", "Стоп", Picture::AtStart},
        {"Pause", "Stopped", "Стоп", Picture::AtStart},    // nothing plays
        {"Stop", "Stopped", "Стоп", Picture::AtStart},     // stop is off when stopped
        {"PlayPause", "Playing", "Игра", Picture::Moves},  // from the start
        {"Stop", "Stopped", "Стоп", Picture::AtStart},
    };
    std::string status = Status();
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.method) + " to " + step.status);
        // The frame before the command; playing, the picture must not go back from it.
        const int before = step.picture == Picture::AtStart ? 0 : std::max(ShownFrame(), 0);
        const std::size_t from = client.Changes.size();
        ASSERT_EQ(client.Command(step.method).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(Status(), step.status);
        EXPECT_EQ(Form1->Label2->Caption(), step.label);
        if (status != step.status) {
            EXPECT_TRUE(client.WaitForChange([&](const QVariantMap& change) {
                return change.value("PlaybackStatus").toString() == step.status;
            }, from));
        }
        status = step.status;
        EXPECT_EQ(client.Player("CanPause").toBool(), status != "Stopped");
        switch (step.picture) {
        case Picture::Moves: {
            int shown = -1;
            EXPECT_TRUE(WaitUntil([&] { return (shown = ShownFrame()) > before + 2; })) << "shown " << shown;
            EXPECT_GE(shown, before);
            break;
        }
        case Picture::Holds: {
            int held = -1;
            ASSERT_TRUE(WaitUntil([&] { return (held = ShownFrame()) == Form1->MediaPlayer1->Position(); }));
            WaitTicks(3);
            EXPECT_EQ(ShownFrame(), held);
            EXPECT_EQ(PositionUs(), held * kFrameUs);
            break;
        }
        case Picture::AtStart:
            EXPECT_TRUE(WaitUntil([] { return ShownFrame() == 0; }));
            EXPECT_EQ(PositionUs(), 0);
            break;
        }
    }
}

TEST_F(Mpris, SeeksInMicrosecondsLandOnTheirFrameAndPlayOn) {
    OpenFile(Clip("clip320.avi"));
    const QVariant track = QVariant::fromValue(QDBusObjectPath(TrackId(client)));
    ASSERT_EQ(client.Command("Play").type(), QDBusMessage::ReplyMessage);

    // The device is sent to the frame showing at that time, the picture
    // follows and plays on, and the desktop hears where it went.
    const auto seek = [&](const char* method, const QVariantList& args, int frame) {
        SCOPED_TRACE(std::string(method) + " to frame " + std::to_string(frame));
        QElapsedTimer clock;
        clock.start();
        const std::size_t seeks = client.Seeks.size();
        g_device->Seeks.clear();
        ASSERT_EQ(client.Command(method, args).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(g_device->Seeks, std::vector<int>{frame});
        EXPECT_EQ(Status(), "Playing");
        int shown = -1;
        EXPECT_TRUE(WaitUntil([&] { return (shown = ShownFrame()) >= frame && shown < frame + 25; }))
            << "shown " << shown;
        EXPECT_LE(shown, frame + clock.elapsed() / 40 + 2);
        ASSERT_TRUE(WaitUntil([&] { return client.Seeks.size() > seeks; }));
        EXPECT_GE(client.Seeks.back(), frame * kFrameUs);
    };
    // Paused, the position stands, so a relative seek has an exact target.
    const auto pauseAt = [&](int frame) -> int {
        EXPECT_TRUE(WaitUntil([&] { return Form1->MediaPlayer1->Position() >= frame; }));
        EXPECT_EQ(client.Command("Pause").type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(Status(), "Paused");
        return int(PositionUs() / kFrameUs);
    };

    seek("SetPosition", {track, qlonglong(3'000'000)}, 75);
    seek("SetPosition", {track, qlonglong(2'999'998)}, 74);  // a microsecond is rounding
    seek("SetPosition", {track, qlonglong(0)}, 0);
    int at = pauseAt(55);
    seek("Seek", {qlonglong(-2'000'000)}, at - 50);
    at = pauseAt(at - 45);
    seek("Seek", {qlonglong(1'000'000)}, at + 25);
    at = pauseAt(at + 26);
    seek("Seek", {qlonglong(-100'000'000)}, 0);  // before the start: the start

    // Ignored: another track's id, a place before the start or after the end.
    g_device->Seeks.clear();
    for (const auto& [id, place] : std::initializer_list<std::pair<QVariant, qlonglong>>{
             {QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack")), 0},
             {track, -1},
             {track, 4'000'001}})
        ASSERT_EQ(client.Command("SetPosition", {id, place}).type(), QDBusMessage::ReplyMessage) << place;
    EXPECT_EQ(g_device->Seeks, std::vector<int>{});

    // A press on the track in the window is a seek the desktop hears of too.
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() >= 2; }));
    const std::size_t seeks = client.Seeks.size();
    orvo::forms::Dispatch([] { Form1->PlayFrom(Form1->Shape1, 60); });
    EXPECT_TRUE(WaitUntil([&] { return client.Seeks.size() > seeks; }));
    EXPECT_GE(client.Seeks.back(), 60 * kFrameUs);

    // Beyond the end: the last frame plays out and the end stops playback.
    g_device->Seeks.clear();
    ASSERT_EQ(client.Command("Seek", {qlonglong(10'000'000)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(g_device->Seeks.front(), 99);
    // The tick stops the controller once the device has stopped at the end.
    EXPECT_TRUE(WaitUntil([&] { return Form1->Label2->Caption() == "Стоп"; }));
    EXPECT_EQ(Status(), "Stopped");
    EXPECT_TRUE(WaitUntil([] { return ShownFrame() == 0; }));
}

TEST_F(Mpris, VolumeIsTheEnginesWithinZeroAndOne) {
    OpenFile(Clip("clip320.avi"));
    const std::pair<double, double> cases[] = {{0.25, 0.25}, {1.7, 1.0}, {-0.5, 0.0}, {0.6, 0.6}};
    for (const auto& [asked, got] : cases) {
        const std::size_t from = client.Changes.size();
        ASSERT_EQ(client.Set("Volume", asked).type(), QDBusMessage::ReplyMessage) << asked;
        EXPECT_DOUBLE_EQ(client.Player("Volume").toDouble(), got) << asked;
        EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Volume(), got) << asked;
        EXPECT_TRUE(client.WaitForChange([&](const QVariantMap& c) { return c.value("Volume") == got; }, from))
            << asked;
    }
    OpenFile(Clip("clip320.mpg"));
    EXPECT_DOUBLE_EQ(client.Player("Volume").toDouble(), 0.6);
    client.Set("Volume", 1.0);
}

// The speed the player's keys step through; 0 is a pause, as the interface says.
TEST_F(Mpris, RateIsTheDevicesSpeedWithinItsRange) {
    OpenFile(Clip("clip320-20s.avi"));
    EXPECT_DOUBLE_EQ(client.Player("MinimumRate").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(client.Player("MaximumRate").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(client.Player("Rate").toDouble(), 1.0);
    const std::pair<double, double> cases[] = {{1.5, 1.5}, {4.0, 2.0}, {0.1, 0.5}, {0.8, 0.8}};
    for (const auto& [asked, got] : cases) {
        const std::size_t from = client.Changes.size();
        ASSERT_EQ(client.Set("Rate", asked).type(), QDBusMessage::ReplyMessage) << asked;
        EXPECT_DOUBLE_EQ(client.Player("Rate").toDouble(), got) << asked;
        EXPECT_DOUBLE_EQ(Form1->MediaPlayer1->Speed(), got) << asked;
        EXPECT_TRUE(client.WaitForChange([&](const QVariantMap& c) { return c.value("Rate") == got; }, from))
            << asked;
    }
    // A key's step is what the bus reads next.
    const std::size_t from = client.Changes.size();
    orvo::forms::Dispatch([] { Form1->KeySpeed(nullptr, 1); });
    EXPECT_DOUBLE_EQ(client.Player("Rate").toDouble(), 1.0);
    EXPECT_TRUE(client.WaitForChange([&](const QVariantMap& c) { return c.value("Rate") == 1.0; }, from));

    orvo::forms::Dispatch([] { Form1->SpeedButton2Click(nullptr); });
    ASSERT_EQ(Status(), "Playing");
    ASSERT_EQ(client.Set("Rate", 0.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Paused"; }));
    EXPECT_EQ(Form1->Label2->Caption(), "Пауза");
    EXPECT_DOUBLE_EQ(client.Player("Rate").toDouble(), 1.0);
    orvo::forms::Dispatch([] { Form1->SpeedButton4Click(nullptr); });
}

TEST_F(Mpris, OpenUriPlaysLocalFilesAndRefusesEverythingElse) {
    Listener listener;
    const std::string port = std::to_string(listener.Port());
    const std::string clip = Clip("clip320.avi");
    std::string slashEscaped = "file://" + clip;
    slashEscaped.replace(slashEscaped.rfind('/'), 1, "%2F");
    OpenFile(Clip("clip320.mpg"));
    const std::string refused[] = {
        "http://127.0.0.1:" + port + "/clip320.avi",
        "https://127.0.0.1:" + port + "/clip320.avi",
        "ftp://127.0.0.1:" + port + "/clip320.avi",
        "file://example.com" + clip,
        "file://127.0.0.1:" + port + clip,
        "file:clip320.avi",
        "clip320.avi",
        clip,
        "",
        "file:///no/such/folder/clip.avi",
        "file://" + std::string(ORVO_CLIPS_DIR),
        "file://" + clip + "?x=1",
        "file://" + clip + "%",
        "file://" + clip + "%00",
        slashEscaped,
    };
    for (const std::string& uri : refused) {
        const QDBusMessage reply = client.Command("OpenUri", {QString::fromStdString(uri)});
        EXPECT_TRUE(IsError(reply, "org.freedesktop.DBus.Error.InvalidArgs")) << uri;
        EXPECT_FALSE(reply.errorMessage().isEmpty()) << uri;
    }

    // A name a file manager would escape, and the long form with the host.
    TempDir dir;
    const std::string odd = Copy(dir, "clip320.avi", "Кадр #1 50% [x].avi");
    const std::pair<std::string, std::string> accepted[] = {
        {QUrl::fromLocalFile(QString::fromStdString(odd)).toEncoded().toStdString(), odd},
        {"file://localhost" + clip, clip},
    };
    for (const auto& [uri, path] : accepted) {
        SCOPED_TRACE(uri);
        ASSERT_EQ(client.Command("OpenUri", {QString::fromStdString(uri)}).type(), QDBusMessage::ReplyMessage);
        EXPECT_TRUE(WaitUntil([&] { return Form1->CurrentFileName == path && Status() == "Playing"; }));
        const int first = std::max(ShownFrame(), 0);
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > first; }));
        EXPECT_EQ(Form1->Label2->Caption(), "Игра");
    }
    EXPECT_EQ(listener.Accepted(), 0);
}

// While a modal dialog is up, as a drop then, an open from the desktop is
// refused with an error: nothing is opened, then or once the dialog closes.
TEST_F(Mpris, OpenUriIsRefusedWhileADialogIsUp) {
    OpenFile(Clip("clip320.mpg"));
    const std::string before = Form1->CurrentFileName;
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(Clip("clip320.avi"))).toString();
    const struct {
        const char* name;
        std::function<std::shared_ptr<bool>(std::function<void(QWidget*)>)> onModal;
        std::function<void()> show;
    } dialogs[] = {
        {"the open dialog", [](auto act) { return OnModal<QFileDialog>([act](QFileDialog* d) { act(d); }); },
         [] { Form1->Image7->Click(); }},
        {"the about box", [](auto act) { return OnModal<TOKBottomDlg>([act](TOKBottomDlg* d) { act(d); }); },
         [] { Form2->N9->Click(); }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        auto refused = dialog.onModal([&](QWidget* box) {
            const QDBusMessage reply = client.Command("OpenUri", {uri});
            EXPECT_TRUE(IsError(reply, "org.freedesktop.DBus.Error.Failed")) << reply.errorName().toStdString();
            EXPECT_FALSE(reply.errorMessage().isEmpty());
            EXPECT_EQ(Form1->CurrentFileName, before);
            box->close();
        });
        dialog.show();
        EXPECT_TRUE(*refused);
        WaitTicks(3);
        EXPECT_EQ(Form1->CurrentFileName, before);
        EXPECT_EQ(Status(), "Stopped");
    }
}

int main(int argc, char** argv) {
    // Before the application: this bus is the session bus of the player here.
    PrivateBus bus;
    bus.UseAsSessionBus();
    g_bus = &bus;
    ::testing::AddGlobalTestEnvironment(new ControlsOnTheBus);
    // The picture is read off the screen, where play keeps the control window in front.
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
