/*
 * Runs the file, input, font and colour dialogs for real and works their widgets as a user would.
 * Execute and InputBox block until the dialog closes, so each of those tests first hands OnModal a
 * lambda that drives the dialog from inside that wait, and afterwards checks the flag it returned.
 * Results are compared once the call is back, and OnCanClose handlers record what holds while a
 * file dialog is still up. The file tests share a fixture with a fresh temporary folder, and a
 * timer closes message boxes that open on top of a dialog.
 */
#include "support/GuiTest.h"
#include "common/Errors.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Text.h"
#include "platform/forms/Timer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvo::forms;
using orvo::test::OnModal;
using orvo::test::WaitFor;

namespace {

// Opening for writing empties an existing file. The bytes are on disk on return, because the QFile
// closes as it goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Types a name into a file dialog and presses its accept button, as a user
// does: once the folder is listed, and when the dialog has taken the name.
void TypeAndAccept(QFileDialog* dlg, const QString& name) {
    // These are the object names inside Qt's own file dialog; a native dialog would have no such
    // children to find.
    auto* list = dlg->findChild<QListView*>("listView");
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    auto* box = dlg->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(list && edit && box);
    // Rows are counted under the list's root, the folder being shown. It must hold at least one
    // visible entry, or this wait runs out.
    ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
    // Typing goes to the focused name field, which is what makes the dialog
    // drop a selection the typed name does not match.
    dlg->activateWindow();
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    // The standard button differs with the mode: Save in a save dialog, Open otherwise.
    QPushButton* accept = box->button(dlg->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                    : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    // The dialog selects the name it was given once its listing is in, which
    // can overwrite a name typed before that: type again until it sticks.
    ASSERT_TRUE(WaitFor([&] {
        // Selecting everything first makes the keys replace the old text. Returning false lets
        // events run before the name is looked at again, so a late overwrite by the dialog is
        // noticed.
        if (edit->text() != name) {
            edit->selectAll();
            QTest::keyClicks(edit, name);
            return false;
        }
        // The field's text is not enough: the dialog itself must report this one file. The slash
        // before the name keeps "xb.mpg" from passing for "b.mpg".
        const QStringList files = dlg->selectedFiles();
        return accept->isEnabled() && files.size() == 1 && files.first().endsWith("/" + name);
    })) << edit->text().toStdString() << " | " << dlg->selectedFiles().join(",").toStdString();
    QTest::mouseClick(accept, Qt::LeftButton);
}

// Works for file dialogs and others alike, since it looks for the button box by type and not by
// name.
void Cancel(QDialog* dlg) {
    auto* box = dlg->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

// Closes every error box that comes up, with OK, noting what it said and
// whether the file dialog was still on screen under it.
class BoxCloser {
public:
    // Must exist before the call that may raise a box: the box waits in its own event loop, and
    // this timer, which goes on in that loop, is what closes it.
    BoxCloser() {
        timer_.setInterval(15);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box can still be up at the next tick after its click. Comparing with the last one
            // keeps it from being noted twice.
            if (!box || !box->isVisible() || box == last_) return;
            last_ = box;
            texts.push_back(box->text());
            bool dialogUp = false;
            // topLevelWidgets also lists hidden windows, so a file dialog counts only while
            // visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QFileDialog*>(w) && w->isVisible()) dialogUp = true;
            dialogUnder.push_back(dialogUp);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        timer_.start();
    }
    // The two vectors run in step: entry i of both belongs to the same box.
    std::vector<QString> texts;
    std::vector<bool> dialogUnder;

private:
    QTimer timer_;
    // Becomes null when the box is deleted, so a later box at the same address is not taken for
    // the old one.
    QPointer<QMessageBox> last_;
};

// Gives each test its own folder with two video files, a text file and a subfolder; QTemporaryDir
// removes it when the fixture goes.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        for (const char* name : {"a.avi", "b.mpg", "c.txt"}) WriteFile(folder + "/" + name, "x");
        // A folder is listed whatever the filter, which tells when the listing is there.
        ASSERT_TRUE(QDir(folder).mkdir("sub"));
    }
    // The path in the byte form that SetFileName takes and FileName returns, while folder stays a
    // QString for Qt's own calls.
    std::string Path(const char* name) const { return PathBytes(folder + "/" + name); }

    QTemporaryDir dir;
    QString folder;
};

}  // namespace

TEST(FileDialogFilter, ClassicFiltersBecomeQtNameFilters) {
    struct Case {
        const char* classic;
        QStringList qt;
    };
    // Descriptions and patterns alternate between the bars, and semicolons become blanks. "*.*"
    // turns into "*", which also matches names without a dot, and so does an empty pattern. An
    // empty filter gives no entries, not one empty entry.
    const Case cases[] = {
        {"Файлы видео|*.avi;*.mpg", {"Файлы видео (*.avi *.mpg)"}},
        {"Файлы с субтитрами|*.sub;*.srt|Все типы файлов|*.*", {"Файлы с субтитрами (*.sub *.srt)", "Все типы файлов (*)"}},
        {"Списки воспроизведения(*.LST)|*.lst", {"Списки воспроизведения(*.LST) (*.lst)"}},
        {"", {}},
        {"Broken|", {"Broken (*)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(NameFiltersFrom(c.classic), c.qt) << c.classic;
}

// The check runs while the dialog is up, with the accepted full path; the
// name and the filter entry in use are offered again the next time.
TEST_F(FileDialogs, OpenDialogCheckRunsWhileUpAndItsChoiceIsKept) {
    // One dialog object is executed three times, because what it remembers between runs is the
    // point of the test.
    OpenDialog dialog;
    dialog.SetFilter("Файлы с субтитрами|*.sub;*.srt|Все типы файлов|*.*");
    struct Seen {
        bool visible = false;
        bool topModal = false;
        std::string fileName;
        int filterIndex = 0;
        int calls = 0;
    } seen;
    // Notes the state as the handler finds it. canClose comes in as true, so a handler that leaves
    // it alone accepts the name.
    dialog.OnCanClose = [&](QObject* sender, bool& canClose) {
        EXPECT_EQ(sender, &dialog);
        EXPECT_TRUE(canClose);
        ++seen.calls;
        seen.visible = dialog.Dialog() && dialog.Dialog()->isVisible();
        seen.topModal = QApplication::activeModalWidget() == dialog.Dialog();
        seen.fileName = dialog.FileName();
        seen.filterIndex = dialog.FilterIndex();
    };
    Timer timer;
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&](QObject*) { ++ticks; };
    timer.SetEnabled(true);

    auto first = OnModal<QFileDialog>([&](QFileDialog* dlg) {
        EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dlg->nameFilters().size(), 2);
        // The combo box counts from 0 and FilterIndex from 1: entry 0 here is index 1 there.
        EXPECT_EQ(dlg->findChild<QComboBox*>("fileTypeCombo")->currentIndex(), 0);
        EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));  // ticks go on under the dialog
        dlg->setDirectory(folder);
        // Moves to the second entry, "*", since the first would not list c.txt.
        QTest::keyClick(dlg->findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
        TypeAndAccept(dlg, "c.txt");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(*first);
    // One accept runs the check once.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.topModal);
    EXPECT_EQ(seen.fileName, Path("c.txt"));
    EXPECT_EQ(seen.filterIndex, 1);  // before the accepted choice
    EXPECT_EQ(dialog.FileName(), Path("c.txt"));
    EXPECT_EQ(dialog.FilterIndex(), 2);

    // Offered again; a cancel keeps both.
    auto second = OnModal<QFileDialog>([&](QFileDialog* dlg) {
        // The field shows the bare name; the folder part has gone into the dialog's directory.
        // Canonical paths are compared because a temporary folder may be reached through a link.
        EXPECT_EQ(dlg->findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("c.txt"));
        EXPECT_EQ(QDir(dlg->directory()).canonicalPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(dlg->findChild<QComboBox*>("fileTypeCombo")->currentIndex(), 1);
        Cancel(dlg);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(*second);
    // A cancel does not run the check, so the count is still 1.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(dialog.FileName(), Path("c.txt"));
    EXPECT_EQ(dialog.FilterIndex(), 2);

    // A typed name of a file that does not exist is accepted.
    auto third = OnModal<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, "missing.avi"); });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.fileName, Path("missing.avi"));
    EXPECT_EQ(dialog.FileName(), Path("missing.avi"));
    timer.SetEnabled(false);
}

// An error in the check is shown once, over the dialog; then the dialog
// closes as if the name had been accepted.
TEST_F(FileDialogs, ErrorInTheCheckIsShownOnceAndTheDialogClosesAsAccepted) {
    OpenDialog dialog;
    dialog.SetFilter("Файлы видео|*.avi;*.mpg");
    // A full path sets both the starting folder and the name offered, so the driver has no need to
    // choose a folder.
    dialog.SetFileName(Path("a.avi"));
    bool after = false;
    dialog.OnCanClose = [&](QObject*, bool&) {
        throw orvo::Exception("Cannot open file " + dialog.FileName());
        after = true;
    };
    // Created before Execute, because the error box opens inside it and would otherwise wait for a
    // click for good.
    BoxCloser boxes;
    auto drive = OnModal<QFileDialog>([&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("a.avi"));
        TypeAndAccept(dlg, "b.mpg");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(*drive);
    EXPECT_FALSE(after);
    ASSERT_EQ(boxes.texts.size(), 1u);
    // The box shows the exception's text with a full stop added, and the path in readable form.
    EXPECT_EQ(boxes.texts[0], "Cannot open file " + folder + "/b.mpg.");
    EXPECT_TRUE(boxes.dialogUnder[0]);
    EXPECT_EQ(dialog.FileName(), Path("b.mpg"));
    // The count of open error boxes is back at zero once the dialog is done.
    EXPECT_EQ(ErrorBoxesUp(), 0);
}

// A refusal leaves the dialog up and modal, so the user can pick another name or cancel.
TEST_F(FileDialogs, CheckThatRefusesKeepsTheDialogUp) {
    OpenDialog dialog;
    dialog.SetFileName(Path("a.avi"));
    int calls = 0;
    dialog.OnCanClose = [&](QObject*, bool& canClose) {
        ++calls;
        canClose = false;
    };
    bool stillUp = false;
    auto drive = OnModal<QFileDialog>([&](QFileDialog* dlg) {
        TypeAndAccept(dlg, "b.mpg");
        // The check has run by the time TypeAndAccept returns, so this sees the dialog after the
        // refusal and before the cancel.
        stillUp = dlg->isVisible() && QApplication::activeModalWidget() == dlg;
        Cancel(dlg);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stillUp);
    // The refused b.mpg is not kept: after the cancel the name is again the one set before
    // Execute.
    EXPECT_EQ(dialog.FileName(), Path("a.avi"));
}

TEST_F(FileDialogs, SaveDialogReplacesWithoutAskingAndAddsNoExtension) {
    WriteFile(folder + "/list.lst", "old");
    SaveDialog dialog;
    dialog.SetFilter("Списки воспроизведения(*.LST)|*.lst");
    // The handler does the writing, at a moment when FileName already gives the accepted path. The
    // dialog itself supplies just the name.
    dialog.OnCanClose = [&](QObject*, bool&) { WriteFile(PathFromBytes(dialog.FileName()), "new"); };
    // Serves as a witness here: a question about replacing would be a message box and leave its
    // text behind.
    BoxCloser boxes;
    struct Case {
        const char* typed;
        const char* file;
    };
    // The first name exists with the content "old", the second does not exist and has no
    // extension, although the filter names one.
    for (const Case& c : {Case{"list.lst", "list.lst"}, Case{"noext", "noext"}}) {
        auto drive = OnModal<QFileDialog>([&](QFileDialog* dlg) {
            EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
            dlg->setDirectory(folder);
            TypeAndAccept(dlg, c.typed);
        });
        ASSERT_TRUE(dialog.Execute()) << c.typed;
        EXPECT_EQ(dialog.FileName(), Path(c.file));
        EXPECT_EQ(ReadFile(folder + "/" + c.file), QByteArray("new"));
    }
    EXPECT_FALSE(QFile::exists(folder + "/noext.lst"));
    EXPECT_TRUE(boxes.texts.empty());  // no question about replacing
}

// The result alone does not tell a cancel from an OK on unchanged text: both return the initial
// string.
TEST(InputBoxTest, OkYieldsTheTextCancelTheInitialOne) {
    enum class Act { Ok, Enter, Cancel, Escape, CloseBox };
    struct Case {
        std::string initial;
        QString typed;  // empty: leave the text as it is
        Act act;
        std::string result;
    };
    const std::string cp1251 = "/tmp/\xCF\xF0\xE8.avi";
    // Typing replaces the initial text, which is selected at the start. Blanks are kept as typed,
    // and input stops at 255 characters, so 300 letters come back as 255. Bytes that were only
    // shown, not edited, must survive the way to display text and back.
    const Case cases[] = {
        {cp1251, "", Act::Ok, cp1251},  // untouched: the same bytes back
        {cp1251, "D:\\b.mpg", Act::Ok, "D:\\b.mpg"},
        {"", "", Act::Ok, ""},
        {"", "  ", Act::Enter, "  "},
        {cp1251, "D:\\b.mpg", Act::Cancel, cp1251},
        {"C:\\a.avi", "x", Act::Escape, "C:\\a.avi"},
        {"C:\\a.avi", "x", Act::CloseBox, "C:\\a.avi"},
        {"", "", Act::Cancel, ""},
        {"", QString(300, QLatin1Char('a')), Act::Ok, std::string(255, 'a')},
    };
    for (const Case& c : cases) {
        auto drive = OnModal<QDialog>([&](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Добавление файла"));
            auto* edit = dlg->findChild<QLineEdit*>("value");
            ASSERT_NE(edit, nullptr);
            // The field shows the decoded text, and the whole of it is selected. For an empty
            // initial value both are empty.
            EXPECT_EQ(edit->text(), ToDisplay(c.initial));
            EXPECT_EQ(edit->selectedText(), ToDisplay(c.initial));
            QPushButton *ok = nullptr, *cancel = nullptr;
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
                // The buttons are found by their text, so the captions "OK" and "Cancel" are
                // checked along the way.
                if (b->text() == "OK") ok = b;
                if (b->text() == "Cancel") cancel = b;
            }
            ASSERT_TRUE(ok && cancel);
            EXPECT_TRUE(ok->isDefault());
            bool promptShown = false;
            for (QLabel* l : dlg->findChildren<QLabel*>()) promptShown |= l->text() == QStringLiteral("Полое имя файла");
            EXPECT_TRUE(promptShown);
            // Cases without typed text leave the field untouched, which is how the unchanged bytes
            // are tested.
            if (!c.typed.isEmpty()) QTest::keyClicks(edit, c.typed);
            switch (c.act) {
            case Act::Ok: QTest::mouseClick(ok, Qt::LeftButton); break;
            case Act::Enter: QTest::keyClick(edit, Qt::Key_Return); break;
            case Act::Cancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
            case Act::Escape: QTest::keyClick(edit, Qt::Key_Escape); break;
            // Closing the window counts as a cancel, like Escape.
            case Act::CloseBox: dlg->close(); break;
            }
        });
        EXPECT_EQ(InputBox("Добавление файла", "Полое имя файла", c.initial), c.result) << c.typed.toStdString();
        EXPECT_TRUE(*drive);
    }
}

// The same dialog object serves all cases, so SetFont has to replace what the case before left in
// it.
TEST(FontDialogTest, PicksFaceColourAndEffects) {
    FontDialog dialog;
    struct Case {
        bool accept;
        TColor color;
        bool startUnderlined;
        bool underline;   // the box as the user leaves it
    };
    const Case cases[] = {
        {false, clRed, false, true},   // cancel keeps the font as given
        {true, clYellow, false, true},
        {true, clRed, true, false},    // an underline given can be taken off
        {true, clYellow, true, true},  // and kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "accept " << c.accept << ", underlined " << c.startUnderlined
                                          << " -> " << c.underline);
        TextFont start{MakeFont("MS Sans Serif", 32), clWhite};
        // Set on the font before it goes to the dialog, so the box must come up already checked in
        // the last two cases.
        start.Font.setUnderline(c.startUnderlined);
        dialog.SetFont(start);
        auto drive = OnModal<QDialog>([&](QDialog* dlg) {
            auto* colors = dlg->findChild<QComboBox*>("color");
            auto* faces = dlg->findChild<QFontDialog*>("faces");
            ASSERT_TRUE(colors && faces);
            // Each colour entry carries its TColor as item data, so entries are found by value and
            // not by name or position.
            EXPECT_EQ(colors->currentData().toInt(), clWhite);
            EXPECT_EQ(colors->count(), 16);
            colors->setCurrentIndex(colors->findData(c.color));
            int boxes = 0;
            // The effect boxes belong to Qt's font dialog and are found by caption. Contains is
            // used because the text may also hold an accelerator mark.
            for (QCheckBox* box : faces->findChildren<QCheckBox*>())
                if (box->text().contains("Underline")) {
                    ++boxes;
                    EXPECT_EQ(box->isChecked(), c.startUnderlined);
                    // A click toggles, so it is sent only where the box differs from the wanted
                    // state. In the last case it is left alone.
                    if (box->isChecked() != c.underline) box->click();
                }
            // Without this count a caption that did not match would skip the checks in the loop
            // unnoticed.
            EXPECT_EQ(boxes, 1);
            auto* buttons = dlg->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Execute(), c.accept);
        EXPECT_TRUE(*drive);
        const TextFont& got = dialog.Font();
        // After a cancel the whole font must equal the one given, and the checks below, which
        // expect the new choice, do not apply.
        if (!c.accept) {
            EXPECT_EQ(got, start);
            continue;
        }
        EXPECT_EQ(got.Color, c.color);
        EXPECT_EQ(got.Font.underline(), c.underline);
        EXPECT_FALSE(got.Font.strikeOut());
        // The size is still given in pixels and unchanged, although the font has been through Qt's
        // dialog.
        EXPECT_EQ(got.Font.pixelSize(), 32);
        EXPECT_EQ(got.Font.family(), QStringLiteral("MS Sans Serif"));
    }
}

TEST(ColorDialogTest, ChosenColourComesBack) {
    ColorDialog dialog;
    dialog.SetColor(clBlack);
    // The cancel comes first on purpose of the check inside: both rounds expect to start from
    // black, and an accepted colour would be the start of the next round.
    for (bool accept : {false, true}) {
        auto drive = OnModal<QColorDialog>([&](QColorDialog* dlg) {
            EXPECT_EQ(dlg->currentColor(), QColor(0, 0, 0));
            // The same colour as clLineBlue, so the accepted result can be compared with the
            // constant.
            dlg->setCurrentColor(QColor(0, 128, 192));
            auto* buttons = dlg->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Execute(), accept);
        EXPECT_EQ(dialog.Color(), accept ? clLineBlue : clBlack);
    }
}
