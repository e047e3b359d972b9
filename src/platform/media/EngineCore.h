#pragma once
// The engine core's life: the options every core starts with, the core
// prepared before the first open and adopted by it, the engine's events
// brought to the GUI thread, and the waits on them. The device owns one and
// sends its commands through Handle().
#include "platform/media/EnginePreparation.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;
class QObject;

namespace orvo {

// No member initialisers, so that "= {}" compiles inside a class; {} gives
// false.
struct EngineSettings {
    bool NullAudio;  // no sound output at all (tests)
    bool operator==(const EngineSettings&) const = default;
};

using EngineOptionList = std::vector<std::pair<std::string, std::string>>;

// What became of the preparation: none was made; it waits to be taken; an
// open took its core; an open of other settings left it unused; or it had no
// core to give (stopped while still loading, or refused by the engine), and
// the open made its own.
enum class PreparedCore { None, Waiting, Adopted, Unused, Missed };

class EngineCore {
public:
    using EventHandler = std::function<void(const mpv_event&)>;

    // Events go to onEvent on the thread of context (the GUI thread).
    EngineCore(QObject* context, EventHandler onEvent);
    ~EngineCore();  // destroys a core still there
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    // One preparation per process, for the first core any device makes: at
    // once when a file waits to be opened, at idle priority otherwise.
    static void Prepare(EngineSettings settings, EnginePriority priority);
    static PreparedCore Prepared();
    static bool PreparedReady();
    static bool PreparedLoadedAtIdle();

    // Adopts the prepared core when it has these settings and no extra
    // options, makes one otherwise; events flow from then on. False and the
    // cause when the engine refuses.
    bool Start(const EngineSettings& settings, const EngineOptionList& extra, std::string& cause);
    // Events stop first; a render context on the core must be gone.
    void Destroy();
    mpv_handle* Handle() const { return core_; }

    // Handles every event queued now.
    void Drain();
    // Handles events until done(event) is true or the time is up.
    bool WaitFor(double seconds, const std::function<bool(const mpv_event&)>& done);
    // The engine has nothing to play and nothing queued (true with no core).
    bool Idle() const;

private:
    void OnWakeup();  // any thread, from inside the engine: only posts

    QObject* context_;
    EventHandler onEvent_;
    mpv_handle* core_ = nullptr;
    std::atomic<bool> wakeupPosted_{false};
};

}  // namespace orvo
