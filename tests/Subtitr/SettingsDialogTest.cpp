// The subtitle settings dialog: the load into the cue store, the sample's
// font and background, OK and Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QListView>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "common/TextFile.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"
#include "support/SubtitleFiles.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::forms::clBlack;
using orvo::forms::clWhite;
using Lines = std::vector<std::string>;

namespace {

void ExpectSampleAtItsSize() {
    EXPECT_EQ(Form5->Label1->Width(), 249);
    EXPECT_EQ(Form5->Label1->Height(), 49);
}

// Clicks OK or Cancel of the next dialog with buttons through the X server, after act.
template <class T>
std::shared_ptr<bool> Answer(bool accept, std::function<void(T*)> act = nullptr) {
    return OnModal<T>([=](T* dlg) {
        if (act) act(dlg);
        auto* buttons = dlg->template findChild<QDialogButtonBox*>();
        QWidget* button = buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        ASSERT_TRUE(WaitExposed(dlg));
        EXPECT_EQ(XClickAt(button->mapToGlobal(button->rect().center())), 0);
    });
}

QPoint OnScreen(QWidget* control) { return control->mapToGlobal(control->rect().center()); }

// The font dialog's list of families: the one of its lists that holds a
// family the machine has.
QListView* FamilyList(QDialog* dialog) {
    for (QListView* list : dialog->findChild<QFontDialog*>("faces")->findChildren<QListView*>())
        if (!list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "DejaVu Sans", 1, Qt::MatchExactly).isEmpty())
            return list;
    return nullptr;
}

QString ChosenFamily(QDialog* dialog) { return FamilyList(dialog)->currentIndex().data().toString(); }

// The face a family name is drawn in.
QString Drawn(const QFont& font) { return QFontInfo(font).family(); }
QString Drawn(const QString& family) { return Drawn(QFont(family)); }

// A click on a family the list shows whole, drawn in another face than the
// one chosen.
void ClickAnotherFamily(QDialog* dialog) {
    QListView* list = FamilyList(dialog);
    ASSERT_NE(list, nullptr);
    const QString before = ChosenFamily(dialog);
    QModelIndex other;
    for (int y = 1; y < list->viewport()->height() && !other.isValid(); ++y) {
        const QModelIndex i = list->indexAt(QPoint(4, y));
        if (i.isValid() && Drawn(i.data().toString()) != Drawn(before) &&
            list->visualRect(i).bottom() < list->viewport()->height())
            other = i;
    }
    ASSERT_TRUE(other.isValid());
    EXPECT_EQ(XClickAt(list->viewport()->mapToGlobal(list->visualRect(other).center())), 0);
    EXPECT_TRUE(WaitUntil([&] { return ChosenFamily(dialog) != before && list->hasFocus(); }));
}

// Tab, as a user presses it, until the control has the focus.
void TabTo(QWidget* control) {
    for (int i = 0; i < 30 && !control->hasFocus(); ++i) ASSERT_TRUE(XKeyHandled("Tab", Qt::Key_Tab));
    ASSERT_TRUE(control->hasFocus());
}

}  // namespace

// Runs first: the dialog as the program starts.
TEST(SettingsDialog, StartsWithOkDisabledAndAWhiteOnBlackSample) {
    EXPECT_FALSE(Form5->Button1->Enabled());
    EXPECT_EQ(Form5->Edit1->Text(), "");
    EXPECT_TRUE(Form5->CheckBox1->Checked());
    EXPECT_FALSE(Form5->SubtitlesOn);
    EXPECT_EQ(Form5->Label1->Caption(), "АБВГД...");
    EXPECT_EQ(Form5->Label1->Font().Font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(Form5->Label1->Font().Font.pixelSize(), 32);
    EXPECT_EQ(Form5->Label1->FontColor(), clWhite);
    EXPECT_EQ(Form5->Label1->Color(), clBlack);
    ExpectSampleAtItsSize();
    EXPECT_EQ(Form5->Caption(), "Установка субтитров");
    EXPECT_EQ(Form5->Width(), 297);
    EXPECT_EQ(Form5->Height(), 204);

    // Shown from the menu: OK cannot be pressed yet; Cancel closes it.
    auto shown = OnModal<TForm5>([](TForm5* dialog) {
        ASSERT_TRUE(WaitActive(dialog));
        EXPECT_EQ(XClickAt(OnScreen(Form5->Button1)), 0);
        ASSERT_TRUE(XKeyHandled("shift", Qt::Key_Shift));   // the click has come
        EXPECT_FALSE(Form5->SubtitlesOn);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(XClickAt(OnScreen(Form5->Button4)), 0);
    });
    Form2->N16->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_FALSE(Form5->SubtitlesOn);

    // OK without any font or colour choice hands the subtitle window white
    // 32-pixel text on black.
    LoadSubtitles(WriteSubtitleFile("one.sub", "{1}{2}x\r\n"));
    ASSERT_TRUE(Form5->Button1->Enabled());
    Form5->Button1->Click();
    EXPECT_TRUE(Form5->SubtitlesOn);
    EXPECT_EQ(Form6->Label1->Font().Font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(Form6->Label1->Font().Font.pixelSize(), 32);
    EXPECT_EQ(Form6->Label1->FontColor(), clWhite);
    EXPECT_EQ(Form6->Color(), clBlack);
    EXPECT_TRUE(Errors().empty());
}

TEST(SettingsDialog, LoadFillsTheStoreAndALaterLoadReplacesIt) {
    const std::string first = WriteSubtitleFile("first.sub", "{10}{20}Один|два\r\nHello\r\n{}{250}Hi\r\n");
    LoadSubtitles(first);
    EXPECT_EQ(Form5->Edit1->Text(), first);
    EXPECT_EQ(Store(Form5->ListBox1), (Lines{"{10}{20}Один|два", "Hello", "{}{250}Hi"}));
    EXPECT_EQ(Store(Form5->ListBox2), (Lines{"10", "", "250"}));
    EXPECT_EQ(Store(Form5->ListBox3), (Lines{"20", "", ""}));
    EXPECT_EQ(Store(Form5->ListBox4), (Lines{"Один\nдва", "Hello", "Hi"}));

    const std::string second = WriteSubtitleFile("second.srt", "{1}{2}a\n{3}{4}b");
    LoadSubtitles(second);
    EXPECT_EQ(Store(Form5->ListBox4), (Lines{"a", "b"}));
    EXPECT_EQ(Store(Form5->ListBox2), (Lines{"1", "3"}));

    // A load cancelled in its dialog keeps cues, path and OK.
    LoadSubtitles("");
    EXPECT_EQ(Store(Form5->ListBox4), (Lines{"a", "b"}));
    EXPECT_EQ(Form5->Edit1->Text(), second);
    EXPECT_TRUE(Form5->Button1->Enabled());
    // The dialog comes back with the filter entry and the name of the last choice.
    EXPECT_EQ(Form5->OpenDialog1->FileName(), second);
    EXPECT_EQ(Form5->OpenDialog1->FilterIndex(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST(SettingsDialog, LineBreaksOfTheFileMakeTheCues) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines texts;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"crlf.sub", "{1}{2}a\r\n{3}{4}b\r\n", {"a", "b"}},
        {"lf.sub", "{1}{2}a\n{3}{4}b\n", {"a", "b"}},
        {"lfcr.sub", "{1}{2}a\n\r{3}{4}b", {"a", "", "b"}},
        {"twobreaks.sub", "{1}{2}a\r\n\r\n", {"a", ""}},
        {"nul.sub", "{1}{2}a\r\n{3}{4}b\0c\r\n{5}{6}d"s, {"a", "b"}},
    };
    for (const auto& c : cases) {
        LoadSubtitles(WriteSubtitleFile(c.name, c.bytes));
        EXPECT_EQ(Store(Form5->ListBox4), c.texts) << c.name;
        EXPECT_EQ(Form5->ListBox1->Count(), Form5->ListBox2->Count()) << c.name;
        EXPECT_EQ(Form5->ListBox3->Count(), Form5->ListBox4->Count()) << c.name;
    }
    EXPECT_TRUE(Errors().empty());
}

// A missing file, a pipe (which an ordinary open would wait on for ever)
// and a file too large to load: one box each. The four lists are emptied
// before the read, as the load always does.
TEST(SettingsDialog, AFileThatCannotBeLoadedIsReportedAndLeavesAnEmptyStore) {
    const auto in = [](const char* name) { return SubtitleFolder().filePath(name).toStdString(); };
    const std::string pipe = in("pipe.sub");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = in("huge.sub");
    { std::ofstream create(huge, std::ios::binary); }
    ::truncate(huge.c_str(), off_t(orvo::kLoadBudget));  // sparse: costs nothing
    const std::pair<std::string, std::string> cases[] = {
        {in("missing.sub"), "Cannot open file " + in("missing.sub") + "."},
        {pipe, "Cannot open file " + pipe + "."},
        {huge, "Cannot open file " + huge + ". The file is too large to load."},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        LoadSubtitles(WriteSubtitleFile("good.sub", "1 25 one\r\n26 50 two\r\n"));
        ASSERT_EQ(Form5->ListBox2->Count(), 2);
        Errors().clear();
        LoadSubtitles(path);
        EXPECT_EQ(ErrorTexts(), Lines{error});
        for (auto* list : {Form5->ListBox1, Form5->ListBox2, Form5->ListBox3, Form5->ListBox4})
            EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(Form5->Edit1->Text(), path);
        EXPECT_TRUE(Form5->Button1->Enabled());
    }
}

TEST(SettingsDialog, FontAndBackgroundChangeOnlyTheSampleUntilOk) {
    const orvo::forms::TextFont before = Form5->Label1->Font();
    // Cancelled: the sample keeps its look and its size.
    auto cancelled = Answer<QDialog>(false, [](QDialog* dlg) {
        auto* colors = dlg->findChild<QComboBox*>("color");
        colors->setCurrentIndex(colors->findData(orvo::forms::clYellow));
    });
    Form5->Button3->Click();
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(Form5->Label1->Font(), before);
    ExpectSampleAtItsSize();

    auto accepted = Answer<QDialog>(true, [](QDialog* dlg) {
        auto* colors = dlg->findChild<QComboBox*>("color");
        colors->setCurrentIndex(colors->findData(orvo::forms::clYellow));
        for (QCheckBox* box : dlg->findChild<QFontDialog*>("faces")->findChildren<QCheckBox*>())
            if (box->text().contains("Underline")) box->click();
    });
    Form5->Button3->Click();
    EXPECT_TRUE(*accepted);
    EXPECT_EQ(Form5->Label1->FontColor(), orvo::forms::clYellow);
    EXPECT_TRUE(Form5->Label1->Font().Font.underline());
    ExpectSampleAtItsSize();

    auto noColour = Answer<QColorDialog>(false, [](QColorDialog* dlg) { dlg->setCurrentColor(Qt::red); });
    Form5->Button5->Click();
    EXPECT_TRUE(*noColour);
    EXPECT_EQ(Form5->Label1->Color(), clBlack);
    ExpectSampleAtItsSize();
    auto navy = Answer<QColorDialog>(true, [](QColorDialog* dlg) { dlg->setCurrentColor(QColor(0, 0, 128)); });
    Form5->Button5->Click();
    EXPECT_TRUE(*navy);
    EXPECT_EQ(Form5->Label1->Color(), orvo::forms::clNavy);
    ExpectSampleAtItsSize();

    // Not yet the subtitle window's: that takes it on OK.
    EXPECT_EQ(Form6->Color(), clBlack);
    EXPECT_EQ(Form6->Label1->FontColor(), clWhite);
    Form5->Button1->Click();
    EXPECT_EQ(Form6->Color(), orvo::forms::clNavy);
    EXPECT_EQ(Form6->Label1->FontColor(), orvo::forms::clYellow);
    EXPECT_TRUE(Form6->Label1->Font().Font.underline());

    // Cancel turns subtitles off and changes nothing else.
    const Lines cues = Store(Form5->ListBox4);
    Form5->Button4->Click();
    EXPECT_FALSE(Form5->SubtitlesOn);
    EXPECT_EQ(Store(Form5->ListBox4), cues);
    EXPECT_EQ(Form6->Color(), orvo::forms::clNavy);
    EXPECT_TRUE(Form5->Button1->Enabled());
    EXPECT_TRUE(Errors().empty());
}

// Neither OK nor Cancel is the dialog's default or cancel button: Esc and
// Enter, through the X server, leave the dialog up and the switch as it was.
TEST(SettingsDialog, EscAndEnterNeitherAcceptNorCancel) {
    Form5->SubtitlesOn = true;
    ASSERT_TRUE(WaitFocusLeftHiddenWindows());
    auto shown = OnModal<TForm5>([](TForm5* dialog) {
        ASSERT_TRUE(WaitActive(dialog));
        for (QWidget* focus : std::initializer_list<QWidget*>{nullptr, Form5->Button2, Form5->Button4}) {
            if (focus) focus->setFocus();
            ASSERT_TRUE(XKeyHandled("Escape", Qt::Key_Escape));
            ASSERT_TRUE(XKeyHandled("Return", Qt::Key_Return));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(Form5->SubtitlesOn);
        }
        EXPECT_EQ(XClickAt(OnScreen(Form5->Button4)), 0);
    });
    Form2->N16->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_FALSE(Form5->SubtitlesOn);
    EXPECT_TRUE(Errors().empty());
}

// The font dialog is one dialog to the keys, as the system's is: Esc
// cancels it whole and changes nothing, Enter takes the choice, wherever
// the focus is in it (the family list, the colour box, the buttons).
// Through the X server, from "Шрифт" of the dialog shown from the menu.
TEST(SettingsDialog, TheFontDialogAnswersEscAndEnterAsAWhole) {
    struct Walk {
        const char* name;
        std::function<void(QDialog*)> choose;
        const char* key;   // the last one, which ends the dialog
        bool accepts;
    };
    const auto typeFamily = [](QDialog* dialog) {
        // The family box hands what is typed to the list, which goes to
        // the first family of the letter.
        QWidget* box = FamilyList(dialog)->parentWidget()->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(XClickAt(OnScreen(box)), 0);
        ASSERT_TRUE(WaitUntil([dialog] { return FamilyList(dialog)->hasFocus(); }));
        ASSERT_TRUE(XKeyHandled("L", Qt::Key_L));
        EXPECT_TRUE(ChosenFamily(dialog).startsWith("L")) << ChosenFamily(dialog).toStdString();
        EXPECT_NE(Drawn(ChosenFamily(dialog)), Drawn(Form5->Label1->Font().Font));
    };
    const auto nextColour = [](QDialog* dialog) {
        auto* colors = dialog->findChild<QComboBox*>("color");
        TabTo(colors);
        const int before = colors->currentIndex();
        if (before + 1 < colors->count())
            ASSERT_TRUE(XKeyHandled("Down", Qt::Key_Down));
        else
            ASSERT_TRUE(XKeyHandled("Up", Qt::Key_Up));
        EXPECT_NE(colors->currentIndex(), before);
    };
    const auto typeSize = [](QDialog* dialog) {
        // The one box of the chooser that takes typing.
        QLineEdit* size = nullptr;
        for (QLineEdit* box : dialog->findChild<QFontDialog*>("faces")->findChildren<QLineEdit*>())
            if (!box->isReadOnly()) size = box;
        ASSERT_NE(size, nullptr);
        TabTo(size);   // which selects its text
        const QString points = size->text() == "20" ? "30" : "20";
        ASSERT_EQ(XType(points), 0);
        ASSERT_TRUE(WaitUntil([&] { return size->text() == points; }));
    };
    const auto button = [](QDialogButtonBox::StandardButton which) {
        return [which](QDialog* dialog) {
            ClickAnotherFamily(dialog);
            TabTo(dialog->findChild<QDialogButtonBox*>("", Qt::FindDirectChildrenOnly)->button(which));
        };
    };
    const Walk walks[] = {
        {"a family clicked, Esc", ClickAnotherFamily, "Escape", false},
        {"a family clicked, Enter", ClickAnotherFamily, "Return", true},
        {"a family typed, Esc", typeFamily, "Escape", false},
        {"a family typed, Enter", typeFamily, "Return", true},
        {"a size typed, Esc", typeSize, "Escape", false},
        {"a size typed, Enter", typeSize, "Return", true},
        {"the next colour, Esc", nextColour, "Escape", false},
        {"the next colour, Enter", nextColour, "Return", true},
        {"a family clicked, Space on Cancel", button(QDialogButtonBox::Cancel), "space", false},
        {"a family clicked, Enter on Cancel", button(QDialogButtonBox::Cancel), "Return", false},
        {"a family clicked, Space on OK", button(QDialogButtonBox::Ok), "space", true},
    };
    ASSERT_TRUE(WaitFocusLeftHiddenWindows());
    auto shown = OnModal<TForm5>([&walks](TForm5* settings) {
        ASSERT_TRUE(WaitActive(settings));
        for (const Walk& walk : walks) {
            SCOPED_TRACE(walk.name);
            const orvo::forms::TextFont before = Form5->Label1->Font();
            QFont chosen;
            orvo::forms::TColor colour = 0;
            auto answered = OnModal<QDialog>([&](QDialog* dialog) {
                ASSERT_TRUE(WaitActive(dialog));
                walk.choose(dialog);
                chosen = dialog->findChild<QFontDialog*>("faces")->currentFont();
                colour = dialog->findChild<QComboBox*>("color")->currentData().toInt();
                const auto id = static_cast<xcb_window_t>(dialog->winId());
                EXPECT_EQ(XKeys(walk.key), 0);
                // The whole dialog goes, never its chooser alone.
                EXPECT_TRUE(WaitUntil([dialog] { return !dialog->isVisible(); }))
                    << "left up; the chooser " << (FamilyList(dialog)->isVisible() ? "shown" : "gone");
                // Gone from the server too, so that the next click cannot reach it.
                EXPECT_TRUE(WaitUntil([id] {
                    QGuiApplication::sync();
                    return !x::Viewable(id);
                }));
            });
            EXPECT_EQ(XClickAt(OnScreen(Form5->Button3)), 0);
            EXPECT_TRUE(WaitUntil([&] { return *answered && QApplication::activeModalWidget() == settings; }));
            if (walk.accepts) {
                const QFont sample = Form5->Label1->Font().Font;
                EXPECT_EQ(Drawn(sample).toStdString(), Drawn(chosen).toStdString());
                EXPECT_EQ(QFontInfo(sample).pointSize(), chosen.pointSize());
                EXPECT_EQ(Form5->Label1->FontColor(), colour);
            } else {
                EXPECT_EQ(Form5->Label1->Font(), before);
            }
            ExpectSampleAtItsSize();
            ASSERT_TRUE(WaitActive(settings));
            // The manager has taken the dialog's frame away before the next click.
            ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(settings->winId())));
        }
        EXPECT_EQ(XClickAt(OnScreen(Form5->Button4)), 0);
    });
    Form2->N16->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
