#include "platform/forms/Timer.h"

#include "platform/forms/Dispatch.h"

namespace orvo::forms {

Timer::Timer(QObject* owner) : QObject(owner) {}

Timer::~Timer() { *alive_ = false; }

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
        shots_.push_back(std::make_unique<Shot>());
        free = shots_.back().get();
        free->timer.setSingleShot(true);
        free->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&free->timer, &QTimer::timeout, this, [this, free] { Fire(free); });
    }
    free->timer.start(interval_);
}

void Timer::Fire(Shot* shot) {
    if (!enabled_) return;
    // The next tick first, so that it comes also while this one's handler is in a nested loop.
    shot->busy = true;
    Arm();
    const std::shared_ptr<bool> alive = alive_;
    Dispatch([this] { if (OnTimer) OnTimer(this); }, DispatchSource::Timer);
    if (*alive) shot->busy = false;
}

}  // namespace orvo::forms
