#pragma once
// A timer whose ticks run through the dispatch guard as ticks. Ticks keep
// firing inside modal loops and message boxes, also inside a box that a
// tick of this timer raised (a Qt timer never fires again while its own
// handler runs, so each tick is armed on a timer that is not busy).
//
// An enabled timer may rest: no ticks, no wakeups, until it is woken, by
// Wake() or by anything that a tick's handler could find changed: a handler
// dispatched for a window, the user's input (a button, a key, the wheel, a
// drop) and a window moved, resized, shown or hidden. Woken, it ticks one
// interval later. It stays enabled throughout.
#include "platform/forms/Events.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace orvo::forms {

class Timer : public QObject {
public:
    // Interval 1000 ms; disabled until SetEnabled(true).
    explicit Timer(QObject* owner = nullptr);
    ~Timer() override;

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // Until woken; nothing while disabled.
    void Rest();
    void Wake();
    bool Resting() const { return resting_; }

    NotifyEvent OnTimer;

private:
    struct Shot {
        QTimer timer;
        bool busy = false;
    };
    void Restart();
    void Arm();
    void Fire(Shot* shot);

    std::vector<std::unique_ptr<Shot>> shots_;
    int interval_ = 1000;
    bool enabled_ = false;
    bool resting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Wakes every resting timer.
void WakeRestingTimers();

}  // namespace orvo::forms
