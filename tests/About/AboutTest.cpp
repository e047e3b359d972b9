// The about box as the command menu shows it: its texts, the two links
// (caught by URL handlers, so no browser or mail program starts) and its keys.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>
#include <vector>

#include "About/About.h"
#include "Display/Display.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"

using namespace orvo::test;
using namespace orvo::forms;

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;

public slots:
    void Record(const QUrl& url) { urls.push_back(url); }
};

// Catches what the box hands to the desktop for the two schemes it opens.
class CaughtUrls {
public:
    CaughtUrls() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder_, "Record");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder_, "Record");
    }
    ~CaughtUrls() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
    const std::vector<QUrl>& Urls() const { return recorder_.urls; }

private:
    UrlRecorder recorder_;
};

QPoint OnScreen(QWidget* control) { return control->mapToGlobal(control->rect().center()); }

}  // namespace

// Runs first: the box as the program starts.
TEST(AboutBox, ShowsNameAuthorAndAddressesInTheirFontsAndColours) {
    EXPECT_FALSE(OKBottomDlg->isVisible());
    EXPECT_EQ(OKBottomDlg->Caption(), "О программе");
    EXPECT_EQ(OKBottomDlg->Width(), 249);
    EXPECT_EQ(OKBottomDlg->Height(), 190);
    EXPECT_EQ(OKBottomDlg->Color(), clLightBlue);
    EXPECT_EQ(OKBottomDlg->Label1->Caption(), "Orvo Player 0.9.0.0");
    EXPECT_EQ(OKBottomDlg->Label3->Caption(), "Сайты программы:");
    EXPECT_EQ(OKBottomDlg->Label2->Caption().rfind("Автор: ", 0), 0u);
    EXPECT_GT(OKBottomDlg->Label2->Caption().size(), std::string("Автор: ").size());
    EXPECT_NE(OKBottomDlg->Label4->Caption().find('@'), std::string::npos);
    // A host name alone: the box adds the scheme.
    EXPECT_FALSE(OKBottomDlg->Label5->Caption().empty());
    EXPECT_EQ(OKBottomDlg->Label5->Caption().find(':'), std::string::npos);
    EXPECT_EQ(OKBottomDlg->Label5->Caption().find('/'), std::string::npos);

    struct Look {
        Label* label;
        int left, top, pixels;
        bool bold, underline;
        TColor color;
    };
    const Look looks[] = {
        {OKBottomDlg->Label1, 56, 16, 19, true, false, clMaroon},
        {OKBottomDlg->Label2, 48, 56, 11, false, false, clMaroon},
        {OKBottomDlg->Label4, 64, 72, 11, false, false, clBlue},
        {OKBottomDlg->Label3, 48, 88, 11, false, false, clMaroon},
        {OKBottomDlg->Label5, 64, 104, 11, false, true, clBlue},
    };
    for (const auto& l : looks) {
        const std::string name = l.label->Caption();
        EXPECT_EQ(l.label->Left(), l.left) << name;
        EXPECT_EQ(l.label->Top(), l.top) << name;
        EXPECT_EQ(l.label->Font().Font.family(), QStringLiteral("MS Sans Serif")) << name;
        EXPECT_EQ(l.label->Font().Font.pixelSize(), l.pixels) << name;
        EXPECT_EQ(l.label->Font().Font.bold(), l.bold) << name;
        EXPECT_EQ(l.label->Font().Font.underline(), l.underline) << name;
        EXPECT_EQ(l.label->FontColor(), l.color) << name;
        EXPECT_EQ(l.label->cursor().shape(), Qt::ArrowCursor) << name;
        // Sized to its text, inside the frame.
        EXPECT_EQ(l.label->size(), l.label->TextExtent()) << name;
    }
    EXPECT_EQ(OKBottomDlg->Image1->Picture().size(), QSize(32, 32));
    EXPECT_TRUE(OKBottomDlg->OKBtn->Default());
}

// Clicks and keys through the X server, on the box as it is on screen.
TEST(AboutBox, LinksOpenTheShownAddressesAndOnlyOkOrEnterCloses) {
    auto caught = std::make_shared<CaughtUrls>();
    const std::string host = OKBottomDlg->Label5->Caption();
    const std::string mail = OKBottomDlg->Label4->Caption();
    auto escLeftItOpen = std::make_shared<bool>(false);
    // Ends a showing that Enter failed to end, so the test reports instead of hanging.
    auto watchdog = std::make_shared<QTimer>();
    watchdog->setSingleShot(true);
    QObject::connect(watchdog.get(), &QTimer::timeout, [] {
        ADD_FAILURE() << "Enter did not close the box";
        OKBottomDlg->OKBtn->Click();
    });

    auto shown = OnModal<TOKBottomDlg>([=](TOKBottomDlg* box) {
        ASSERT_TRUE(WaitActive(box));
        EXPECT_EQ(box->focusWidget(), OKBottomDlg->OKBtn);
        const auto urls = [caught] { return caught->Urls().size(); };
        EXPECT_EQ(XClickAt(OnScreen(OKBottomDlg->Label5)), 0);
        ASSERT_TRUE(WaitFor([=] { return urls() == 1; }));
        EXPECT_EQ(caught->Urls()[0], QUrl(QString::fromStdString("http://" + host)));
        EXPECT_EQ(caught->Urls()[0].host().toStdString(), host);
        EXPECT_EQ(XClickAt(OnScreen(OKBottomDlg->Label4)), 0);
        ASSERT_TRUE(WaitFor([=] { return urls() == 2; }));
        EXPECT_EQ(caught->Urls()[1], QUrl(QString::fromStdString("mailto:" + mail)));
        EXPECT_EQ(caught->Urls()[1].path().toStdString(), mail);

        // The title, the author, the site heading, the icon and the frame
        // open nothing: after clicks on them, the next click on the site
        // label is the third address.
        for (QWidget* w : std::initializer_list<QWidget*>{OKBottomDlg->Label1, OKBottomDlg->Label2,
                                                           OKBottomDlg->Label3, OKBottomDlg->Image1})
            EXPECT_EQ(XClickAt(OnScreen(w)), 0);
        EXPECT_EQ(XClickAt(box->mapToGlobal(QPoint(200, 140))), 0);
        EXPECT_EQ(XClickAt(OnScreen(OKBottomDlg->Label5)), 0);
        ASSERT_TRUE(WaitFor([=] { return urls() >= 3; }));
        EXPECT_EQ(urls(), 3u);
        EXPECT_TRUE(box->isVisible()) << "a click closed the box";

        ASSERT_TRUE(WaitActive(box));
        ASSERT_TRUE(XKeyHandled("Escape", Qt::Key_Escape));
        *escLeftItOpen = box->isVisible();
        watchdog->start(kTimeoutMs);
        EXPECT_EQ(XKeys("Return"), 0);
    });
    Form2->N9->Click();
    watchdog->stop();
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(*escLeftItOpen);
    EXPECT_FALSE(OKBottomDlg->isVisible());
    EXPECT_EQ(caught->Urls().size(), 3u);
    EXPECT_TRUE(Errors().empty());
}

TEST(AboutBox, OkClosesAndTheNextShowingIsTheSame) {
    for (int showing = 0; showing < 2; ++showing) {
        auto shown = OnModal<TOKBottomDlg>([](TOKBottomDlg* box) {
            // Centred on the screen.
            const QRect screen = box->screen()->geometry();
            EXPECT_EQ(box->Left(), (screen.width() - box->Width()) / 2);
            EXPECT_EQ(box->Top(), (screen.height() - box->Height()) / 2);
            ASSERT_TRUE(WaitExposed(box));
            EXPECT_EQ(XClickAt(OnScreen(OKBottomDlg->OKBtn)), 0);
        });
        Form2->N9->Click();
        EXPECT_TRUE(*shown) << showing;
        EXPECT_FALSE(OKBottomDlg->isVisible()) << showing;
    }
    EXPECT_EQ(OKBottomDlg->Label1->Caption(), "Orvo Player 0.9.0.0");
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }

#include "AboutTest.moc"
