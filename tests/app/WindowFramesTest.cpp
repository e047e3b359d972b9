// The windows' frames as the X server and a window manager see them: what
// each window asks for, what the manager made of it, where the frame lies,
// and what a close asked from outside the program does.
#include <gtest/gtest.h>

#include <QTimer>

#include "About/About.h"
#include "Display/Display.h"
#include "FileInfo/FileInfo.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "platform/forms/WindowFrame.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::forms::Form;
namespace mwm = orvo::forms::detail::mwm;

namespace {

xcb_window_t XWindow(QWidget* w) { return static_cast<xcb_window_t>(w->winId()); }

bool Contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// WM_NORMAL_HINTS: flags, then x, y, width, height, then the minimum and
// the maximum size.
QSize MinimumSizeHint(xcb_window_t w) {
    const auto v = x::Property32(w, "WM_NORMAL_HINTS");
    return v.size() >= 9 ? QSize(int(v[5]), int(v[6])) : QSize();
}
QSize MaximumSizeHint(xcb_window_t w) {
    const auto v = x::Property32(w, "WM_NORMAL_HINTS");
    return v.size() >= 9 ? QSize(int(v[7]), int(v[8])) : QSize();
}

// The window manager has framed the window once it has said how.
bool Framed(xcb_window_t w) { return !x::UnderWindowManager() || x::FrameExtents(w).has_value(); }

// It has taken the window in once it has given it a WM_STATE; a manager
// that draws no frame need not say that there is none (metacity does not).
bool Managed(xcb_window_t w) { return !x::UnderWindowManager() || !x::Property32(w, "WM_STATE").empty(); }

bool UnderMetacity() { return x::WindowManager() == "Metacity"; }

// Ends a showing the close request failed to end, so the test reports
// instead of hanging.
std::shared_ptr<QTimer> Watchdog(Form* form, const char* what) {
    auto watchdog = std::make_shared<QTimer>();
    watchdog->setSingleShot(true);
    QObject::connect(watchdog.get(), &QTimer::timeout, [form, what] {
        ADD_FAILURE() << what << ": the close request left it open";
        form->Close();
    });
    return watchdog;
}

struct ToolWindow {
    const char* name;
    Form* form;
    orvo::forms::MenuItem* command;  // shows it modally
    QPoint designed;                 // the frame's top-left corner
    QSize client;
    std::function<void()> before;             // state the close must keep or change
    std::function<void(const char*)> after;  // that state once closed
};

}  // namespace

TEST(ToolWindows, TitleAndBorderWithoutButtonsFixedSizeAndACloseAsTheirOwn) {
    // The about box is centred by its client size.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint centred((screen.width() - 249) / 2, (screen.height() - 190) / 2);
    int entries = -1;
    const ToolWindow windows[] = {
        {"playlist", Form4, Form2->N14, {198, 106}, {297, 228},
         [&] {
             Form4->ListBox1->Add("kept.avi");
             entries = Form4->ListBox1->Count();
         },
         [&](const char* name) { EXPECT_EQ(Form4->ListBox1->Count(), entries) << name; }},
        {"file-info", Form3, Form2->N13, {192, 108}, {361, 206}, [] {}, [](const char*) {}},
        {"about", OKBottomDlg, Form2->N9, centred, {249, 190}, [] {}, [](const char*) {}},
        // Its close is its "Отмена": subtitles go off.
        {"subtitle-settings", Form5, Form2->N16, {192, 107}, {297, 204}, [] { Form5->SubtitlesOn = true; },
         [](const char* name) { EXPECT_FALSE(Form5->SubtitlesOn) << name; }},
    };
    for (const ToolWindow& t : windows) {
        const QPoint designed = t.designed;
        t.before();
        auto watchdog = Watchdog(t.form, t.name);
        auto shown = OnModal<Form>([&t, designed, watchdog](Form* form) {
            ASSERT_EQ(form, t.form) << t.name;
            ASSERT_TRUE(WaitExposed(form)) << t.name;
            const xcb_window_t w = XWindow(form);

            const auto hints = x::Property32(w, "_MOTIF_WM_HINTS");
            ASSERT_EQ(hints.size(), 5u) << t.name;
            EXPECT_EQ(hints[0], mwm::kFunctionsField | mwm::kDecorationsField) << t.name;
            EXPECT_EQ(hints[1], mwm::kFuncMove) << t.name << ": moved, never resized";
            EXPECT_EQ(hints[2], mwm::kDecorBorder | mwm::kDecorTitle) << t.name << ": no buttons, no menu";
            const auto types = x::AtomNames(w, "_NET_WM_WINDOW_TYPE");
            ASSERT_FALSE(types.empty()) << t.name;
            EXPECT_EQ(types.front(), "_NET_WM_WINDOW_TYPE_UTILITY") << t.name;
            EXPECT_EQ(MinimumSizeHint(w), t.client) << t.name;
            EXPECT_EQ(MaximumSizeHint(w), t.client) << t.name;
            EXPECT_EQ(form->size(), t.client) << t.name;

            // The frame's top-left corner stands where the design puts the window.
            ASSERT_TRUE(WaitFor([&] { return Framed(w) && x::FrameRect(w).topLeft() == designed; }))
                << t.name << ": frame at " << x::FrameRect(w).x() << "," << x::FrameRect(w).y();
            EXPECT_EQ(QPoint(form->Left(), form->Top()), designed) << t.name;
            EXPECT_EQ(x::ClientRect(w).size(), t.client) << t.name;
            if (x::UnderWindowManager()) {
                const x::Extents e = *x::FrameExtents(w);
                EXPECT_GT(e.Top, e.Bottom) << t.name << ": a title bar over the border";
                EXPECT_GT(e.Left, -1) << t.name;
                EXPECT_EQ(x::ClientRect(w).topLeft(), designed + QPoint(e.Left, e.Top)) << t.name;
                const auto actions = x::AtomNames(w, "_NET_WM_ALLOWED_ACTIONS");
                EXPECT_TRUE(Contains(actions, "_NET_WM_ACTION_MOVE")) << t.name;
                std::vector<const char*> never = {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                                  "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"};
                // Openbox draws its own buttons whatever the hints say, and
                // they close the window the window's own way (below); metacity
                // goes by the hints: a title bar and nothing to press.
                if (UnderMetacity()) never.insert(never.end(), {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE"});
                for (const char* action : never) EXPECT_FALSE(Contains(actions, action)) << t.name << ": " << action;
            } else {
                EXPECT_EQ(x::ClientRect(w).topLeft(), designed) << t.name;
            }
            ScreenArea(x::FrameRect(w).adjusted(-6, -6, 6, 6)).save(x::ShotName(QStringLiteral("frame-") + t.name));

            x::RequestClose(w);
            watchdog->start(kTimeoutMs);
        });
        t.command->Click();
        watchdog->stop();
        EXPECT_TRUE(*shown) << t.name;
        EXPECT_FALSE(t.form->isVisible()) << t.name;
        t.after(t.name);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST(PlaybackWindows, StayBorderlessAndACloseRequestLeavesVideoAndSubtitlesOnScreen) {
    OpenFile(Clip("clip320.avi"));
    Form1->Image3->Click();
    Form6->Show();
    for (Form* form : std::initializer_list<Form*>{Form1, Form2, Form6}) {
        ASSERT_TRUE(WaitExposed(form));
        const xcb_window_t w = XWindow(form);
        const auto hints = x::Property32(w, "_MOTIF_WM_HINTS");
        ASSERT_EQ(hints.size(), 5u) << form->Caption();
        EXPECT_TRUE(hints[0] & mwm::kDecorationsField) << form->Caption();
        EXPECT_EQ(hints[2], 0u) << form->Caption() << ": no frame at all";
        ASSERT_TRUE(WaitFor([&] { return Managed(w); })) << form->Caption();
        const x::Extents e = x::FrameExtents(w).value_or(x::Extents{});
        EXPECT_EQ(e.Left + e.Right + e.Top + e.Bottom, 0) << form->Caption();
        EXPECT_TRUE(WaitFor([&] { return x::ClientRect(w) == form->geometry(); })) << form->Caption();
    }
    EXPECT_EQ(x::ClientRect(XWindow(Form2)), QRect(0, 0, 320, 240));

    // Nothing in the program closes the video or the subtitle window. The
    // about box's close after theirs shows that theirs have been handled.
    x::RequestClose(XWindow(Form2));
    x::RequestClose(XWindow(Form6));
    auto watchdog = Watchdog(OKBottomDlg, "about");
    auto shown = OnModal<TOKBottomDlg>([watchdog](TOKBottomDlg* box) {
        ASSERT_TRUE(WaitExposed(box));
        x::RequestClose(XWindow(box));
        watchdog->start(kTimeoutMs);
    });
    Form2->N9->Click();
    watchdog->stop();
    EXPECT_TRUE(*shown);
    QCoreApplication::sendPostedEvents();
    for (Form* form : std::initializer_list<Form*>{Form2, Form6}) {
        EXPECT_TRUE(form->isVisible()) << form->Caption();
        EXPECT_TRUE(x::Viewable(XWindow(form))) << form->Caption();
    }
    EXPECT_EQ(Form1->Label2->Caption(), "Игра");
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

// Runs last: a close asked for the main window ends the program, as its
// close picture does.
TEST(PlaybackWindows, ACloseRequestToTheMainWindowEndsTheProgram) {
    OpenFile(Clip("clip320.avi"));
    Form1->Image3->Click();
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(WaitExposed(Form1));
        x::RequestClose(XWindow(Form1));
    });
    EXPECT_EQ(orvo::forms::Application::Instance()->Run(), 0);
    EXPECT_FALSE(Form1->isVisible());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
