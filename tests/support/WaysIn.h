#pragma once
// Each way a user brings a film into the program, through the X server and
// the desktop as the user does it: the command line, the open dialog, a
// double-click in the playlist, a drop from another program and the
// desktop's open request. Each returns once the film plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>

#include <memory>
#include <ostream>
#include <string>

#include "Display/Display.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "app/MediaControls.h"
#include "app/StartUp.h"
#include "support/AppHarness.h"
#include "support/CommandMenu.h"
#include "support/GuiTest.h"
#include "support/MprisClient.h"
#include "support/PrivateBus.h"
#include "support/XDrag.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

namespace orvo::test {

inline std::string Status() { return Form1->Label2->Caption(); }

// The film came in and plays: also when the one before it played.
inline bool PlaysThe(const std::string& clip) { return Form1->CurrentFileName == clip && Status() == "Игра"; }

inline QPoint CentreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// What a way in leaves running: the desktop's side of the open request.
struct Desktop {
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<MediaControls> controls;
};

// Ctrl+S in the control window, as after an open that does not play.
inline void PlayWithTheKeys(const std::string& clip) {
    PressKeys(Form1, "ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return PlaysThe(clip); }));
}

inline void FromTheCommandLine(Desktop&, const std::string& clip) {
    OpenAndPlayOnceRunning(clip);  // what the program does with the file it was given
    ASSERT_TRUE(WaitUntil([&] { return PlaysThe(clip); }));
}

// Ctrl+O, the path typed into the dialog's name box, Return.
inline void FromTheOpenDialog(Desktop&, const std::string& clip) {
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
    PlayWithTheKeys(clip);
}

// The playlist from the command menu, its entry double-clicked.
inline void FromThePlaylist(Desktop&, const std::string& clip) {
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
    PlayWithTheKeys(clip);
}

// Dragged from another program onto the control window.
inline void FromADrop(Desktop&, const std::string& clip) {
    ASSERT_EQ(DragAndDrop({clip}, Form1->mapToGlobal(QPoint(300, 40))), "copy");
    ASSERT_TRUE(WaitUntil([&] { return PlaysThe(clip); }));
}

// The desktop's media controls ask the player on its session bus.
inline void FromTheDesktop(Desktop& desktop, const std::string& clip) {
    desktop.bus = std::make_unique<PrivateBus>();
    const QString address = QString::fromStdString(desktop.bus->Address());
    desktop.controls = MediaControls::Start(QDBusConnection::connectToBus(address, QStringLiteral("player")));
    ASSERT_NE(desktop.controls, nullptr);
    MprisClient client(address, desktop.controls->ServiceName());
    const QDBusMessage reply =
        client.Command("OpenUri", {QUrl::fromLocalFile(QString::fromStdString(clip)).toString()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return PlaysThe(clip); }));
}

struct WayIn {
    const char* name;
    void (*bring)(Desktop&, const std::string& clip);
};

inline void PrintTo(const WayIn& way, std::ostream* out) { *out << way.name; }

inline const WayIn kWaysIn[] = {
    {"CommandLine", FromTheCommandLine},
    {"OpenDialog", FromTheOpenDialog},
    {"PlaylistDoubleClick", FromThePlaylist},
    {"Drop", FromADrop},
    {"DesktopOpenRequest", FromTheDesktop},
};

}  // namespace orvo::test
