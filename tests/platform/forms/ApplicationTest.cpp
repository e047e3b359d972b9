/*
 * Checks how the forms platform starts up, guards a failed start and ends its main loop. Two small
 * forms write their creation and destruction to a shared log, and the global pointers Form1 and
 * Form5 are handed to CreateForm to be filled in. The log texts thus show whether a pointer was
 * already set when the form's create handler ran. The forms, pointers, log and failure flag
 * outlive a single test, so the tests that create forms reset what they depend on first.
 */
#include "support/GuiTest.h"
#include "common/Errors.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Forms.h"

#include <QFontInfo>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvo::forms;

namespace {

std::vector<std::string> g_log;

class First : public Form {
public:
    First() : Form(FormStyle::Borderless) {
        SetBounds(184, 112, 423, 194);
        // Only stored here: the handler has to run after the constructor, once CreateForm has set
        // the reference, or the log would read "reference unset".
        OnCreate = [this](QObject*) { FormCreate(); };
    }
    ~First() override { g_log.push_back("~First"); }
    void FormCreate();
};

class Second : public Form {
public:
    Second() : Form(FormStyle::ToolWindow) { OnCreate = [this](QObject*) { FormCreate(); }; }
    ~Second() override { g_log.push_back("~Second"); }
    void FormCreate();
    bool failCreate = false;
};

First* Form1 = nullptr;
Second* Form5 = nullptr;
bool g_failSecond = false;

void First::FormCreate() {
    g_log.push_back(Form1 == this ? "First created, reference set" : "First created, reference unset");
}

void Second::FormCreate() {
    g_log.push_back(Form5 == this && Form1 ? "Second created, both references set" : "Second created early");
    // Thrown after the log entry, so a failed creation still leaves its line in the log.
    if (g_failSecond) throw orvo::Exception("Cannot create file x");
}

}  // namespace

TEST(ApplicationStartUp, NamesFontsAndOrder) {
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("application_test"));
    for (const char* family : {"MS Sans Serif", "Abadi MT Condensed Light"}) {
        // QFontInfo gives the family actually matched, not the one asked for, so the result
        // depends on the fonts installed.
        const QString used = QFontInfo(MakeFont(family, 11)).family();
        EXPECT_TRUE(used.startsWith("DejaVu Sans") || used.startsWith("Liberation Sans")) << family << " -> " << used.toStdString();
    }
    EXPECT_EQ(QFontInfo(MakeFont("Abadi MT Condensed Light", 21)).family(), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

// Steps 1 to 3 guarded: a platform error escaping the creation of a window
// is shown and start-up returns 0; the windows go in creation order.
TEST(ApplicationStartUp, GuardShowsAnEscapingErrorAndReturnsZero) {
    std::vector<std::string> shown;
    SetErrorDisplayForTesting([&](const std::string&, const std::string& text) { shown.push_back(text); });
    g_log.clear();
    g_failSecond = true;
    const int rc = GuardStartUp([] {
        Application app;
        app.CreateForm(Form1);
        app.CreateForm(Form5);
        ADD_FAILURE() << "start-up went on after the error";
    });
    g_failSecond = false;
    // The handler holds a reference to the local shown, so it must be removed before the test
    // returns.
    SetErrorDisplayForTesting({});
    EXPECT_EQ(rc, 0);
    // The thrown text has no full stop; the displayed one gains it.
    EXPECT_EQ(shown, std::vector<std::string>{"Cannot create file x."});
    EXPECT_EQ(g_log, (std::vector<std::string>{"First created, reference set", "Second created, both references set",
                                                "~First", "~Second"}));

    // Only the platform's exception class is caught there.
    EXPECT_THROW(GuardStartUp([] { throw std::logic_error("not ours"); }), std::logic_error);
}

// Run shows the main window only and ends when it closes, although another
// window is still visible.
TEST(ApplicationRun, ClosingTheMainWindowEndsTheLoop) {
    Form1 = nullptr;
    Form5 = nullptr;
    g_log.clear();
    Application app;
    app.CreateForm(Form1);
    app.CreateForm(Form5);
    EXPECT_EQ(app.MainForm(), Form1);
    EXPECT_FALSE(Form1->isVisible());
    bool onlyMainShown = false;
    // Queued before Run, which blocks; it fires once the loop is turning.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(orvo::test::WaitExposed(Form1));
        // Sampled before Form5 is shown on the next line, which would make it false.
        onlyMainShown = Form1->isVisible() && !Form5->isVisible();
        Form5->Show();
        Form1->Close();
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(onlyMainShown);
    EXPECT_FALSE(Form1->isVisible());
    // Form5 still being visible shows that closing the main form, not the last window, ended the
    // loop.
    EXPECT_TRUE(Form5->isVisible());
    EXPECT_EQ(Form1->pos(), QPoint(184, 112));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The application object as the program has it, Qt's application inside.
    Application program;
    program.Initialize(argv[0]);
    return RUN_ALL_TESTS();
}
