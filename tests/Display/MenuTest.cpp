// The command menu: one object behind three windows, its key combinations
// acting only while their items are enabled, and "Выход" from each window.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QTimer>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "About/About.h"
#include "platform/media/VideoSurface.h"
#include "support/GuiTest.h"
#include "support/AppHarness.h"
#include "support/CommandMenu.h"
#include "support/Screen.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

namespace x = orvo::test::x;

// Keys reach the program in order: once Ctrl+O has shown the open dialog,
// every key pressed before it has been handled.
void KeyBarrier(QWidget* window) {
    auto shown = OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    PressKeys(window, "ctrl+o");
    EXPECT_TRUE(WaitUntil([shown] { return *shown && !QApplication::activeModalWidget(); }));
}

QPoint CentreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// Where a user points at the playback windows: a right click goes to the
// middle of the place; for the menu keys the pointer rests off the middle,
// so that a menu at the pointer cannot pass for one on the window.
struct Spot {
    std::string name;
    QWidget* window;
    QRect area;   // on the screen
    QPoint At() const { return area.center(); }
    QPoint Aside() const { return area.topLeft() + QPoint(area.width() / 4, area.height() / 4); }
};

QRect OnScreen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::vector<Spot> Spots() {
    QWidget* panel = Form2->Panel1;
    std::vector<Spot> spots = {
        {"control window", Form1, OnScreen(Form1->Image2)},
        {"video picture", Form2, OnScreen(panel) & Form2->geometry()},
        {"subtitle window", Form6, OnScreen(Form6)},
    };
    if (panel->y() > 0) spots.push_back({"video margin", Form2, QRect(Form2->mapToGlobal(QPoint(0, 0)), QSize(Form2->width(), panel->y()))});
    return spots;
}

// A menu opened from the keyboard stands on the window: the corner it was
// opened at (whichever the screen's room leaves) lies on the window's shown part.
bool OnWindow(QMenu* menu, QWidget* window) {
    QRegion shown = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
    shown.translate(window->mapToGlobal(QPoint(0, 0)));
    const QRect r = menu->geometry();
    for (const QPoint corner : {r.topLeft(), QPoint(r.right() + 1, r.top()), QPoint(r.left(), r.bottom() + 1),
                                r.bottomRight() + QPoint(1, 1)})
        if (shown.intersects(QRect(corner - QPoint(2, 2), QSize(5, 5)))) return true;
    return false;
}

QMenu* OpenMenuOn(QWidget* window) { return OpenMenuAt(window, CentreOf(window == Form1 ? Form1->Image2 : window)); }

// The X windows that may hold the X focus while a window is active: its own,
// where window managers and Qt put it, and in the video window the panel's
// native window (on the direct frame path), where another client may put it.
// The picture's window takes no input: keys sent to it reach no one.
std::vector<std::pair<std::string, WId>> FocusHolders(QWidget* window) {
    std::vector<std::pair<std::string, WId>> holders = {{"the window", window->winId()}};
    if (window == Form2 && Form2->Panel1->internalWinId()) holders.emplace_back("the panel", Form2->Panel1->internalWinId());
    return holders;
}

// A context-menu key ("Menu", "shift+F10") pressed through the X server
// while the spot's window is active, the X focus on holder and the pointer
// resting on the spot: the server hands a key to the native window under
// the pointer when that lies in the focus window.
QMenu* OpenMenuByKeys(const Spot& spot, const char* keys, WId holder) {
    MenuWatch watch;
    EXPECT_EQ(XMoveTo(spot.Aside()), 0);
    EXPECT_TRUE(Activate(spot.window));
    if (holder != spot.window->winId()) {
        EXPECT_EQ(XDo({"windowfocus", "--sync", QString::number(holder)}), 0);
    }
    EXPECT_EQ(XKeys(keys), 0);
    EXPECT_TRUE(watch.WaitShown()) << "the X focus on " << x::InputFocus();
    return watch.Opened(spot.window);
}

QMenu* OpenMenuByKeys(const Spot& spot, const char* keys) { return OpenMenuByKeys(spot, keys, spot.window->winId()); }

// Moves the menu's highlight with the arrow keys onto an item.
void ArrowTo(QMenu* menu, QAction* item) {
    for (int i = 0; i < 20 && menu->activeAction() != item; ++i) {
        QAction* before = menu->activeAction();
        ASSERT_EQ(XKeys("Down"), 0);
        ASSERT_TRUE(WaitUntil([&] { return menu->activeAction() != before; }));
    }
    ASSERT_EQ(menu->activeAction(), item);
}

bool ServerHasSharedMemory() {
    xcb_connection_t* c = x::Connection();
    x::Reply<xcb_query_extension_reply_t> r(
        xcb_query_extension_reply(c, xcb_query_extension(c, 7, "MIT-SHM"), nullptr), &std::free);
    return r && r->present;
}

std::string Status() { return Form1->Label2->Caption(); }

// Play shows the video window; under a window manager it comes on screen later.
void Play() {
    orvo::forms::Dispatch([] { Form1->SpeedButton2Click(nullptr); });
    EXPECT_TRUE(WaitExposed(Form2));
    EXPECT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
}
void PauseToggle() { orvo::forms::Dispatch([] { Form1->SpeedButton3Click(nullptr); }); }
void Stop() { orvo::forms::Dispatch([] { Form1->SpeedButton4Click(nullptr); }); }

// What the screen shows of a menu, once it is on screen.
QImage MenuOnScreen(QMenu* menu) {
    QImage shot;
    EXPECT_TRUE(WaitExposed(menu));
    EXPECT_TRUE(WaitUntil([&] { return !(shot = ScreenArea(menu->geometry())).isNull(); }));
    return shot;
}

// A separator's row is the menu's ground with one line across it: every
// column is either all ground or the same as the line's middle, and the
// line's columns are one run. A caption drawn beside the line breaks that.
// Empty when so, else what is wrong.
std::string SeparatorFault(const QImage& shot, QRect row) {
    const int y0 = row.top(), y1 = row.bottom();
    const int left = row.left() + 1, right = row.right() - 1;  // inside the menu's frame
    const QRgb ground = shot.pixel(left, row.center().y());
    auto column = [&](int x) {
        std::vector<QRgb> c;
        for (int y = y0; y <= y1; ++y) c.push_back(shot.pixel(x, y));
        return c;
    };
    const std::vector<QRgb> plain(size_t(y1 - y0 + 1), ground);
    const std::vector<QRgb> line = column(row.center().x());
    if (line == plain) return "no line";
    int runs = 0;
    bool inLine = false;
    for (int x = left; x <= right; ++x) {
        const std::vector<QRgb> c = column(x);
        if (c != line && c != plain) return "something else drawn at x " + std::to_string(x - row.left());
        if (c == line && !inLine) ++runs;
        inLine = c == line;
    }
    return runs == 1 ? std::string() : "the line is broken";
}

}  // namespace

TEST(Menu, AtStartOnlyTheItemsWithoutAFileAreOffered) {
    using orvo::forms::MenuItem;
    const std::pair<MenuItem*, bool> items[] = {
        {Form2->N11, true},  {Form2->N1, true},  {Form2->N14, true}, {Form2->N15, false}, {Form2->N19, false},
        {Form2->N3, false},  {Form2->N4, false}, {Form2->N5, false}, {Form2->N7, false},
        {Form2->N13, true},  {Form2->N9, true},  {Form2->N10, true},
    };
    for (const auto& [item, enabled] : items) {
        EXPECT_EQ(item->Enabled(), enabled) << item->Caption();
        EXPECT_EQ(item->Action()->isEnabled(), enabled) << item->Caption();
    }
    // The captions in menu order, separators included.
    std::vector<std::string> captions;
    for (int i = 0; i < Form2->PopupMenu1->Count(); ++i) captions.push_back(Form2->PopupMenu1->Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Открыть", "-", "Основная форма", "Список воспоизведения",
                                                  "Субтитры", "Звук", "-", "Старт", "Пауза", "Стоп", "-",
                                                  "Во весь экран", "-", "О файле", "О программе", "Выход"}));
    ASSERT_EQ(Form2->N15->Count(), 3);
    EXPECT_EQ(Form2->N15->Items(0), Form2->N16);
    EXPECT_EQ(Form2->N15->Items(2), Form2->N18);
    EXPECT_EQ(Form2->N3->ShortCut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(Form2->N7->ShortCut(), QKeySequence("F11"));

    // Key combinations of greyed items do nothing.
    for (const char* keys : {"ctrl+s", "ctrl+p", "ctrl+r", "F11"}) PressKeys(Form1, keys);
    KeyBarrier(Form1);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_FALSE(Form1->FullScreen);
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
    EXPECT_TRUE(Errors().empty());
}


TEST(Menu, SeparatorsAreOnlyLines) {
    using orvo::forms::MenuItem;
    OpenFile(Clip("clip320.avi"));   // "Субтитры" opens its submenu once a file is open
    QMenu* menu = OpenMenuOn(Form1);
    QImage shot = MenuOnScreen(menu);
    shot.save(orvo::test::x::ShotName("command-menu"));
    int separators = 0;
    for (QAction* a : menu->actions()) separators += a->isSeparator();
    EXPECT_EQ(separators, 4);
    for (MenuItem* item : {Form2->N12, Form2->N2, Form2->N6, Form2->N8}) {
        ASSERT_TRUE(item->Action()->isSeparator());
        EXPECT_EQ(item->Caption(), "-");
        EXPECT_EQ(SeparatorFault(shot, menu->actionGeometry(item->Action())), "") << "separator after "
            << menu->actions().at(menu->actions().indexOf(item->Action()) - 1)->text().toStdString();
    }

    menu->setActiveAction(Form2->N15->Action());
    QMenu* sub = Form2->N15->SubMenu();
    ASSERT_TRUE(WaitUntil([sub] { return sub->isVisible(); }));
    // A submenu just mapped may not yet be painted on the screen.
    const QRect line = sub->actionGeometry(Form2->N17->Action());
    WaitUntil([&] { return SeparatorFault(shot = MenuOnScreen(sub), line).empty(); });
    shot.save(orvo::test::x::ShotName("command-submenu"));
    EXPECT_EQ(SeparatorFault(shot, line), "");
    CloseMenu(menu);
    EXPECT_TRUE(Errors().empty());
}

// By a right click at the pointer, and by the Menu key and Shift+F10 on the
// window whatever the pointer rests on. On the direct frame path where the
// server has shared memory, on the painted one where it has not (the _noshm
// run); in the normal and the full-screen layout; playing, paused and stopped.
TEST(Menu, EachPlaybackWindowOpensTheOneMenuByARightClickAndByTheMenuKeys) {
    OpenFile(Clip("clip352x240-20s.avi"));   // full screen leaves black margins above and below
    Play();
    ASSERT_EQ(Status(), "Игра");
    EXPECT_EQ(Form1->MediaPlayer1->Surface()->Direct(), ServerHasSharedMemory());
    QMenu* const theMenu = Form2->PopupMenu1->Menu();
    for (const bool fullScreen : {false, true}) {
        if (fullScreen) {
            Play();
            Form2->N7->Click();
            ASSERT_TRUE(Form1->FullScreen);
            ASSERT_GT(Form2->Panel1->y(), 0);
        }
        for (const char* state : {"Игра", "Пауза", "Стоп"}) {
            if (Status() != state) (std::string(state) == "Стоп") ? Stop() : PauseToggle();
            ASSERT_EQ(Status(), state);
            Form6->Show();
            // One menu: what the controller set shows wherever it opens and however.
            const auto itemsAsSet = [state] {
                if (std::string(state) == "Пауза") {
                    EXPECT_TRUE(Form2->N4->Action()->text().startsWith("Дальше"));
                }
                EXPECT_EQ(Form2->N5->Action()->isEnabled(), std::string(state) == "Игра");
                EXPECT_EQ(Form2->N3->Action()->isEnabled(), std::string(state) == "Стоп");
            };
            for (const Spot& spot : Spots()) {
                SCOPED_TRACE(spot.name + ", " + state + (fullScreen ? ", full screen" : ""));
                QMenu* menu = OpenMenuAt(spot.window, spot.At());
                EXPECT_EQ(menu, theMenu);
                EXPECT_TRUE(AtPointer(menu, spot.At())) << "menu at " << menu->x() << "," << menu->y();
                itemsAsSet();
                CloseMenu(menu);
                for (const auto& [holder, id] : FocusHolders(spot.window))
                    for (const char* keys : {"Menu", "shift+F10"}) {
                        SCOPED_TRACE(std::string(keys) + ", the X focus on " + holder);
                        menu = OpenMenuByKeys(spot, keys, id);
                        EXPECT_EQ(menu, theMenu);
                        EXPECT_TRUE(OnWindow(menu, spot.window)) << "menu at " << menu->x() << "," << menu->y();
                        EXPECT_FALSE(AtPointer(menu, spot.Aside())) << "menu at the pointer";
                        itemsAsSet();
                        CloseMenu(menu);
                    }
            }
        }
    }
    Form2->N7->Click();
    EXPECT_FALSE(Form1->FullScreen);
    EXPECT_TRUE(Errors().empty());
}

TEST(Menu, AnItemChosenWithThePointerOrTheKeysActs) {
    OpenFile(Clip("clip320-20s.avi"));
    Play();
    ASSERT_EQ(Status(), "Игра");
    Form6->Show();

    // With the pointer, on the picture: "Пауза".
    QMenu* menu = OpenMenuAt(Form2, CentreOf(Form2->Panel1));
    EXPECT_EQ(XClickAt(menu->mapToGlobal(menu->actionGeometry(Form2->N4->Action()).center())), 0);
    EXPECT_TRUE(WaitUntil([] { return Status() == "Пауза"; }));
    EXPECT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));

    // With the arrows and Enter, on the subtitle window: "Дальше".
    menu = OpenMenuOn(Form6);
    ArrowTo(menu, Form2->N4->Action());
    EXPECT_EQ(XKeys("Return"), 0);
    EXPECT_TRUE(WaitUntil([] { return Status() == "Игра"; }));
    EXPECT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));

    // Into the submenu with the arrows: "Спрятать/Показать" hides the
    // subtitle window and turns subtitles on.
    const bool subtitlesOn = Form5->SubtitlesOn;
    menu = OpenMenuOn(Form1);
    ArrowTo(menu, Form2->N15->Action());
    EXPECT_EQ(XKeys("Right"), 0);
    QMenu* sub = Form2->N15->SubMenu();
    ASSERT_TRUE(WaitUntil([sub] { return sub->isVisible() && sub->activeAction(); }));
    for (int i = 0; i < 5 && sub->activeAction() != Form2->N18->Action(); ++i) {
        QAction* before = sub->activeAction();
        ASSERT_EQ(XKeys("Down"), 0);
        ASSERT_TRUE(WaitUntil([&] { return sub->activeAction() != before; }));
    }
    EXPECT_EQ(XKeys("Return"), 0);
    EXPECT_TRUE(WaitUntil([] { return !Form6->isVisible(); }));
    EXPECT_EQ(Form5->SubtitlesOn, !subtitlesOn);
    EXPECT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));

    // From the keys alone, as a user without a pointer goes: Shift+F10 on
    // the video window, the arrows to "О программе" and Enter show the about
    // box, which its own Enter closes.
    auto about = OnModal<TOKBottomDlg>([](TOKBottomDlg* box) {
        ASSERT_TRUE(WaitUntil([box] { return QApplication::activeWindow() == box; }));
        EXPECT_EQ(XKeys("Return"), 0);
    });
    menu = OpenMenuByKeys({"video picture", Form2, OnScreen(Form2->Panel1)}, "shift+F10");
    ArrowTo(menu, Form2->N9->Action());
    EXPECT_EQ(XKeys("Return"), 0);
    EXPECT_TRUE(WaitUntil([about] { return *about && !QApplication::activeModalWidget(); }));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Status(), "Игра");

    // While the menu is open it has the keys, as a system menu does: an
    // item's key combination acts only once Esc has closed it. Keys come in
    // order, so by the time Esc has closed the menu, Ctrl+R has been handled.
    menu = OpenMenuOn(Form1);
    EXPECT_EQ(XKeys("ctrl+r"), 0);
    CloseMenu(menu);
    EXPECT_EQ(Status(), "Игра");
    PressKeys(Form1, "ctrl+r");
    EXPECT_TRUE(WaitUntil([] { return Status() == "Стоп"; }));
    orvo::forms::Dispatch([] { Form2->N18Click(nullptr); });
    EXPECT_TRUE(Errors().empty());
}

// Each key combination of the menu, pressed through the X server in each
// of the three windows that can have the focus, while its item is enabled.
TEST(Menu, EveryKeyCombinationActsInEachWindowThatHasTheFocus) {
    OpenFile(Clip("clip320-20s.avi"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Step {
        const char* keys;
        std::function<bool()> done;
        const char* what;
    };
    const Step steps[] = {
        {"ctrl+s", [] { return Status() == "Игра" && Form2->isVisible(); }, "plays"},
        {"ctrl+p", [] { return Status() == "Пауза"; }, "pauses"},
        {"ctrl+p", [] { return Status() == "Игра"; }, "resumes"},
        {"F11", [screen] { return Form1->FullScreen && Form2->geometry() == screen; }, "enters full screen"},
        {"F11", [] { return !Form1->FullScreen && Form2->size() == QSize(320, 240); }, "leaves full screen"},
        {"ctrl+m", [] { return QApplication::activeWindow() == Form1; }, "brings the control window forward"},
        {"ctrl+r", [] { return Status() == "Стоп"; }, "stops"},
    };
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form2, Form6}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(window->windowTitle().toStdString() + ": " + step.keys);
            if (window == Form6 && !Form6->isVisible()) {   // stop hid it
                ASSERT_TRUE(WaitFocusLeftHiddenWindows());
                Form6->Show();
            }
            if (std::string(step.keys) == "ctrl+r") KeyBarrier(window);   // Ctrl+O: the open dialog
            PressKeys(window, step.keys);
            EXPECT_TRUE(WaitUntil(step.done)) << "it never " << step.what;
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST(Menu, TheStopKeyDoesNothingWhilePausedNorAnyKeyWhileADialogIsUp) {
    OpenFile(Clip("clip320-20s.avi"));
    Play();
    PauseToggle();
    Form6->Show();
    PressKeys(Form6, "ctrl+r");
    KeyBarrier(Form6);
    EXPECT_EQ(Status(), "Пауза");

    // The about box is up: the windows behind it take no keys, and the
    // menu keys open no menu.
    MenuWatch menus;
    auto tried = OnModal<TOKBottomDlg>([&menus](TOKBottomDlg* box) {
        ASSERT_TRUE(WaitUntil([box] { return QApplication::activeWindow() == box; }));
        for (const char* keys : {"ctrl+p", "F11", "ctrl+m"}) EXPECT_EQ(XKeys(keys), 0);
        EXPECT_TRUE(XKeyHandled("Menu", Qt::Key_Menu));
        EXPECT_TRUE(XKeyHandled("shift+F10", Qt::Key_F10));
        EXPECT_EQ(menus.Shown(), 0) << "a menu key opened the command menu behind the box";
        // Enter closes the box after the keys before it.
        EXPECT_EQ(XKeys("Return"), 0);
    });
    Form2->N9->Click();
    EXPECT_TRUE(*tried);
    EXPECT_EQ(Status(), "Пауза");
    EXPECT_FALSE(Form1->FullScreen);
    Stop();
    EXPECT_TRUE(Errors().empty());
}

// The open dialog of Ctrl+O, through the X server: Esc cancels it and
// opens nothing; a name typed and Enter opens that file.
TEST(Menu, TheOpenDialogTakesEscAndEnter) {
    const std::string before = Form1->CurrentFileName;
    auto cancelled = OnModal<QFileDialog>([](QFileDialog* dialog) {
        ASSERT_TRUE(WaitActive(dialog));
        EXPECT_EQ(XKeys("Escape"), 0);
    });
    PressKeys(Form1, "ctrl+o");
    EXPECT_TRUE(WaitUntil([cancelled] { return *cancelled && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(Form1->CurrentFileName, before);

    const std::string chosen = Clip("clip640.avi");
    ASSERT_NE(chosen, before);
    auto accepted = OnModal<QFileDialog>([chosen](QFileDialog* dialog) {
        ASSERT_TRUE(WaitActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(WaitUntil([name] { return name->hasFocus(); }));
        name->clear();
        ASSERT_EQ(XDo({"type", "--delay", "2", QString::fromStdString(chosen)}), 0);
        ASSERT_TRUE(WaitUntil([&] { return name->text().toStdString() == chosen; }));
        EXPECT_EQ(XKeys("Return"), 0);
    });
    PressKeys(Form1, "ctrl+o");
    EXPECT_TRUE(WaitUntil([&] { return *accepted && Form1->CurrentFileName == chosen; }));
    EXPECT_EQ(Form1->MediaLength, 250);
    EXPECT_TRUE(Errors().empty());
}

TEST(Menu, ExitEndsTheProgramFromEachWindow) {
    orvo::forms::Application* application = orvo::forms::Application::Instance();
    OpenFile(Clip("clip320.avi"));
    Play();
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form2, Form6}) {
        QTimer::singleShot(0, [window] {
            if (window == Form6) Form6->Show();
            QMenu* menu = OpenMenuOn(window);
            const QRect item = menu->actionGeometry(Form2->N10->Action());
            EXPECT_EQ(XClickAt(menu->mapToGlobal(item.center())), 0);
        });
        EXPECT_EQ(application->Run(), 0);
        EXPECT_FALSE(Form1->isVisible());
    }
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
