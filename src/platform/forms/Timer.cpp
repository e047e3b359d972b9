/*
 * Repeating timers built from single-shot QTimers, which can rest without ticking until something
 * happens. Each tick arms the next before its handler runs, so a handler sitting in a nested loop
 * does not hold up later ticks. Resting timers share one list, and an application-wide event
 * filter, installed at the first rest, wakes them on user input or window changes.
 */
#include "platform/forms/Timer.h"

#include "platform/forms/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace orvo::forms {

namespace {

std::vector<Timer*>& RestingTimers() {
    static std::vector<Timer*> timers;
    return timers;
}

// Sees every event of the application while a timer rests.
class WakeOnChange : public QObject {
public:
    static void Install() {
        static WakeOnChange* filter = nullptr;
        if (filter || !QCoreApplication::instance()) return;
        filter = new WakeOnChange(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!RestingTimers().empty() && Wakes(watched, e)) WakeRestingTimers();
        return false;
    }

private:
    using QObject::QObject;

    // Input counts whatever object receives it; the window events count only for top-level
    // windows, so child widgets being laid out do not end a rest.
    static bool Wakes(QObject* watched, QEvent* e) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Drop:
            return true;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: {
            const auto* widget = qobject_cast<QWidget*>(watched);
            return widget && widget->isWindow();
        }
        default:
            return false;
        }
    }
};

}  // namespace

void WakeRestingTimers() {
    // Woken timers leave the list, and a handler they run may rest them again.
    const std::vector<Timer*> resting = RestingTimers();
    for (Timer* timer : resting) timer->Wake();
}

Timer::Timer(QObject* owner) : QObject(owner) {}

Timer::~Timer() {
    *alive_ = false;
    std::erase(RestingTimers(), this);
}

void Timer::Rest() {
    if (!enabled_ || resting_) return;
    resting_ = true;
    RestingTimers().push_back(this);
    WakeOnChange::Install();
    // When OnTimer calls this, the next tick is already armed and is cancelled here.
    for (auto& s : shots_) s->timer.stop();
}

void Timer::Wake() {
    if (!resting_) return;
    resting_ = false;
    std::erase(RestingTimers(), this);
    if (enabled_ && interval_ > 0) Arm();
}

void Timer::SetInterval(int ms) {
    interval_ = ms;
    Restart();
}

void Timer::SetEnabled(bool on) {
    enabled_ = on;
    Restart();
}

// Setting either property starts the count anew, as the classic timer does.
void Timer::Restart() {
    // Changing either property ends a rest, so a disabled timer does not stay in the list.
    if (resting_) {
        resting_ = false;
        std::erase(RestingTimers(), this);
    }
    for (auto& s : shots_) s->timer.stop();
    if (enabled_ && interval_ > 0) Arm();
}

void Timer::Arm() {
    Shot* free = nullptr;
    for (auto& s : shots_)
        if (!s->busy) {
            free = s.get();
            break;
        }
    if (!free) {
        // Held by pointer, so the address captured below stays valid when the vector grows.
        shots_.push_back(std::make_unique<Shot>());
        free = shots_.back().get();
        free->timer.setSingleShot(true);
        free->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&free->timer, &QTimer::timeout, this, [this, free] { Fire(free); });
    }
    free->timer.start(interval_);
}

void Timer::Fire(Shot* shot) {
    if (!enabled_ || resting_) return;
    // The next tick first, so that it comes also while this one's handler is in a nested loop.
    shot->busy = true;
    // This shot is busy and gets passed over: if the first tick's handler is still running when
    // the second shot fires, Arm makes a third.
    Arm();
    // The handler may delete this timer, and its shots with it; the copied flag outlives them and
    // tells whether shot may still be touched.
    const std::shared_ptr<bool> alive = alive_;
    Dispatch([this] { if (OnTimer) OnTimer(this); }, DispatchSource::Timer);
    if (*alive) shot->busy = false;
}

}  // namespace orvo::forms
