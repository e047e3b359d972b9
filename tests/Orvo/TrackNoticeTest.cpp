// The track's value notice, as Qt's accessibility layer receives it: it
// carries the frame the tick put the track at. Over AT-SPI this Qt sends
// only the track's object, and a screen reader reads the value back
// (accessibility_test listens there); the notice's own value is read here,
// in the program, where Qt takes it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueChangeEvent>
#include <QDBusConnection>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Orvo/Orvo.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"
#include "support/PrivateBus.h"

using namespace orvo::test;

namespace {

struct Notice {
    int value;     // what the notice says
    int position;  // the position the tick read just before
};

std::vector<Notice>& Heard() {
    static std::vector<Notice> heard;
    return heard;
}

void Listen(QAccessibleEvent* event) {
    if (event->type() != QAccessible::ValueChanged || event->object() != Form1->Shape1) return;
    const int value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toInt();
    Heard().push_back({value, Form1->MediaPlayer1->CachedPosition()});
}

// The desktop's accessibility bus launcher, as far as Qt asks it: where the
// accessibility bus is (here the private session bus itself).
class AccessibilityBusStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    explicit AccessibilityBusStandIn(QString address) : address_(std::move(address)) {
        QDBusConnection::sessionBus().registerObject("/org/a11y/bus", this, QDBusConnection::ExportAllSlots);
        QDBusConnection::sessionBus().registerService("org.a11y.Bus");
    }
    ~AccessibilityBusStandIn() override {
        QDBusConnection::sessionBus().unregisterService("org.a11y.Bus");
        QDBusConnection::sessionBus().unregisterObject("/org/a11y/bus");
    }

public slots:
    QString GetAddress() { return address_; }

private:
    QString address_;
};

std::string& BusAddress() {
    static std::string address;
    return address;
}

}  // namespace

TEST(TrackNotice, EachTickTellsTheFrameTheTrackStandsAt) {
    AccessibilityBusStandIn launcher(QString::fromStdString(BusAddress()));
    ASSERT_TRUE(WaitUntil([] { return QAccessible::isActive(); })) << "accessibility did not come up";
    QAccessible::installUpdateHandler(Listen);
    OpenFile(Clip("clip320-20s.avi"));
    Form1->SpeedButton2Click(nullptr);
    const bool enough = WaitUntil([] {
        return std::count_if(Heard().begin(), Heard().end(), [](const Notice& n) { return n.position > 0; }) >= 5;
    });
    QAccessible::installUpdateHandler(nullptr);
    Form1->SpeedButton4Click(nullptr);
    ASSERT_TRUE(enough) << Heard().size() << " notices from the track";
    for (const Notice& n : Heard()) EXPECT_EQ(n.value, n.position);
}

// A session bus of the test's own, where Qt's accessibility finds the
// launcher's stand-in and, told it is always on, wakes; the bus ends with
// the test.
int main(int argc, char** argv) {
    PrivateBus bus;
    BusAddress() = bus.Address();
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.Address()));
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return RunTestsInApplication(argc, argv);
}

#include "TrackNoticeTest.moc"
