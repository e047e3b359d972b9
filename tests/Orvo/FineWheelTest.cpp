// A fine wheel turned over the video window through the X server, in turns
// of a third of a notch: they add up to whole volume steps.
#include <gtest/gtest.h>

#include <QWheelEvent>

#include "Orvo/ControllerLayout.h"
#include "Orvo/Orvo.h"
#include "support/AppHarness.h"
#include "support/FineWheel.h"
#include "support/XPointer.h"

using namespace orvo::test;

namespace {

// What the program's windows were told the wheel turned, in all.
class WheelSeen : public QObject {
public:
    WheelSeen() { qApp->installEventFilter(this); }
    int total = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched->isWindowType() && e->type() == QEvent::Wheel)
            total += static_cast<QWheelEvent*>(e)->angleDelta().y();
        return false;
    }
};

TEST(FineWheel, ThirdsOfANotchAddUpToOneVolumeStep) {
    FineWheel wheel;
    if (!std::getenv("ORVO_FINE_WHEEL_SOCKET")) GTEST_SKIP() << "no fine wheel on this X server";
    ASSERT_TRUE(wheel.Ready());
    OpenFile(Clip("clip320-20s.avi"));
    Play();
    ASSERT_TRUE(WaitExposed(Form2));
    const QPoint middle = Form2->mapToGlobal(Form2->rect().center());
    ASSERT_TRUE(XMoveSeen(middle));
    ASSERT_TRUE(wheel.Move(1));
    ASSERT_TRUE(WaitUntil([&] { return SeenPointer::Get().last == middle + QPoint(1, 0); }));
    WheelSeen seen;
    orvo::MediaDevice* device = Form1->MediaPlayer1;
    ASSERT_DOUBLE_EQ(device->Volume(), 1.0);

    // Towards the user, then away: each third turn makes the step.
    const struct {
        int delta;
        double volume;
    } turns[] = {{-40, 1.0}, {-40, 1.0}, {-40, 0.95}, {-40, 0.95}, {-40, 0.95}, {-40, 0.9},
                 {40, 0.9},  {40, 0.9},  {40, 0.95}};
    int total = 0;
    for (const auto& turn : turns) {
        SCOPED_TRACE("after " + std::to_string(total + turn.delta));
        ASSERT_TRUE(wheel.Turn(turn.delta));
        total += turn.delta;
        ASSERT_TRUE(WaitUntil([&] { return seen.total == total; })) << "the windows were told of " << seen.total;
        EXPECT_DOUBLE_EQ(device->Volume(), turn.volume);
    }
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

}  // namespace

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
