// The command menu: one object behind three windows, its key combinations
// acting only while their items are enabled, and "Выход" from each window.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMenu>
#include <QTimer>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/GuiTest.h"
#include "support/AppHarness.h"
#include "support/Screen.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

// A window mapped again may need asking more than once before X gives it the focus.
bool Activate(QWidget* window) {
    return WaitUntil([window] {
        if (QApplication::activeWindow() == window) return true;
        window->activateWindow();
        window->raise();
        return false;
    });
}

// Real key presses through the X server to the window that has the focus.
void PressKeys(QWidget* window, const char* keys) {
    ASSERT_TRUE(Activate(window));
    ASSERT_EQ(XDo({"key", "--clearmodifiers", keys}), 0);
}

// Keys reach the program in order: once Ctrl+O has shown the open dialog,
// every key pressed before it has been handled.
void KeyBarrier(QWidget* window) {
    auto shown = OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    PressKeys(window, "ctrl+o");
    EXPECT_TRUE(WaitUntil([shown] { return *shown && !QApplication::activeModalWidget(); }));
}

QMenu* OpenMenuOn(QWidget* window) {
    QMenu* menu = Form2->PopupMenu1->Menu();
    // Under a window manager a focus change still on its way closes a menu
    // just opened, as it would a user's; a user clicks again.
    for (int attempt = 0; attempt < 3 && !menu->isVisible(); ++attempt) {
        EXPECT_TRUE(Activate(window));
        RoutedClick(window, QPoint(window->width() / 2, window->height() / 2), Qt::RightButton);
        WaitUntil([menu] { return menu->isVisible(); }, 7000);
    }
    EXPECT_TRUE(menu->isVisible());
    return menu;
}

void CloseMenu(QMenu* menu) {
    menu->close();
    EXPECT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));
}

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
        {Form2->N11, true},  {Form2->N1, true},  {Form2->N14, true}, {Form2->N15, false},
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
                                                  "Субтитры", "-", "Старт", "Пауза", "Стоп", "-",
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
    shot = MenuOnScreen(sub);
    shot.save(orvo::test::x::ShotName("command-submenu"));
    EXPECT_EQ(SeparatorFault(shot, sub->actionGeometry(Form2->N17->Action())), "");
    CloseMenu(menu);
    EXPECT_TRUE(Errors().empty());
}

TEST(Menu, OneMenuBehindTheThreeWindowsAndKeysActInEach) {
    OpenFile(Clip("clip320.avi"));
    // Ctrl+S from the main window plays.
    PressKeys(Form1, "ctrl+s");
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Игра"; }));
    ASSERT_TRUE(Form2->isVisible());
    Form6->Show();

    // Ctrl+P from the video window pauses; the renamed item reads so everywhere.
    PressKeys(Form2, "ctrl+p");
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Пауза"; }));
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form2, Form6}) {
        QMenu* menu = OpenMenuOn(window);
        EXPECT_EQ(menu, Form2->PopupMenu1->Menu());
        EXPECT_EQ(Form2->N4->Action()->text().toStdString().substr(0, 12), "Дальше");
        EXPECT_FALSE(Form2->N5->Action()->isEnabled());
        CloseMenu(menu);
    }

    // Ctrl+R from the subtitle window is disabled while paused; after resuming it stops.
    PressKeys(Form6, "ctrl+r");
    KeyBarrier(Form6);
    EXPECT_EQ(Form1->Label2->Caption(), "Пауза");
    PressKeys(Form6, "ctrl+p");
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Игра"; }));
    Form6->Show();
    PressKeys(Form6, "ctrl+r");
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Стоп"; }));
    EXPECT_FALSE(Form6->isVisible());
    EXPECT_TRUE(Errors().empty());
}

TEST(Menu, ExitEndsTheProgramFromEachWindow) {
    orvo::forms::Application* application = orvo::forms::Application::Instance();
    OpenFile(Clip("clip320.avi"));
    orvo::forms::Dispatch([] { Form1->SpeedButton2Click(nullptr); });
    for (QWidget* window : std::initializer_list<QWidget*>{Form1, Form2, Form6}) {
        QTimer::singleShot(0, [window] {
            if (window == Form6) Form6->Show();
            QMenu* menu = OpenMenuOn(window);
            const QRect item = menu->actionGeometry(Form2->N10->Action());
            QTest::mouseClick(menu, Qt::LeftButton, {}, item.center());
        });
        EXPECT_EQ(application->Run(), 0);
        EXPECT_FALSE(Form1->isVisible());
    }
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
