#pragma once
// The engine made ready before the first open: its library loaded and a core
// made on a thread of its own, so that start-up with a file runs the engine's
// start beside the toolkit's, and an empty start has it ready by the time the
// user picks a file.
//
// The library pulls in some two hundred others. They are loaded one at a
// time, those without dependencies first, so that the loader's lock, which
// every dlopen and dlsym of the process takes, is never held for long: the
// toolkit loads its plugins meanwhile, and an open that comes before the
// preparation is done loads what is left itself.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct mpv_handle;

namespace orvo {

enum class EnginePriority {
    Now,   // the user is waiting for the first picture
    Idle,  // nobody waits: the library loads only when a core is otherwise idle
};

class EnginePreparation {
public:
    // Makes and initialises a core once the library is in; nullptr when the
    // engine refuses.
    using MakeCore = std::function<mpv_handle*()>;

    // Starts at once. At Idle the library is loaded on a thread of idle
    // priority; the core is always made on a thread of normal priority, as
    // the engine's own threads inherit the priority of the one that makes it.
    EnginePreparation(std::string library, MakeCore makeCore, EnginePriority priority);
    // Stops loading, waits for the threads and destroys a core not taken.
    ~EnginePreparation();
    EnginePreparation(const EnginePreparation&) = delete;
    EnginePreparation& operator=(const EnginePreparation&) = delete;

    // The prepared core, once; its owner is the caller. At Now it waits
    // for the preparation to end. At Idle a preparation still loading is
    // stopped instead and nullptr returned: the caller loads the rest at its
    // own priority rather than wait for an idle thread.
    mpv_handle* Take();
    // Ends the preparation and destroys its core, if any.
    void Discard();

    // Whether the core is made (or could not be): Take() will not wait.
    bool Ready() const;
    // Whether the thread that loaded the library ran at idle priority.
    bool LoadedAtIdle() const;

    // The library's dependencies, each after its own, then the library:
    // the order they can be loaded in one by one. Names the loader would not
    // find beside the libraries already loaded are left to their dependents.
    static std::vector<std::string> LoadOrder(const std::string& library);

private:
    void Run(MakeCore makeCore);
    void LoadLibrary();
    bool Cancelled() const;

    const std::string library_;
    const EnginePriority priority_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    bool making_ = false;
    bool ready_ = false;
    bool taken_ = false;
    bool loadedAtIdle_ = false;
    mpv_handle* core_ = nullptr;
    std::thread thread_;
};

}  // namespace orvo
