/*
 * Builds real forms and checks what the controls on them measure, paint and report, and which of
 * them gets a mouse or key event. Colours are read back from grabbed images; events are seen
 * through lambdas that count or log into locals of the test. The label, shape and image painting
 * tests grab without showing the form, while the event tests set up their controls, show the form,
 * wait until it is exposed and then send input. RoutedClick and its siblings take the form and a
 * point in form coordinates, so finding the right child is part of what is tested.
 */
#include "support/GuiTest.h"
#include "common/Errors.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Timer.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace orvo::forms;
using orvo::test::RoutedClick;
using orvo::test::WaitFor;

namespace {

// Grabs the widget afresh on each call, so it sees the colours as they are now. The point is in
// the widget's own coordinates, which match image pixels at a device pixel ratio of 1.
QColor PixelAt(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

// GoogleTest builds a new fixture for each test, so no control, handler or colour is carried from
// one test to the next.
class ShownForm : public ::testing::Test {
protected:
    // The form is placed but not shown, which lets a test add children and handlers first. It lies
    // 40 pixels off the screen's origin, so form and screen coordinates differ.
    void SetUp() override {
        form.SetBounds(40, 40, 300, 200);
        form.SetColor(clLightBlue);
    }
    // A failed ASSERT leaves this helper alone, not the calling test; the failure is recorded and
    // the test body goes on.
    void ShowForm() {
        form.Show();
        ASSERT_TRUE(orvo::test::WaitExposed(&form));
    }
    Form form{FormStyle::Borderless};
};

}  // namespace

// The expected sizes come from the metrics of the label's own font, so the test holds whatever
// font the system puts in for the named one. The height is the number of lines times the font's
// height, the width that of the widest line.
TEST(Label, SizesItselfToItsText) {
    Form form(FormStyle::Borderless);
    auto* label = new Label(&form);
    label->SetFont({MakeFont("MS Sans Serif", 21), clLineBlue});
    label->SetLeft(16);
    label->SetTop(8);
    // Taken after SetFont; metrics taken earlier would belong to the font the label had before.
    const QFontMetrics fm(label->font());
    struct Case {
        const char* caption;
        bool accel;
        int width;
        int lines;
    };
    // With accelerators on, a single & marks a letter and takes no width, and && stands for one &:
    // "a&&b" measures as "a&b". With them off, every & is plain text. In "x\n\ny" the empty middle
    // line still counts, which gives 3.
    const Case cases[] = {
        {"0/0", true, fm.horizontalAdvance("0/0"), 1},
        {"", true, fm.horizontalAdvance(" "), 1},  // an empty text measures as one blank
        {"ab\ncdefgh\nij", true, fm.horizontalAdvance("cdefgh"), 3},
        {"x\n\ny", true, fm.horizontalAdvance("x"), 3},
        {"Привет|\nмир", true, fm.horizontalAdvance("Привет|"), 2},
        {"&File", true, fm.horizontalAdvance("File"), 1},
        {"&File", false, fm.horizontalAdvance("&File"), 1},
        {"a&&b", true, fm.horizontalAdvance("a&b"), 1},
        {"a&&b", false, fm.horizontalAdvance("a&&b"), 1},
    };
    for (const Case& c : cases) {
        // Neighbouring cases such as the two "&File" ones share a caption, and setting the same
        // text again is no change. For the second of such a pair the switched flag alone must
        // bring the new width.
        label->SetShowAccelChar(c.accel);
        label->SetCaption(c.caption);
        EXPECT_EQ(label->Width(), c.width) << c.caption << " accel " << c.accel;
        EXPECT_EQ(label->Height(), c.lines * fm.height()) << c.caption;
        // Resizing moves the right and bottom edges and leaves the corner at 16,8. The caption
        // comes back as it was set, with its ampersands.
        EXPECT_EQ(label->Left(), 16);
        EXPECT_EQ(label->Top(), 8);
        EXPECT_EQ(label->Caption(), c.caption);
    }
}

// A size set by hand lasts until something that affects the measure changes. A colour does not, a
// font or a different text does.
TEST(Label, SizeSetByHandKeepsUntilTextOrFontChange) {
    Form form(FormStyle::Borderless);
    auto* label = new Label(&form);
    label->SetFont({MakeFont("MS Sans Serif", 32), clWhite});
    label->SetCaption("АБВГД...");
    // The size the label gave itself at 32 pixels, kept to compare with the one after the font is
    // halved.
    const QSize natural = label->size();
    label->SetHeight(49);
    label->SetWidth(249);
    EXPECT_EQ(label->size(), QSize(249, 49));
    label->SetColor(clBlack);
    EXPECT_EQ(label->size(), QSize(249, 49));
    label->SetFont({MakeFont("MS Sans Serif", 16), clWhite});
    // The new font has dropped the 49 set by hand: the height is again one line of the font now in
    // use.
    EXPECT_LT(label->Height(), natural.height());
    EXPECT_EQ(label->Height(), QFontMetrics(label->font()).height());
    label->SetWidth(249);
    label->SetCaption("АБВГД...");  // the same text is no change
    EXPECT_EQ(label->Width(), 249);
    // One changed character is enough for a new measure, so the 249 gives way to the text's own
    // width.
    label->SetCaption("АБВГД..!");
    EXPECT_EQ(label->Width(), QFontMetrics(label->font()).horizontalAdvance("АБВГД..!"));
}

// Counters are measured once per pattern of digits; the width must still be
// the font's own for every value, in fonts whose digits differ in width too.
TEST(Label, CounterWidthsAreTheFontsOwn) {
    Form form(FormStyle::Borderless);
    auto* label = new Label(&form);
    for (const char* family : {"MS Sans Serif", "DejaVu Serif"}) {
        label->SetFont({MakeFont(family, 13), clWhite});
        // "0/100" and "1/100" have the same pattern but different digits, so a width remembered
        // from one would be wrong for the other where 0 and 1 differ in width. "1&1" and
        // "11\n2222" add an accelerator mark and a second line.
        for (const char* text : {"0/100", "1/100", "111/1711", "98/100", "7 41", "1&1", "11\n2222"}) {
            label->SetCaption(text);
            const QFontMetrics fm(label->font());
            int widest = 0;
            // The mark takes no width, so "1&1" is measured as "11". The lines are measured one by
            // one, since the label is as wide as its widest.
            for (const QString& line : QString::fromUtf8(text).remove(QLatin1Char('&')).split(QLatin1Char('\n')))
                widest = std::max(widest, fm.horizontalAdvance(line));
            EXPECT_EQ(label->Width(), widest) << family << " " << text;
        }
    }
}

TEST(Label, PaintsCentredLinesOnTheParentsColourUntilItHasItsOwn) {
    Form form(FormStyle::Borderless);
    form.SetBounds(0, 0, 400, 200);
    form.SetColor(clMaroon);
    auto* label = new Label(&form);
    label->SetFont({MakeFont("DejaVu Sans", 20), clWhite});
    label->SetAlignment(Alignment::Center);
    label->SetCaption("WWWWWWWW\nI");
    const QFontMetrics fm(label->font());
    const int lineH = fm.height();

    QImage img = label->grab().toImage();
    // Background: the parent's colour.
    EXPECT_EQ(img.pixelColor(0, lineH + 1), ToQColor(clMaroon));
    // The short second line is drawn around the middle, not at the left.
    int first = -1, last = -1;
    // Looks at the second line's band alone. Columns are the outer loop, so the first hit is the
    // leftmost bright column and the last hit the rightmost. White text passes 200, while maroon
    // and the dim edges of the glyph stay below it.
    for (int x = 0; x < img.width(); ++x)
        for (int y = lineH; y < 2 * lineH; ++y)
            if (img.pixelColor(x, y).lightness() > 200) {
                if (first < 0) first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    const int middle = label->Width() / 2;
    EXPECT_LE(first, middle);
    EXPECT_GE(last, middle - 1);
    EXPECT_GT(first, label->Width() / 4);

    // A label without a colour of its own follows the form at once. After SetColor it stays black
    // while the form turns green.
    form.SetColor(clNavy);
    EXPECT_EQ(PixelAt(label, 0, lineH + 1), ToQColor(clNavy));
    label->SetColor(clBlack);
    form.SetColor(clGreen);
    EXPECT_EQ(PixelAt(label, 0, lineH + 1), ToQColor(clBlack));
    EXPECT_EQ(label->Color(), clBlack);
    // Gives up the label's own colour. It then shows the green that the form was given in the
    // meantime, not the navy it followed before.
    label->SetParentColor();
    EXPECT_EQ(PixelAt(label, 0, lineH + 1), ToQColor(clGreen));
}

// Checks the figure's rectangle as numbers first, then a few telling pixels, so a failure tells
// wrong geometry from wrong painting.
TEST(Shape, PaintsLikeTheClassicComponent) {
    Form form(FormStyle::Borderless);
    form.SetBounds(0, 0, 300, 200);
    form.SetColor(clWhite);
    auto* circle = new Shape(&form);
    circle->SetShape(ShapeType::Circle);
    circle->SetBounds(0, 0, 99, 59);
    circle->SetBrushColor(clLightBlue);
    circle->SetPenColor(clLineBlue);
    circle->SetPenWidth(2);
    auto* track = new Shape(&form);
    track->SetBounds(107, 57, 289 - 200, 9);
    track->SetBrushColor(clLineBlue);
    track->SetPenColor(clYellow);
    track->SetPenWidth(1);

    // The largest circle centred in 99 x 59, inset by half the pen.
    EXPECT_EQ(circle->FigureRect(), QRect(1 + 20, 1, 58, 58));
    // A pen of 1 leaves the full size: 89 - 1 + 1 = 89. For the pen of 2 above, 59 - 2 + 1 = 58 is
    // the circle's size, and the width gives 99 - 2 + 1 = 98, of which (98 - 58) / 2 = 20 goes to
    // the left of it.
    EXPECT_EQ(track->FigureRect(), QRect(0, 0, 89, 9));

    const QImage c = circle->grab().toImage();
    // 49,29 is the exact centre of 99 x 59. The points near two opposite corners lie outside the
    // circle and must show the form's white, not the brush.
    EXPECT_EQ(c.pixelColor(49, 29), ToQColor(clLightBlue));  // inside
    EXPECT_EQ(c.pixelColor(2, 2), ToQColor(clWhite));         // outside the circle: not painted
    EXPECT_EQ(c.pixelColor(96, 56), ToQColor(clWhite));
    const QImage t = track->grab().toImage();
    EXPECT_EQ(t.pixelColor(0, 0), ToQColor(clYellow));   // the pen on the outermost pixels
    EXPECT_EQ(t.pixelColor(88, 8), ToQColor(clYellow));
    EXPECT_EQ(t.pixelColor(44, 4), ToQColor(clLineBlue));  // the fill inside
}

// The control is 17 pixels wide and the picture 11, so the bottom right strip tells whether the
// picture was stretched or tiled over the control.
TEST(Image, DrawnAtTheTopLeftNotStretched) {
    Form form(FormStyle::Borderless);
    form.SetBounds(0, 0, 100, 100);
    form.SetColor(clWhite);
    auto* image = new Image(&form);
    image->SetBounds(10, 10, 17, 17);
    QPixmap pm(11, 11);
    pm.fill(Qt::red);
    image->SetPicture(pm);
    // The whole form is grabbed, so the points are form coordinates. The picture covers 10 to 20
    // and the control 10 to 26; 22 and 26 are inside the control but past the picture.
    const QImage img = form.grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(22, 22), ToQColor(clWhite));
    EXPECT_EQ(img.pixelColor(26, 26), ToQColor(clWhite));
}

// The thumb lies over the track: where they overlap it takes the press;
// a press of any button reaches OnMouseDown with control coordinates.
TEST_F(ShownForm, LaterControlTakesThePointerWhereTheyOverlap) {
    auto* track = new Shape(&form);
    track->SetBounds(107, 57, 150, 9);
    auto* thumb = new Shape(&form);
    thumb->SetBounds(106, 55, 7, 12);
    std::vector<std::string> log;
    // The button is logged as this library's number: left is 0, right 1 and middle 2, unlike Qt's
    // own values 1, 2 and 4.
    track->OnMouseDown = [&](QObject* s, MouseButton b, ShiftState, int x, int y) {
        EXPECT_EQ(s, track);
        log.push_back("track " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    thumb->OnMouseDown = [&](QObject*, MouseButton, ShiftState, int x, int y) {
        log.push_back("thumb " + std::to_string(x) + "," + std::to_string(y));
    };
    ShowForm();
    struct Case {
        QPoint at;
        Qt::MouseButton button;
        std::string expected;
    };
    // Positions count from the control's corner. Form point 110,60 is 4,5 on the thumb at 106,55,
    // though the track at 107,57 also covers it; 150,60 is past the thumb and is 43,3 on the
    // track.
    const Case cases[] = {
        {{110, 60}, Qt::LeftButton, "thumb 4,5"},
        {{150, 60}, Qt::LeftButton, "track 0 43,3"},
        {{150, 60}, Qt::RightButton, "track 1 43,3"},
        {{150, 60}, Qt::MiddleButton, "track 2 43,3"},
        {{108, 58}, Qt::RightButton, "thumb 2,3"},
    };
    for (const Case& c : cases) {
        // Emptied before each press, so a size of 1 also proves that the press did not reach both
        // shapes.
        log.clear();
        RoutedClick(&form, c.at, c.button);
        ASSERT_EQ(log.size(), 1u) << c.expected;
        EXPECT_EQ(log[0], c.expected);
    }
    // A control created later than both lies over both.
    auto* cover = new Shape(&form);
    cover->SetBounds(100, 50, 60, 20);
    // Qt leaves a child hidden when it is created after its parent was shown, so this one needs
    // its own show.
    cover->show();
    log.clear();
    RoutedClick(&form, {110, 60});
    // The cover has no handler and still takes the press: it does not fall through to the thumb or
    // the track below.
    EXPECT_TRUE(log.empty());
}

// The point 100,78 lies in both the picture and the circle under it, so the circle's count shows
// where a press goes while the picture is hidden.
TEST_F(ShownForm, HiddenPictureTakesNoClickOrMove) {
    auto* circle = new Shape(&form);
    circle->SetBounds(88, 68, 21, 21);
    auto* image = new Image(&form);
    image->SetBounds(94, 73, 17, 17);
    int clicks = 0, moves = 0, below = 0;
    image->OnClick = [&](QObject*) { ++clicks; };
    image->OnMouseMove = [&](QObject*, ShiftState, int, int) { ++moves; };
    circle->OnMouseDown = [&](QObject*, MouseButton, ShiftState, int, int) { ++below; };
    // Hidden before the form is shown; showing the form must not bring it back.
    image->SetVisible(false);
    ShowForm();

    orvo::test::RoutedMove(&form, {100, 78});
    RoutedClick(&form, {100, 78});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(below, 1);
    EXPECT_FALSE(image->Visible());

    image->SetVisible(true);
    // One pixel from the last point, so the pointer really moves. Further moves around the click
    // are allowed for by asking for at least one.
    orvo::test::RoutedMove(&form, {101, 79});
    RoutedClick(&form, {100, 78});
    EXPECT_EQ(clicks, 1);
    EXPECT_GE(moves, 1);
    // Still the one press from before: now that the picture is visible, it keeps the click from
    // the circle.
    EXPECT_EQ(below, 1);
}

// A click is a left press and release on the control; the form's own
// click comes only from its surface.
TEST_F(ShownForm, ClicksGoToTheControlOrTheFormSurface) {
    auto* label = new Label(&form);
    label->SetBounds(10, 10, 50, 20);
    // The label has no text, so with auto size on it would measure itself as one blank and the
    // click at 20,20 could miss it.
    label->SetAutoSize(false);
    auto* panel = new Panel(&form);
    panel->SetBounds(100, 100, 80, 50);
    int labelClicks = 0, panelClicks = 0, formClicks = 0;
    label->OnClick = [&](QObject*) { ++labelClicks; };
    panel->OnClick = [&](QObject*) { ++panelClicks; };
    form.OnClick = [&](QObject*) { ++formClicks; };
    ShowForm();

    // One click inside the label, one inside the panel, and two on bare form, of which the right
    // button's does not count.
    RoutedClick(&form, {20, 20});
    RoutedClick(&form, {120, 120});
    RoutedClick(&form, {250, 20});
    RoutedClick(&form, {250, 20}, Qt::RightButton);
    EXPECT_EQ(labelClicks, 1);
    EXPECT_EQ(panelClicks, 1);
    EXPECT_EQ(formClicks, 1);

    // Pressed on the label, released off it: no click.
    orvo::test::RoutedPress(&form, {20, 20});
    orvo::test::RoutedRelease(&form, {250, 150});
    EXPECT_EQ(labelClicks, 1);
    EXPECT_EQ(formClicks, 1);
}

// A button that is not on screen still holds its enabled and visible flags, and Click runs its
// handler.
TEST_F(ShownForm, FlagsOfHiddenButtonsCarryState) {
    auto* button = new SpeedButton(&form);
    button->SetVisible(false);
    button->SetEnabled(false);
    ShowForm();
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(button->Visible());
    // Enabling changes one flag alone; the button stays hidden.
    button->SetEnabled(true);
    EXPECT_TRUE(button->Enabled());
    EXPECT_FALSE(button->isVisible());
    int clicks = 0;
    button->OnClick = [&](QObject*) { ++clicks; };
    button->Click();
    EXPECT_EQ(clicks, 1);

    // The own flag, not the effective one: a form hidden keeps it.
    auto* shown = new Label(&form);
    // This label was created after the form was shown and the form is now hidden, so Qt's
    // isVisible would be false. Visible still reports the label's own flag.
    form.Hide();
    EXPECT_TRUE(shown->Visible());
}

TEST_F(ShownForm, EnterPressesTheDefaultButtonWhileEnabled) {
    auto* ok = new Button(&form);
    ok->SetCaption("OK");
    ok->SetBounds(159, 164, 75, 25);
    ok->SetDefault(true);
    auto* other = new Button(&form);
    other->SetBounds(10, 164, 75, 25);
    int okClicks = 0, otherClicks = 0;
    ok->OnClick = [&](QObject*) { ++okClicks; };
    other->OnClick = [&](QObject*) { ++otherClicks; };
    ShowForm();
    ASSERT_TRUE(orvo::test::WaitActive(&form));
    // The key goes to the form, not to the button. Return is the main key and Enter, used below,
    // the one on the keypad.
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    // With the default button disabled the key does nothing, and the count stays at 1.
    ok->SetEnabled(false);
    QTest::keyClick(&form, Qt::Key_Enter);
    EXPECT_EQ(okClicks, 1);
    // Escape does not close the form, unlike in a QDialog.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    RoutedClick(&form, {20, 170});
    EXPECT_EQ(otherClicks, 1);
}

// Entries are byte strings. The list gives back the same bytes, while its model decodes them for
// display: CF F0 E8 is "При" in Windows-1251.
TEST_F(ShownForm, ListBoxKeepsBytesAndBatchesAppends) {
    auto* list = new ListBox(&form);
    list->SetBounds(8, 8, 281, 153);
    list->SetItemHeight(13);
    ShowForm();
    list->Add("/tmp/\xCF\xF0\xE8.avi");
    // An empty string is an entry like any other and gets a row.
    list->Add("");
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Items(0), "/tmp/\xCF\xF0\xE8.avi");
    EXPECT_EQ(list->model()->data(list->model()->index(0, 0)).toString(), QStringLiteral("/tmp/При.avi"));
    EXPECT_EQ(list->ItemIndex(), -1);

    list->SetItemIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(list->Selected(1));
    list->Add("c");
    EXPECT_EQ(list->ItemIndex(), 1);  // adding keeps the selection

    list->BeginUpdate();
    for (int i = 0; i < 1000; ++i) list->Add("line " + std::to_string(i));
    EXPECT_EQ(list->Count(), 1003);
    EXPECT_EQ(list->model()->rowCount(), 3);  // the view has not been told yet
    EXPECT_EQ(list->Items(1002), "line 999");
    list->EndUpdate();
    EXPECT_EQ(list->model()->rowCount(), 1003);
    // The batch must leave repainting switched on again, or the list would stay frozen on screen.
    EXPECT_TRUE(list->updatesEnabled());

    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
}

// A list past 2^31 entries would take 16 GiB of views: the count's check is
// tested at its boundary on the numbers alone.
TEST(ListRows, CountUpToTheLargestIntAndRefusedPastIt) {
    EXPECT_EQ(ListRows(0), 0);
    EXPECT_EQ(ListRows(1003), 1003);
    EXPECT_EQ(ListRows(std::size_t(INT_MAX)), INT_MAX);
    // Where size_t has 64 bits, UINT_MAX + 2 cut down to an int would be 1, a believable count,
    // and SIZE_MAX would be -1. The check therefore has to be made on the full number, before the
    // conversion.
    for (const std::size_t past : {std::size_t(INT_MAX) + 1, std::size_t(UINT_MAX) + 2, SIZE_MAX}) {
        // If nothing is thrown this text stays and fails the comparison below.
        std::string message = "(nothing raised)";
        try {
            ListRows(past);
        } catch (const orvo::EListError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "List capacity out of bounds (" + std::to_string(past) + ")");
    }
}

// The handler reads ItemIndex itself, so the row under the pointer must be selected by the time it
// runs.
TEST_F(ShownForm, ListBoxDoubleClickSeesTheSelection) {
    auto* list = new ListBox(&form);
    list->SetBounds(8, 8, 281, 153);
    list->SetItemHeight(13);
    for (const char* s : {"a.avi", "b.avi", "c.avi"}) list->Add(s);
    std::vector<int> seen;
    list->OnDblClick = [&](QObject*) { seen.push_back(list->ItemIndex()); };
    ShowForm();
    // Asked for after the form is shown, when the rows are laid out. The rectangle is in viewport
    // coordinates and has to be mapped, because the event is sent to the form's window.
    const QRect second = list->visualRect(list->model()->index(1, 0));
    const QPoint at = list->viewport()->mapTo(&form, second.center());
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(WaitFor([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back(), 1);
}

// The edit lies on the second sheet, so it is on screen only while that page is the active one.
TEST_F(ShownForm, PageControlKeepsItsPageBetweenShowings) {
    auto* pages = new PageControl(&form);
    pages->SetBounds(8, 8, 280, 160);
    auto* general = new TabSheet(pages);
    general->SetCaption("Общие");
    auto* picture = new TabSheet(pages);
    picture->SetCaption("Изображение");
    auto* edit = new Edit(picture);
    edit->SetBounds(88, 8, 57, 21);
    edit->SetReadOnly(true);
    edit->SetColor(clLightBlue);
    edit->SetText("352");
    ShowForm();
    // The first sheet added is the active page until another is picked.
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    EXPECT_EQ(pages->TabButton(1)->text(), QStringLiteral("Изображение"));
    QTest::mouseClick(pages->TabButton(1), Qt::LeftButton);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_TRUE(edit->isVisible());
    // Hiding and showing again must bring back neither the first page nor the edit's default text
    // or colour.
    form.Hide();
    form.Show();
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_EQ(edit->Text(), "352");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->Color(), clLightBlue);
}

// The modal run: other windows take no input, ticks go on, and Close from a
// handler ends it only after the handler has returned.
TEST(Form, ShowModalRunsUntilCloseWhileTicksGoOn) {
    Form behind(FormStyle::Borderless);
    behind.SetBounds(0, 0, 200, 200);
    auto* picture = new Image(&behind);
    picture->SetBounds(0, 0, 100, 100);
    int behindClicks = 0;
    picture->OnClick = [&](QObject*) { ++behindClicks; };
    behind.Show();
    ASSERT_TRUE(orvo::test::WaitExposed(&behind));

    Form dialog(FormStyle::ToolWindow);
    dialog.SetBounds(250, 100, 297, 228);
    dialog.SetCaption("Список воспроизведения");
    auto* ok = new Button(&dialog);
    ok->SetBounds(216, 200, 65, 25);
    // Starts as true, so the check that it became false also fails if OnShow never sets it.
    bool exposedAtShow = true;
    int shows = 0;
    dialog.OnShow = [&](QObject*) {
        ++shows;
        exposedAtShow = dialog.windowHandle() && dialog.windowHandle()->isExposed();
    };
    bool visibleAfterClose = false;
    ok->OnClick = [&](QObject*) {
        // Close does not hide the dialog while the handler is still running, which the next line
        // records.
        dialog.Close();
        visibleAfterClose = dialog.isVisible();
    };

    Timer timer;
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](QObject*) { ++ticks; };
    timer.SetEnabled(true);

    // ShowModal blocks, so the steps are queued first and run from its event loop. Called directly
    // before it they would find no dialog, and after it the dialog would be gone.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitFor([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
        EXPECT_TRUE(dialog.InModalLoop());
        // The point is on the picture of the other form, which lies clear of the dialog, so
        // nothing but the modal state can stop the click.
        RoutedClick(&behind, {10, 10});
        EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    dialog.ShowModal();
    timer.SetEnabled(false);
    EXPECT_EQ(shows, 1);
    // OnShow runs before the window has reached the screen, so a handler can still change what the
    // user first sees.
    EXPECT_FALSE(exposedAtShow);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(behindClicks, 0);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(dialog.Caption(), "Список воспроизведения");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Список воспроизведения"));
    EXPECT_EQ(dialog.size(), QSize(297, 228));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // fixed size

    // The same click now counts, which proves that the zero above came from the modal run and not
    // from a badly aimed point.
    RoutedClick(&behind, {10, 10});
    EXPECT_EQ(behindClicks, 1);
}

// Position and size are set one by one before the form is shown and must hold afterwards.
TEST(Form, GeometryAndColour) {
    Form form(FormStyle::Borderless);
    form.SetLeft(184);
    form.SetTop(112);
    form.SetWidth(423);
    form.SetHeight(194);
    // A TColor keeps red in its lowest byte: 15780518 is F0CAA6 in hex, which gives red A6 = 166,
    // green CA = 202 and blue F0 = 240.
    form.SetColor(15780518);
    EXPECT_EQ(form.Left(), 184);
    EXPECT_EQ(form.Top(), 112);
    EXPECT_EQ(form.Width(), 423);
    EXPECT_EQ(form.Height(), 194);
    EXPECT_EQ(form.Color(), clLightBlue);
    EXPECT_EQ(ToQColor(form.Color()), QColor(166, 202, 240));
    EXPECT_EQ(ToQColor(clLineBlue), QColor(0, 128, 192));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    form.Show();
    ASSERT_TRUE(orvo::test::WaitExposed(&form));
    EXPECT_EQ(form.grab().toImage().pixelColor(5, 5), QColor(166, 202, 240));
    EXPECT_EQ(form.pos(), QPoint(184, 112));
}
