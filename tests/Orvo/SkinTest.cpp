// The main control window as it looks on a real X server, against reference
// pictures. ORVO_UPDATE_REFERENCES=1 writes the references anew and reports
// the test as skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>

#include "Orvo/Orvo.h"
#include "support/GuiTest.h"
#include "support/AppHarness.h"
#include "support/Screen.h"

using namespace orvo::test;

namespace {

const QString kReferences = QStringLiteral(ORVO_SOURCE_DIR "/tests/Orvo/reference/");

// What the screen shows where the main window stands.
QImage Screenshot() {
    return ScreenArea(QRect(Form1->x(), Form1->y(), Form1->width(), Form1->height())).convertToFormat(QImage::Format_RGB32);
}

// Share of pixels that differ clearly from the reference.
double Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                std::abs(qBlue(p) - qBlue(q)) > 48)
                ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

// Compares with the reference, or writes it when asked to; the screenshot
// itself is kept in the build folder to look at.
void ExpectLooksLike(const QString& name, double tolerance) {
    // Let the window be painted on screen first.
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = Screenshot();
        return shot.pixel(300, 45) == qRgb(166, 202, 240);
    }));
    QTest::qWait(0);
    shot = Screenshot();
    QDir().mkpath(QStringLiteral(ORVO_SCREENSHOTS_DIR));
    shot.save(QStringLiteral(ORVO_SCREENSHOTS_DIR "/") + name);
    // Writing the references compares nothing, so the run says it was skipped.
    if (qEnvironmentVariableIsSet("ORVO_UPDATE_REFERENCES")) {
        ASSERT_TRUE(shot.save(kReferences + name));
        GTEST_SKIP() << "wrote " << name.toStdString() << "; nothing was compared";
    }
    const QImage reference(kReferences + name);
    ASSERT_FALSE(reference.isNull()) << name.toStdString();
    EXPECT_LE(Difference(shot, reference.convertToFormat(QImage::Format_RGB32)), tolerance) << name.toStdString();
}

}  // namespace

TEST(Skin, LooksAsDrawnAtStartAndWhilePlaying) {
    ASSERT_TRUE(WaitExposed(Form1));
    // Outside the shape the screen behind shows through (Xvfb's black root).
    const QImage start = Screenshot();
    EXPECT_EQ(start.pixel(0, 193), qRgb(0, 0, 0));
    EXPECT_EQ(start.pixel(30, 130), qRgb(0, 0, 0));   // the hidden open button
    ExpectLooksLike("main-start.png", 0.002);

    OpenFile(Clip("clip320.avi"));
    ExpectLooksLike("main-open.png", 0.002);

    // Away from the video window, which play puts at the screen's corner.
    Form1->move(500, 400);
    Form1->Image3->Click();
    ASSERT_TRUE(WaitUntil([] { return Form1->Label1->Caption() != "0/0"; }));
    // The readout and the thumb move on: a little more may differ.
    ExpectLooksLike("main-playing.png", 0.03);
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
