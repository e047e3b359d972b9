// The file information dialog as the command menu shows it, before and
// after opens of real clips.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <array>

#include "Display/Display.h"
#include "FileInfo/FileInfo.h"
#include "Orvo/Orvo.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"

using namespace orvo::test;
using Fields = std::array<std::string, 4>;

namespace {

struct Showing {
    Fields fields;
    int page = -1;  // the active page as the dialog came up
};

Fields Shown() { return {Form3->Edit1->Text(), Form3->Edit2->Text(), Form3->Edit3->Text(), Form3->Edit4->Text()}; }

QPoint OnScreen(QWidget* control) { return control->mapToGlobal(control->rect().center()); }

// A click through the X server on the dialog as it is on screen.
void ClickOk(TForm3* dialog) {
    ASSERT_TRUE(WaitExposed(dialog));
    EXPECT_EQ(XClickAt(OnScreen(Form3->Button1)), 0);
}

// "О файле" from the command menu; act runs while the dialog is up, then OK
// is clicked as a user would (unless act leaves that to a later one).
Showing ShowInfo(const std::function<void(TForm3*)>& act = nullptr, bool clickOk = true) {
    auto seen = std::make_shared<Showing>();
    auto shown = OnModal<TForm3>([seen, act, clickOk](TForm3* dialog) {
        seen->fields = Shown();
        seen->page = Form3->PageControl1->ActivePageIndex();
        if (act) act(dialog);
        if (clickOk) ClickOk(dialog);
    });
    Form2->N13->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form3->isVisible());
    return *seen;
}

void ClickTab(TForm3* dialog, int index) {
    ASSERT_TRUE(WaitExposed(dialog));
    EXPECT_EQ(XClickAt(OnScreen(Form3->PageControl1->TabButton(index))), 0);
    EXPECT_TRUE(WaitFor([index] { return Form3->PageControl1->ActivePageIndex() == index; }));
}

}  // namespace

// Runs first: nothing has been opened yet.
TEST(FileInfo, BeforeAnyOpenShowsAnEmptyNameAndZeros) {
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(Form3->Caption(), "Информация о файле");
    EXPECT_EQ(Form3->Width(), 361);
    EXPECT_EQ(Form3->Height(), 206);
    ASSERT_EQ(Form3->PageControl1->PageCount(), 2);
    EXPECT_EQ(Form3->TabSheet1->Caption(), "Общие");
    EXPECT_EQ(Form3->TabSheet2->Caption(), "Изображение");

    auto stillOpen = std::make_shared<bool>(false);
    const Showing seen = ShowInfo(
        [stillOpen](TForm3* dialog) {
            // Keys through the X server. Neither Esc nor Enter closes it,
            // whether the focus is where the dialog puts it or in a field.
            ASSERT_TRUE(WaitActive(dialog));
            for (const bool inField : {false, true}) {
                if (inField) Form3->Edit1->setFocus();
                ASSERT_TRUE(XKeyHandled("Escape", Qt::Key_Escape));
                ASSERT_TRUE(XKeyHandled("Return", Qt::Key_Return));
                EXPECT_TRUE(dialog->isVisible()) << (inField ? "from the name field" : "as it opened");
            }
            // Read-only: typing changes nothing.
            ASSERT_EQ(XDo({"type", "typed"}), 0);
            ASSERT_TRUE(XKeyHandled("Return", Qt::Key_Return));
            EXPECT_EQ(Form3->Edit1->Text(), "");
            *stillOpen = dialog->isVisible();
            ClickOk(dialog);
        },
        false);
    EXPECT_TRUE(*stillOpen);
    EXPECT_EQ(seen.fields, (Fields{"", "0", "0", "0"}));
    EXPECT_EQ(seen.page, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST(FileInfo, EachShowingReadsTheFileLastOpened) {
    struct Case {
        std::string clip;
        Fields fields;
    };
    const Case cases[] = {
        {"clip640.avi", {Clip("clip640.avi"), "640", "480", "250"}},
        {"clip320.mpg", {Clip("clip320.mpg"), "320", "240", "100"}},
    };
    for (const auto& c : cases) {
        OpenFile(Clip(c.clip));
        EXPECT_EQ(ShowInfo().fields, c.fields) << c.clip;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST(FileInfo, AfterAFailedOpenShowsTheNewNameWithTheFormerNumbers) {
    OpenFile(Clip("clip640.avi"));
    const std::string missing = Clip("no-such-clip.avi");
    OpenFile(missing);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(ShowInfo().fields, (Fields{missing, "640", "480", "250"}));
}

TEST(FileInfo, OpensOnThePageActiveWhenItWasLastClosed) {
    Form3->PageControl1->SetActivePageIndex(0);
    auto toImage = [](TForm3* dialog) {
        ClickTab(dialog, 1);
        EXPECT_EQ(Form3->PageControl1->ActivePageIndex(), 1);
        EXPECT_TRUE(Form3->Edit4->isVisible());
        EXPECT_FALSE(Form3->Edit1->isVisible());
    };
    ShowInfo(toImage);
    const Showing second = ShowInfo([](TForm3* dialog) {
        EXPECT_TRUE(Form3->Edit2->isVisible());
        ClickTab(dialog, 0);
    });
    EXPECT_EQ(second.page, 1);
    EXPECT_EQ(ShowInfo().page, 0);
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
