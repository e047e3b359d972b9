// The mouse on the video window after the first file of the run came in,
// by each way a user brings one: the command line, the open dialog, a
// double-click in the playlist, a drop from another program and the
// desktop's open request. The picture's windows are made by that first
// open, inside the dialog where there is one, so each way runs in a program
// of its own (one ctest run per way). After it the left click on the
// picture pauses and resumes and the right click opens the command menu, in
// the window and in full screen.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QUrl>

#include <memory>
#include <string>

#include "Display/Display.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "app/MediaControls.h"
#include "app/StartUp.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/CommandMenu.h"
#include "support/FrameCode.h"
#include "support/MprisClient.h"
#include "support/PrivateBus.h"
#include "support/SurfacePicture.h"
#include "support/XDrag.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

std::string Status() { return Form1->Label2->Caption(); }

// The frame number the picture shows, -1 for none the clip has: a picture
// read as the window changes its size may be cut at another size and read
// as any number.
int ShownFrame() {
    const int frame = DecodeFrameNumber(ShownPicture(Form1->MediaPlayer1->Surface()));
    return frame < Form1->MediaLength ? frame : -1;
}

QPoint CentreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// What a way in leaves running: the desktop's side of the open request.
struct Desktop {
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<MediaControls> controls;
};

// Ctrl+S in the control window, as after an open that does not play.
void PlayWithTheKeys() {
    PressKeys(Form1, "ctrl+s");
    ASSERT_TRUE(WaitUntil([] { return Status() == "Игра"; }));
}

void FromTheCommandLine(Desktop&, const std::string& clip) {
    OpenAndPlayOnceRunning(clip);  // what the program does with the file it was given
    ASSERT_TRUE(WaitUntil([] { return Status() == "Игра"; }));
}

// Ctrl+O, the path typed into the dialog's name box, Return.
void FromTheOpenDialog(Desktop&, const std::string& clip) {
    const QString path = QString::fromStdString(clip);
    auto typed = OnModal<QFileDialog>([path](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == dialog && name->hasFocus(); }));
        ASSERT_EQ(XType(path), 0);
        ASSERT_TRUE(WaitFor([&] { return name->text() == path; })) << name->text().toStdString();
        ASSERT_EQ(XKeys("Return"), 0);
    });
    PressKeys(Form1, "ctrl+o");
    ASSERT_TRUE(WaitUntil([&] { return *typed && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(Form1->CurrentFileName, clip);
    PlayWithTheKeys();
}

// The playlist from the command menu, its entry double-clicked.
void FromThePlaylist(Desktop&, const std::string& clip) {
    Form4->ListBox1->Add(clip);  // the list a user loaded before
    auto chosen = OnModal<TForm4>([](TForm4* window) {
        // Where the entry is once a window manager has placed the window.
        auto* list = window->ListBox1;
        const auto row = [list] { return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).center()); };
        ASSERT_TRUE(WaitActive(window));
        ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(window->winId())));
        ASSERT_TRUE(WaitFor([&] { return QApplication::topLevelAt(row()) == window; }));
        ASSERT_EQ(XMoveTo(row()), 0);
        ASSERT_EQ(XDo({"click", "--repeat", "2", "--delay", "60", "1"}), 0);
    });
    QMenu* menu = OpenMenuAt(Form1, CentreOf(Form1->Image2));
    ASSERT_EQ(XClickAt(menu->mapToGlobal(menu->actionGeometry(Form2->N14->Action()).center())), 0);
    ASSERT_TRUE(WaitUntil([&] { return *chosen && !Form4->isVisible() && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(Form1->CurrentFileName, clip);
    PlayWithTheKeys();
}

// Dragged from another program onto the control window.
void FromADrop(Desktop&, const std::string& clip) {
    ASSERT_EQ(DragAndDrop({clip}, Form1->mapToGlobal(QPoint(300, 40))), "copy");
    ASSERT_TRUE(WaitUntil([] { return Status() == "Игра"; }));
}

// The desktop's media controls ask the player on its session bus.
void FromTheDesktop(Desktop& desktop, const std::string& clip) {
    desktop.bus = std::make_unique<PrivateBus>();
    const QString address = QString::fromStdString(desktop.bus->Address());
    desktop.controls = MediaControls::Start(QDBusConnection::connectToBus(address, QStringLiteral("player")));
    ASSERT_NE(desktop.controls, nullptr);
    MprisClient client(address, desktop.controls->ServiceName());
    const QDBusMessage reply =
        client.Command("OpenUri", {QUrl::fromLocalFile(QString::fromStdString(clip)).toString()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(WaitUntil([] { return Status() == "Игра"; }));
}

struct WayIn {
    const char* name;
    void (*bring)(Desktop&, const std::string& clip);
};

void PrintTo(const WayIn& way, std::ostream* out) { *out << way.name; }

const WayIn kWaysIn[] = {
    {"CommandLine", FromTheCommandLine},
    {"OpenDialog", FromTheOpenDialog},
    {"PlaylistDoubleClick", FromThePlaylist},
    {"Drop", FromADrop},
    {"DesktopOpenRequest", FromTheDesktop},
};

QPoint PictureCentre() {
    QWidget* panel = Form2->Panel1;
    const QRect picture = QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()) & Form2->geometry();
    return picture.center();
}

// A left click through the X server on the picture, once the program has
// had it, and what the picture does after: it stands on the device's own
// position while paused and runs on from there while playing.
void LeftClick(const char* status, MediaMode mode) {
    const int before = Form1->MediaPlayer1->Position();
    ASSERT_TRUE(XClickSeen(PictureCentre())) << "the program was told of no click on the picture";
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), mode);
    if (mode == MediaMode::Paused) {
        EXPECT_TRUE(WaitUntil([] { return ShownFrame() >= 0 && ShownFrame() == Form1->MediaPlayer1->Position(); }));
    } else {
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > before; }));
    }
}

void RightClickOpensTheMenu() {
    const QPoint at = PictureCentre();
    QMenu* menu = OpenMenuAt(Form2, at);
    EXPECT_EQ(menu, Form2->PopupMenu1->Menu());
    EXPECT_TRUE(AtPointer(menu, at)) << "menu at " << menu->x() << "," << menu->y();
    CloseMenu(menu);
}

std::string RectText(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

class FirstFile : public ::testing::TestWithParam<WayIn> {};

}  // namespace

TEST_P(FirstFile, ThePictureTakesBothButtonsInTheWindowAndInFullScreen) {
    ASSERT_TRUE(Form1->CurrentFileName.empty()) << "a file came in before: run each way in a program of its own";
    // The control window below the picture's middle, where the frame number is read.
    Form1->move(184, 420);
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(184, 420, 423, 194)); }));

    Desktop desktop;
    const std::string clip = Clip("clip320-20s.avi");  // still playing however long the machine takes
    GetParam().bring(desktop, clip);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Form1->CurrentFileName, clip);
    ASSERT_TRUE(WaitExposed(Form2));
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form2, QRect(0, 0, 320, 240)); }))
        << "the server has the video window at " << RectText(x::FrameRect(xcb_window_t(Form2->winId())))
        << ", the program at " << RectText(Form2->frameGeometry());
    ASSERT_TRUE(WaitUntil([] { return ShownFrame() > 0; }));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "in the window");
        if (fullScreen) {
            PressKeys(Form2, "F11");
            ASSERT_TRUE(WaitUntil([&] { return Form1->FullScreen && x::Settled(Form2, screen); }));
        }
        ASSERT_NO_FATAL_FAILURE(LeftClick("Пауза", MediaMode::Paused));
        ASSERT_NO_FATAL_FAILURE(LeftClick("Игра", MediaMode::Playing));
        RightClickOpensTheMenu();
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

INSTANTIATE_TEST_SUITE_P(WaysIn, FirstFile, ::testing::ValuesIn(kWaysIn),
                         [](const ::testing::TestParamInfo<WayIn>& way) { return std::string(way.param.name); });

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
