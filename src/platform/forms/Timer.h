#pragma once
// A timer whose ticks run through the dispatch guard as ticks. Ticks keep
// firing inside modal loops and message boxes, also inside a box that a
// tick of this timer raised (a Qt timer never fires again while its own
// handler runs, so each tick is armed on a timer that is not busy).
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
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvo::forms
