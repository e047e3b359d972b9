// The playlist window on real list files, through its real file dialogs and
// add box, and the double-click that opens an entry in the main window.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Display/Display.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "common/TextFile.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"
#include "support/XWindows.h"

using namespace orvo::test;
using namespace std::string_literals;
using Lines = std::vector<std::string>;

namespace {

const QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

std::string PathIn(const std::string& name) { return Folder().filePath(QString::fromStdString(name)).toStdString(); }

std::string WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

Lines Entries() { return Form4->ListBox1->Strings(); }

void SetEntries(const Lines& entries) {
    Form4->ListBox1->Clear();
    for (const auto& e : entries) Form4->ListBox1->Add(e);
}

// A question box while a file dialog is up would mean the save asked before
// replacing: it is answered and reported, so the test does not hang on it.
class NoQuestionAsked {
public:
    NoQuestionAsked() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                ADD_FAILURE() << "asked: " << box->text().toStdString();
                box->reject();
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

// How text goes into a box: routed by Qt key by key (any text, as fast as a
// test wants), or typed through the X server as a user's keyboard does.
enum class Typing { Routed, ThroughTheServer };

// Selects what the edit holds and types text over it through the X server.
void TypeThroughTheServer(QWidget* window, QLineEdit* edit, const QString& text) {
    ASSERT_TRUE(WaitActive(window));
    ASSERT_EQ(XClickAt(edit->mapToGlobal(edit->rect().center())), 0);
    ASSERT_TRUE(WaitFor([edit] { return edit->hasFocus(); }));
    ASSERT_EQ(XKeys("ctrl+a"), 0);
    ASSERT_EQ(XType(text), 0);
}

// A Russian layout beside the Latin one, as the users of these texts have it:
// their letters are on keys of the keyboard's own map.
class RussianKeyboard {
public:
    RussianKeyboard() { EXPECT_EQ(QProcess::execute("setxkbmap", {"-layout", "us,ru"}), 0); }
    ~RussianKeyboard() { QProcess::execute("setxkbmap", {"-layout", "us"}); }
};

// The name typed into the next file dialog and accepted with Return, as a
// user would; an empty name cancels the dialog.
std::shared_ptr<bool> ChooseInFileDialog(const std::string& path, QStringList* filters = nullptr,
                                         Typing typing = Typing::Routed) {
    return OnModal<QFileDialog>([path, filters, typing](QFileDialog* dialog) {
        if (filters) *filters = dialog->nameFilters();
        if (path.empty()) {
            dialog->reject();
            return;
        }
        if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) list->clearSelection();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        if (typing == Typing::ThroughTheServer) {
            TypeThroughTheServer(dialog, name, QString::fromStdString(path));
            ASSERT_TRUE(WaitFor([&] { return name->text() == QString::fromStdString(path); })) << name->text().toStdString();
            ASSERT_EQ(XKeys("Return"), 0);
            return;
        }
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    });
}

void Load(const std::string& path) {
    auto done = ChooseInFileDialog(path);
    Form4->Button2->Click();
    EXPECT_TRUE(*done);
}

void Save(const std::string& path) {
    NoQuestionAsked guard;
    auto done = ChooseInFileDialog(path);
    Form4->Button3->Click();
    EXPECT_TRUE(*done);
}

// Typed key by key; letters outside ASCII come as key events carrying their text.
void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(w, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// How the add box is closed, after its edit field has been looked at.
enum class Answer { Ok, CancelButton, Escape, CloseBox };

struct AddBoxSeen {
    QString caption, prompt, text, selected;
    int maxLength = 0;
};

std::shared_ptr<bool> AnswerAddBox(Answer answer, const QString& typed = {}, AddBoxSeen* seen = nullptr,
                                   Typing typing = Typing::Routed) {
    return OnModal<QDialog>([=](QDialog* box) {
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        if (seen) {
            seen->caption = box->windowTitle();
            if (auto* label = box->findChild<QLabel*>()) seen->prompt = label->text();
            seen->text = edit->text();
            seen->selected = edit->selectedText();
            seen->maxLength = edit->maxLength();
        }
        if (!typed.isNull() && typing == Typing::Routed) Type(edit, typed);
        if (!typed.isNull() && typing == Typing::ThroughTheServer) {
            TypeThroughTheServer(box, edit, typed);
            ASSERT_TRUE(WaitFor([&] { return edit->text() == typed; })) << edit->text().toStdString();
        }
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        for (QPushButton* b : box->findChildren<QPushButton*>()) {
            if (b->text() == "OK") ok = b;
            if (b->text() == "Cancel") cancel = b;
        }
        ASSERT_TRUE(ok && cancel);
        // The answer through the X server; the close box is the window
        // manager's, so it is asked for as a window manager asks.
        ASSERT_TRUE(WaitActive(box));
        const auto centre = [](QWidget* w) { return w->mapToGlobal(w->rect().center()); };
        switch (answer) {
        case Answer::Ok: EXPECT_EQ(XClickAt(centre(ok)), 0); break;
        case Answer::CancelButton: EXPECT_EQ(XClickAt(centre(cancel)), 0); break;
        case Answer::Escape: EXPECT_EQ(XKeys("Escape"), 0); break;
        case Answer::CloseBox: box->close(); break;
        }
    });
}

QPoint OnScreen(QWidget* control) { return control->mapToGlobal(control->rect().center()); }

// The window is active, and the window manager has handled all it was sent
// before (a dialog over it unmapped, the focus handed back), so a click
// sent now reaches it.
bool WaitSettled(QWidget* window) {
    return WaitActive(window) && orvo::test::x::WindowManagerRoundTrip(static_cast<xcb_window_t>(window->winId())) &&
           WaitFor([window] { return QApplication::topLevelAt(OnScreen(Form4->Button4)) == window; });
}

QPoint RowCentre(int row) {
    auto* list = Form4->ListBox1;
    const QRect r = list->visualRect(list->model()->index(row, 0));
    return list->viewport()->mapTo(Form4, r.center());
}

// A double-click through the X server at a point of the playlist window.
void DoubleClickAt(QPoint at) {
    ASSERT_TRUE(WaitExposed(Form4));
    ASSERT_EQ(XMoveTo(Form4->mapToGlobal(at)), 0);
    ASSERT_EQ(XDo({"click", "--repeat", "2", "--delay", "60", "1"}), 0);
}

}  // namespace

// Runs first: nothing has been opened yet.
TEST(Playlist, StartsEmptyAndAddsAnEmptyEntryBeforeAnyOpen) {
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_EQ(Form4->Caption(), "Список воспроизведения");
    EXPECT_EQ(Form4->Width(), 297);
    EXPECT_EQ(Form4->Height(), 228);
    EXPECT_EQ(Form4->ListBox1->Count(), 0);
    ASSERT_EQ(Form1->CurrentFileName, "");

    // Every way out of the add box adds the initial text, here empty.
    auto shown = OnModal<TForm4>([](TForm4* window) {
        ASSERT_TRUE(WaitExposed(window));
        for (Answer answer : {Answer::CancelButton, Answer::Escape, Answer::CloseBox, Answer::Ok}) {
            auto answered = AnswerAddBox(answer);
            const size_t before = Entries().size();
            // The box just closed: a window manager hands the focus back in its own time.
            ASSERT_TRUE(WaitSettled(window));
            EXPECT_EQ(XClickAt(OnScreen(Form4->Button4)), 0);
            EXPECT_TRUE(WaitFor([&] { return *answered && Entries().size() == before + 1; }));
        }
        EXPECT_EQ(Entries(), (Lines{"", "", "", ""}));
        EXPECT_EQ(Form4->ListBox1->ItemIndex(), -1);
        EXPECT_TRUE(window->isVisible());

        Form4->ListBox1->SetItemIndex(1);
        EXPECT_EQ(XClickAt(OnScreen(Form4->Button5)), 0);
        EXPECT_TRUE(WaitFor([] { return Form4->ListBox1->Count() == 0; }));
        EXPECT_EQ(Form4->ListBox1->ItemIndex(), -1);
        EXPECT_EQ(XClickAt(OnScreen(Form4->Button1)), 0);
    });
    Form2->N14->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_TRUE(Errors().empty());
}

TEST(Playlist, AddBoxOffersTheCurrentFileAndOnlyOkTakesTheEdit) {
    const std::string current = Clip("clip320.avi");
    OpenFile(current);
    ASSERT_EQ(Form1->CurrentFileName, current);
    SetEntries({});

    AddBoxSeen seen;
    auto first = AnswerAddBox(Answer::CancelButton, "typed over", &seen);
    Form4->Button4->Click();
    EXPECT_TRUE(*first);
    EXPECT_EQ(seen.caption, "Добавление файла");
    EXPECT_EQ(seen.prompt, "Полое имя файла");
    EXPECT_EQ(seen.text.toStdString(), current);
    EXPECT_EQ(seen.selected.toStdString(), current);
    EXPECT_EQ(seen.maxLength, 255);

    struct Case {
        Answer answer;
        QString typed;  // null: left as offered
        std::string added;
    };
    const Case cases[] = {
        {Answer::Escape, "x", current},
        {Answer::CloseBox, "x", current},
        {Answer::Ok, {}, current},
        {Answer::Ok, "D:\\b.mpg", "D:\\b.mpg"},
        {Answer::Ok, "  ", "  "},
        {Answer::Ok, QString(300, 'a'), std::string(255, 'a')},
        {Answer::Ok, "Фильм.avi", "Фильм.avi"},
    };
    Lines expected{current};
    for (const auto& c : cases) {
        auto answered = AnswerAddBox(c.answer, c.typed);
        Form4->Button4->Click();
        EXPECT_TRUE(*answered);
        expected.push_back(c.added);
    }
    EXPECT_EQ(Entries(), expected);

    // Adding leaves the selection where it was.
    Form4->ListBox1->SetItemIndex(2);
    auto again = AnswerAddBox(Answer::CancelButton);
    Form4->Button4->Click();
    EXPECT_TRUE(*again);
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), 2);
    EXPECT_EQ(Form4->ListBox1->Count(), static_cast<int>(expected.size()) + 1);
    EXPECT_TRUE(Errors().empty());
}

// The routed load, save and typing above, as a user's hand does them: the
// buttons clicked, the names and a Cyrillic entry typed by the X server.
TEST(Playlist, SaveLoadAndAddThroughTheServer) {
    SetEntries({"C:\\a.avi", "D:\\b.mpg"});
    const std::string path = PathIn("by-hand.lst");
    auto shown = OnModal<TForm4>([&](TForm4* window) {
        ASSERT_TRUE(WaitSettled(window));
        auto saved = ChooseInFileDialog(path, nullptr, Typing::ThroughTheServer);
        EXPECT_EQ(XClickAt(OnScreen(Form4->Button3)), 0);
        ASSERT_TRUE(WaitFor([&] { return *saved && Exists(path); }));
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(path) == "C:\\a.avi\r\nD:\\b.mpg\r\n"; })) << ReadBytes(path);

        SetEntries({"other"});
        ASSERT_TRUE(WaitSettled(window));
        auto loaded = ChooseInFileDialog(path, nullptr, Typing::ThroughTheServer);
        EXPECT_EQ(XClickAt(OnScreen(Form4->Button2)), 0);
        EXPECT_TRUE(WaitFor([&] { return *loaded && Entries() == Lines{"C:\\a.avi", "D:\\b.mpg"}; }));

        ASSERT_TRUE(WaitSettled(window));
        RussianKeyboard keyboard;
        auto added = AnswerAddBox(Answer::Ok, "Фильм.avi", nullptr, Typing::ThroughTheServer);
        EXPECT_EQ(XClickAt(OnScreen(Form4->Button4)), 0);
        EXPECT_TRUE(WaitFor([&] { return *added && Entries().size() == 3; }));
        EXPECT_EQ(Entries(), (Lines{"C:\\a.avi", "D:\\b.mpg", "Фильм.avi"}));

        ASSERT_TRUE(WaitSettled(window));
        EXPECT_EQ(XClickAt(OnScreen(Form4->Button1)), 0);
    });
    Form2->N14->Click();
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(Errors().empty());
}

TEST(Playlist, BothFileDialogsOfferListFiles) {
    QStringList openFilters, saveFilters;
    auto opened = ChooseInFileDialog("", &openFilters);
    Form4->Button2->Click();
    EXPECT_TRUE(*opened);
    auto saved = ChooseInFileDialog("", &saveFilters);
    Form4->Button3->Click();
    EXPECT_TRUE(*saved);
    const QStringList expected{QStringLiteral("Списки воспроизведения(*.LST) (*.lst)")};
    EXPECT_EQ(openFilters, expected);
    EXPECT_EQ(saveFilters, expected);
}

TEST(Playlist, SaveWritesEachEntryFollowedByCrLf) {
    struct Case {
        const char* name;
        Lines entries;
        std::string bytes;
    };
    const Case cases[] = {
        {"two.lst", {"C:\\a.avi", "D:\\b.mpg"}, "C:\\a.avi\r\nD:\\b.mpg\r\n"},
        {"empty.lst", {}, ""},
        {"gap.lst", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"spaces.lst", {" a b ", "\t"}, " a b \r\n\t\r\n"},
        {"cp1251.lst", {"\xC0\xE1.avi", "Фильм.avi"}, "\xC0\xE1.avi\r\nФильм.avi\r\n"},
        // Typed without an extension: none is added.
        {"noextension", {"x"}, "x\r\n"},
    };
    for (const auto& c : cases) {
        SetEntries(c.entries);
        const std::string path = PathIn(c.name);
        Save(path);
        EXPECT_TRUE(Exists(path)) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        EXPECT_EQ(Entries(), c.entries) << c.name;
    }
    EXPECT_EQ(ReadBytes(PathIn("two.lst")).size(), 20u);
    EXPECT_FALSE(Exists(PathIn("noextension.lst")));

    // An existing longer file is replaced whole, without a question.
    const std::string existing = WriteBytes(PathIn("existing.lst"), std::string(100, 'z') + "\r\n");
    SetEntries({"new"});
    Save(existing);
    EXPECT_EQ(ReadBytes(existing), "new\r\n");
    EXPECT_EQ(Form4->SaveDialog1->FileName(), existing);
    EXPECT_TRUE(Errors().empty());
}

TEST(Playlist, LoadReplacesTheListByTheLinesOfTheFile) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines entries;
    };
    const Case cases[] = {
        {"two.lst", "C:\\a.avi\r\nD:\\b.mpg\r\n", {"C:\\a.avi", "D:\\b.mpg"}},
        {"nofinalbreak.lst", "C:\\a.avi\r\nD:\\b.mpg", {"C:\\a.avi", "D:\\b.mpg"}},
        {"lfcr.lst", "x\n\ry", {"x", "", "y"}},
        {"lf.lst", "a\nb\n", {"a", "b"}},
        {"cr.lst", "a\rb\r", {"a", "b"}},
        {"gap.lst", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"nul.lst", "a\r\nb\0c\r\nd\r\n"s, {"a", "b"}},
        {"zero.lst", "", {}},
        {"spaces.lst", " a \r\n", {" a "}},
        {"cp1251.lst", "\xC0\xE1.avi\r\n", {"\xC0\xE1.avi"}},
        // An entry holds at most 4095 characters: a longer line keeps its first ones.
        {"long.lst", std::string(5000, 'a') + "\r\nb\r\n", {std::string(4095, 'a'), "b"}},
    };
    for (const auto& c : cases) {
        SetEntries({"old one", "old two"});
        Form4->ListBox1->SetItemIndex(1);
        Load(WriteBytes(PathIn(c.name), c.bytes));
        EXPECT_EQ(Entries(), c.entries) << c.name;
        EXPECT_EQ(Form4->ListBox1->ItemIndex(), -1) << c.name;
        // The view has been told of every line once the load is over.
        EXPECT_EQ(Form4->ListBox1->model()->rowCount(), static_cast<int>(c.entries.size())) << c.name;
        EXPECT_TRUE(Form4->ListBox1->updatesEnabled()) << c.name;
    }

    // Loaded and saved again, a list file comes back byte for byte.
    const std::string gap = "a\r\n\r\nb\r\n\xC0\r\n";
    Load(WriteBytes(PathIn("roundtrip.lst"), gap));
    Save(PathIn("roundtrip-saved.lst"));
    EXPECT_EQ(ReadBytes(PathIn("roundtrip-saved.lst")), gap);

    // Cancelled, the dialog changes nothing.
    Load("");
    EXPECT_EQ(Entries(), (Lines{"a", "", "b", "\xC0"}));
    EXPECT_TRUE(Errors().empty());
}

// The entries of a loaded file stay views into its bytes; entries added after
// them, the save and the shown rows must all see one list.
TEST(Playlist, ABigLoadedListTakesAdditionsAndSavesWhole) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "/home/\xE2\xE8\xE4\xE5\xEE/film " + std::to_string(i) + ".avi\r\n";
    Load(WriteBytes(PathIn("big.lst"), bytes));
    auto* list = Form4->ListBox1;
    ASSERT_EQ(list->Count(), 100000);
    EXPECT_EQ(list->model()->rowCount(), 100000);
    EXPECT_EQ(list->Items(99999), "/home/\xE2\xE8\xE4\xE5\xEE/film 99999.avi");
    EXPECT_EQ(list->model()->data(list->model()->index(99999, 0)).toString(),
              QStringLiteral("/home/видео/film 99999.avi"));

    list->Add("/tmp/added.avi");
    list->Add("");
    EXPECT_EQ(list->Count(), 100002);
    Save(PathIn("big-saved.lst"));
    EXPECT_EQ(ReadBytes(PathIn("big-saved.lst")), bytes + "/tmp/added.avi\r\n\r\n");
    Form4->Button5->Click();
    EXPECT_EQ(list->Count(), 0);
}

// A missing file, a pipe (which an ordinary open would wait on for ever)
// and a file too large to load: one box each, and the list stays.
TEST(Playlist, AListFileThatCannotBeLoadedIsReportedAndTheListKept) {
    const std::string missing = PathIn("missing.lst");
    const std::string pipe = PathIn("pipe.lst");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = PathIn("huge.lst");
    { std::ofstream create(huge, std::ios::binary); }
    ::truncate(huge.c_str(), off_t(orvo::kLoadBudget));  // sparse: costs nothing
    const std::pair<std::string, std::string> cases[] = {
        {missing, "Cannot open file " + missing + "."},
        {pipe, "Cannot open file " + pipe + "."},
        {huge, "Cannot open file " + huge + ". The file is too large to load."},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        Errors().clear();
        SetEntries({"kept one", "kept two"});
        Load(path);
        EXPECT_EQ(ErrorTexts(), Lines{error});
        EXPECT_EQ(Entries(), (Lines{"kept one", "kept two"}));
    }
    EXPECT_FALSE(Exists(missing));
}

namespace {

struct ChildSave {
    bool exitedNormally = false;
    std::string errors;  // the error texts shown, one a line
};

// Saves the list in a child process whose resource limit is set to limit
// (no limit when resource is negative), so that the limit cannot reach this
// process's own files.
ChildSave SaveInChild(const std::string& path, int resource, rlim_t limit) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (resource >= 0) {
            rlimit r{};
            ::getrlimit(resource, &r);
            r.rlim_cur = limit;
            ::setrlimit(resource, &r);
        }
        Errors().clear();
        // As the save dialog's accept check runs it.
        Form4->SaveDialog1->SetFileName(path);
        orvo::forms::Dispatch([] {
            bool canClose = true;
            Form4->SaveDialog1CanClose(Form4->SaveDialog1, canClose);
        });
        std::string out;
        for (const auto& text : ErrorTexts()) out += text + "\n";
        [[maybe_unused]] const ssize_t n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildSave result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.errors.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

}  // namespace

TEST(Playlist, AFailedSaveLeavesTheFormerFileByteForByte) {
    const std::string former = "former one\r\nformer two\r\n";
    SetEntries({"C:\\a.avi", "D:\\b.mpg", std::string(200, 'x')});
    struct Case {
        const char* name;
        int resource;
        rlim_t limit;
        std::string shown;  // after the path's folder, %s for the path
    };
    const Case cases[] = {
        // The disk fills up after 10 bytes.
        {"full", RLIMIT_FSIZE, 10, "Stream write error.\n"},
        // No file can be made at all.
        {"nocreate", RLIMIT_NOFILE, 0, "Cannot create file %s.\n"},
    };
    for (const auto& c : cases) {
        QDir(Folder().path()).mkdir(c.name);
        const std::string path = PathIn(std::string(c.name) + "/list.lst");
        WriteBytes(path, former);
        const ChildSave child = SaveInChild(path, c.resource, c.limit);
        EXPECT_TRUE(child.exitedNormally) << c.name;
        std::string shown = c.shown;
        if (const auto at = shown.find("%s"); at != std::string::npos) shown.replace(at, 2, path);
        EXPECT_EQ(child.errors, shown) << c.name;
        EXPECT_EQ(ReadBytes(path), former) << c.name;
        // Nothing half-written is left beside it.
        EXPECT_EQ(QDir(Folder().filePath(c.name)).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"list.lst"})
            << c.name;

        // The same save without the limit goes through.
        const ChildSave free = SaveInChild(path, -1, 0);
        EXPECT_TRUE(free.exitedNormally) << c.name;
        EXPECT_EQ(free.errors, "") << c.name;
        EXPECT_EQ(ReadBytes(path), "C:\\a.avi\r\nD:\\b.mpg\r\n" + std::string(200, 'x') + "\r\n") << c.name;
    }
}

TEST(Playlist, DoubleClickWithNothingSelectedLeavesTheWindowOpen) {
    const std::string before = Form1->CurrentFileName;
    SetEntries({Clip("clip640.avi")});
    Form4->ListBox1->SetItemIndex(-1);
    auto stillOpen = std::make_shared<bool>(false);
    ASSERT_TRUE(WaitFocusLeftHiddenWindows());
    auto shown = OnModal<TForm4>([stillOpen](TForm4* window) {
        ASSERT_TRUE(WaitExposed(window));
        // Below the only entry.
        const QRect viewport = Form4->ListBox1->viewport()->geometry();
        DoubleClickAt(Form4->ListBox1->mapTo(window, QPoint(viewport.center().x(), viewport.bottom() - 5)));
        ASSERT_TRUE(WaitFor([window] { return QApplication::activeWindow() == window; }));
        ASSERT_TRUE(XKeyHandled("shift", Qt::Key_Shift));   // the clicks have come
        EXPECT_EQ(Form4->ListBox1->ItemIndex(), -1);
        // Had the double-click closed the window, this would never run.
        OnModal<TForm4>([stillOpen](TForm4*) {
            *stillOpen = true;
            EXPECT_EQ(XClickAt(OnScreen(Form4->Button1)), 0);
        });
    });
    Form2->N14->Click();
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(*stillOpen);
    EXPECT_EQ(Form1->CurrentFileName, before);
    EXPECT_EQ(Form1->OpenDialog1->FileName(), before);
    // Closing kept the list.
    EXPECT_EQ(Entries(), Lines{Clip("clip640.avi")});
    EXPECT_TRUE(Errors().empty());
}

TEST(Playlist, DoubleClickOpensTheEntryInTheMainWindowOnceTheWindowCloses) {
    OpenFile(Clip("clip320.avi"));
    ASSERT_EQ(Form1->MediaLength, 100);
    const std::string chosen = Clip("clip640.avi");
    SetEntries({Clip("clip320.mpg"), chosen});

    // The main window's title changes in the middle of the open.
    std::optional<bool> visibleDuringOpen;
    QObject context;
    QObject::connect(Form1, &QWidget::windowTitleChanged, &context, [&] { visibleDuringOpen = Form4->isVisible(); });

    auto shown = OnModal<TForm4>([&](TForm4* window) {
        ASSERT_TRUE(WaitExposed(window));
        DoubleClickAt(RowCentre(1));
    });
    Form2->N14->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form4->isVisible());
    ASSERT_TRUE(visibleDuringOpen.has_value());
    EXPECT_TRUE(*visibleDuringOpen);

    EXPECT_EQ(Form1->CurrentFileName, chosen);
    EXPECT_EQ(Form1->OpenDialog1->FileName(), chosen);
    EXPECT_EQ(Form1->MediaLength, 250);
    EXPECT_EQ(Form1->VideoWidth, 640);
    EXPECT_EQ(Form1->VideoHeight, 480);
    // Opened, not played.
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Stopped);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST(Playlist, DoubleClickOnAMissingPathClosesTheWindowAndReportsTheOpenOnce) {
    const std::string missing = Clip("no-such-clip.avi");
    SetEntries({missing});

    std::vector<bool> visibleWhenShown;
    orvo::forms::SetErrorDisplayForTesting([&](const std::string& caption, const std::string& text) {
        visibleWhenShown.push_back(Form4->isVisible());
        Errors().push_back({caption, text});
    });
    auto shown = OnModal<TForm4>([](TForm4* window) {
        ASSERT_TRUE(WaitExposed(window));
        DoubleClickAt(RowCentre(0));
    });
    Form2->N14->Click();
    orvo::forms::SetErrorDisplayForTesting(
        [](const std::string& caption, const std::string& text) { Errors().push_back({caption, text}); });

    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form4->isVisible());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].Text.find(missing), std::string::npos) << Errors()[0].Text;
    EXPECT_EQ(visibleWhenShown, std::vector<bool>{true});
    EXPECT_EQ(Form1->CurrentFileName, missing);
    EXPECT_EQ(Entries(), Lines{missing});
}

// Keys through the X server: the window has neither a default nor a cancel
// button, so Esc and Enter leave it up; in the add box Enter is OK (the
// typed text) and Esc is Cancel (the offered path).
TEST(Playlist, EscAndEnterLeaveTheWindowUpAndAnswerTheAddBox) {
    const std::string current = Clip("clip320.avi");
    OpenFile(current);
    SetEntries({});
    ASSERT_TRUE(WaitFocusLeftHiddenWindows());
    auto shown = OnModal<TForm4>([current](TForm4* window) {
        ASSERT_TRUE(WaitActive(window));
        ASSERT_TRUE(XKeyHandled("Escape", Qt::Key_Escape));
        ASSERT_TRUE(XKeyHandled("Return", Qt::Key_Return));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Form4->ListBox1->Count(), 0);

        const QPoint add = Form4->Button4->mapToGlobal(Form4->Button4->rect().center());
        const std::pair<const char*, std::string> answers[] = {{"Return", "typed.avi"}, {"Escape", current}};
        Lines expected;
        for (const auto& [key, added] : answers) {
            const QString answer = key;
            auto answered = OnModal<QDialog>([answer](QDialog* box) {
                ASSERT_TRUE(WaitActive(box));
                // The offered text is selected whole: typing replaces it.
                ASSERT_EQ(XDo({"type", "typed.avi"}), 0);
                ASSERT_EQ(XKeys(answer), 0);
            });
            ASSERT_TRUE(WaitSettled(window));
            EXPECT_EQ(XClickAt(add), 0);
            expected.push_back(added);
            EXPECT_TRUE(WaitFor([&] { return *answered && Entries() == expected; })) << key;
        }
        EXPECT_EQ(XClickAt(Form4->Button1->mapToGlobal(Form4->Button1->rect().center())), 0);
    });
    Form2->N14->Click();
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_EQ(Entries(), (Lines{"typed.avi", current}));
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
