// The main control window: its shape, the drag rule with OverControl, the
// close picture and the status word.
#include <gtest/gtest.h>

#include <QMenu>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/GuiTest.h"
#include "support/XWindows.h"
#include "support/AppHarness.h"

using namespace orvo::test;

namespace {

QPoint Centre(QWidget* control) { return control->geometry().center(); }

}  // namespace

TEST(MainWindow, ShapeIsTheUnionOfTheNineFigures) {
    const QRegion shape = Form1->mask();
    const QPoint inside[] = {
        {50, 50},   {5, 50},    {94, 50},   // the big circle
        {60, 31},   {400, 69},  {240, 50},  // the bar
        {395, 45},                          // the bar's right tab
        {240, 18},  {196, 31},              // the title tab
        {12, 2},                            // the close circle
        {95, 10},                           // the open circle
        {99, 88},   {116, 88},  {132, 88},  // the three small circles
    };
    const QPoint outside[] = {
        {0, 0},     {422, 0},   {0, 193},   {422, 193},  // corners
        {401, 50},  {300, 71},  {300, 29},  {289, 20},   // just past the bar and the tab
        {30, 130},  {100, 140}, {150, 150}, {40, 145},   // the hidden buttons and media component
        {143, 80},  {110, 95},
    };
    for (const QPoint& p : inside) EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();
    for (const QPoint& p : outside) EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
    EXPECT_EQ(Form1->geometry(), QRect(184, 112, 423, 194));
}

TEST(MainWindow, DragRuleFollowsWhereThePointerCameFrom) {
    OpenFile(Clip("clip320.avi"));
    ASSERT_TRUE(WaitExposed(Form1));
    struct Origin {
        const char* name;
        QWidget* control;   // null: the pointer has touched no control yet
        bool setsOverControl;
    };
    const Origin origins[] = {
        {"nowhere yet", nullptr, false}, {"Image3", Form1->Image3, true},  {"Image7", Form1->Image7, true},
        {"Shape1", Form1->Shape1, true}, {"Shape2", Form1->Shape2, true},  {"Label1", Form1->Label1, false},
        {"Image2", Form1->Image2, false}, {"Label3", Form1->Label3, false}, {"Label2", Form1->Label2, false},
    };
    // What the move onto the landing does to OverControl; a press drags
    // exactly when OverControl is false then.
    enum class OnMove { Keeps, Clears, Sets };
    struct Landing {
        const char* name;
        QPoint at;
        OnMove move;
    };
    const Landing landings[] = {
        {"background", {300, 40}, OnMove::Keeps},          {"Shape3", {40, 80}, OnMove::Keeps},
        {"Label1", Centre(Form1->Label1), OnMove::Clears}, {"Image2", Centre(Form1->Image2), OnMove::Clears},
        {"Label3", Centre(Form1->Label3), OnMove::Clears}, {"Label2", Centre(Form1->Label2), OnMove::Keeps},
        // The thumb is an active control: the move onto it sets the flag, so
        // its press never drags, and it has no press of its own.
        {"Shape2", Centre(Form1->Shape2), OnMove::Sets},
    };
    for (const auto& origin : origins) {
        for (const auto& landing : landings) {
            const std::string what = std::string("from ") + origin.name + " press on " + landing.name;
            Form1->OverControl = false;   // start afresh
            if (origin.control) RoutedMove(Form1, Centre(origin.control));
            // The origin's own effect, then the move onto the landing control (which may change it).
            const bool after = landing.move == OnMove::Keeps ? origin.setsOverControl : landing.move == OnMove::Sets;
            RoutedMove(Form1, landing.at);
            EXPECT_EQ(Form1->OverControl, after) << what;

            Form6->Hide();
            const QPoint start = Form1->pos();
            RoutedPress(Form1, landing.at);
            RoutedMove(Form1, landing.at + QPoint(5, 3));
            // Where the pointer now is, in the coordinates of a window that may have moved with it.
            RoutedRelease(Form1, landing.at + QPoint(5, 3) - (Form1->pos() - start));
            const bool drags = !after;
            EXPECT_EQ(Form1->pos() != start, drags) << what;
            if (drags) {
                EXPECT_EQ(Form1->pos(), start + QPoint(5, 3)) << what;
            }
            // Only an undragged press on the status word is a click: it shows the subtitle window.
            if (landing.name == std::string("Label2")) {
                EXPECT_EQ(Form6->isVisible(), !drags) << what;
            }
            EXPECT_EQ(Form1->Label2->Caption(), "Стоп") << what << ": nothing played or sought";
            Form1->move(184, 112);
            ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(184, 112, 423, 194)); })) << what;
        }
    }
    Form6->Hide();
    EXPECT_TRUE(Errors().empty());
}

TEST(MainWindow, PicturesTakeClicksOnceThePointerIsOnThem) {
    OpenFile(Clip("clip320.avi"));
    Form1->OverControl = false;
    RoutedMove(Form1, Centre(Form1->Image3));
    RoutedClick(Form1, Centre(Form1->Image3));
    EXPECT_EQ(Form1->Label2->Caption(), "Игра");
    EXPECT_EQ(Form1->pos(), QPoint(184, 112));
    RoutedMove(Form1, Centre(Form1->Image5));
    RoutedClick(Form1, Centre(Form1->Image5));
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
    // A hidden picture takes no moves: the pause picture is hidden now.
    Form1->OverControl = false;
    RoutedMove(Form1, Centre(Form1->Image4));
    EXPECT_FALSE(Form1->OverControl);
    EXPECT_TRUE(Errors().empty());
}

TEST(MainWindow, StatusWordShowsTheSubtitleWindowWhateverTheSwitch) {
    Form5->SubtitlesOn = false;
    Form6->Hide();
    Form1->Label2->Click();
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_FALSE(Form5->SubtitlesOn);
    Form6->Hide();
}

TEST(MainWindow, RightPressNeverDragsAndItsReleaseOpensTheMenu) {
    Form1->OverControl = false;
    const QPoint start = Form1->pos();
    RoutedPress(Form1, {300, 40}, Qt::RightButton);
    RoutedMove(Form1, {320, 50});
    RoutedRelease(Form1, {320, 50}, Qt::RightButton);
    EXPECT_EQ(Form1->pos(), start);
    QMenu* menu = Form2->PopupMenu1->Menu();
    ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    menu->close();
}

namespace {

// Real pointer events through the X server.
void XPressDrag(QPoint from, QPoint by, int button = 1) {
    ASSERT_EQ(XMoveTo(from), 0);
    ASSERT_EQ(XDo({"mousedown", QString::number(button)}), 0);
    ASSERT_EQ(XMoveTo(from + by), 0);
    ASSERT_EQ(XDo({"mouseup", QString::number(button)}), 0);
}

// Pointer events reach the program in order: once a move over the title
// has cleared OverControl, every event sent before it has been handled.
void XBarrier() {
    Form1->OverControl = true;
    XMoveTo(Form1->mapToGlobal(Centre(Form1->Label3)));
    EXPECT_TRUE(WaitUntil([] { return !Form1->OverControl; }));
}

}  // namespace

TEST(MainWindow, RealPointerDragsClicksAndMenus) {
    OpenFile(Clip("clip320.avi"));
    Form1->move(184, 112);
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(184, 112, 423, 194)); }));
    // The video window of earlier plays overlaps the main window: bring it to the front.
    ASSERT_TRUE(WaitUntil([] {
        Form1->SetFocus();
        return QApplication::widgetAt(Form1->mapToGlobal(Centre(Form1->Image3))) == Form1->Image3;
    }));
    XBarrier();

    // A press-drag on the background moves the window by the drag.
    XPressDrag(Form1->mapToGlobal(QPoint(300, 40)), {40, 30});
    EXPECT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(224, 142, 423, 194)); }));
    Form1->move(184, 112);
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(184, 112, 423, 194)); }));

    // After the pointer has passed over the play picture the same press does not drag.
    XMoveTo(Form1->mapToGlobal(Centre(Form1->Image3)));
    ASSERT_TRUE(WaitUntil([] { return Form1->OverControl; }));
    XPressDrag(Form1->mapToGlobal(QPoint(300, 40)), {40, 30});
    XBarrier();
    EXPECT_EQ(Form1->pos(), QPoint(184, 112));

    // A click on the play picture plays.
    XMoveTo(Form1->mapToGlobal(Centre(Form1->Image3)));
    ASSERT_EQ(XDo({"click", "1"}), 0);
    EXPECT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Игра"; }));
    EXPECT_EQ(Form1->pos(), QPoint(184, 112));

    // A right press never drags; its release opens the command menu.
    XBarrier();
    XPressDrag(Form1->mapToGlobal(QPoint(300, 40)), {40, 30}, 3);
    QMenu* menu = Form2->PopupMenu1->Menu();
    EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    EXPECT_EQ(Form1->pos(), QPoint(184, 112));
    menu->close();
    ASSERT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));

    // The subtitle window drags from anywhere on it.
    Form6->Show();
    Form6->move(500, 400);
    ASSERT_TRUE(WaitExposed(Form6));
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form6, QRect(QPoint(500, 400), Form6->size())); }));
    XPressDrag(Form6->mapToGlobal(QPoint(Form6->width() / 2, Form6->height() / 2)), {-60, -45});
    EXPECT_TRUE(WaitUntil([] { return x::Settled(Form6, QRect(QPoint(440, 355), Form6->size())); }));
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

// Runs last: the close picture ends the program, also while a file plays.
TEST(MainWindow, CloseCrossEndsTheProgram) {
    OpenFile(Clip("clip320.avi"));
    Form1->Image3->Click();
    QTimer::singleShot(0, [] {
        RoutedMove(Form1, Centre(Form1->Image1));
        RoutedClick(Form1, Centre(Form1->Image1));
    });
    EXPECT_EQ(orvo::forms::Application::Instance()->Run(), 0);
    EXPECT_FALSE(Form1->isVisible());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
