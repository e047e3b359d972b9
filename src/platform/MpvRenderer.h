#pragma once
// The engine's software renderer on a thread of its own. The GUI thread never
// renders and never waits for a frame: it only takes the latest complete one.
#include <QImage>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace orvo {

class MpvRenderer {
public:
    // Called on the render thread when a new frame is waiting to be taken;
    // it only posts. It is not called again until the frame has been taken.
    using FrameReady = std::function<void()>;

    // Creates the render context on the new thread; throws
    // std::runtime_error when the engine refuses it. Must exist before the
    // engine loads a file, or the file plays without a picture.
    MpvRenderer(mpv_handle* core, FrameReady frameReady);
    // Frees the render context on its own thread, then joins it. Call before
    // the core is destroyed.
    ~MpvRenderer();

    MpvRenderer(const MpvRenderer&) = delete;
    MpvRenderer& operator=(const MpvRenderer&) = delete;

    // Frames are rendered at this size (the surface's), so painting is 1:1.
    // An empty size consumes frames without drawing them.
    void SetTargetSize(QSize size);
    // Drops the frames of the file that ended; renders in flight are discarded.
    void Clear();
    // GUI thread: the latest frame if it changed since the last call (a null
    // image after Clear).
    std::optional<QImage> TakeNewFrame();
    // Any thread: frames rendered so far, and those of them replaced by the
    // next one during playback before the GUI thread took them.
    std::uint64_t RenderedCount() const { return rendered_.load(std::memory_order_relaxed); }
    std::uint64_t LostCount() const { return lost_.load(std::memory_order_relaxed); }
    // Any thread: whether the engine was last told to play.
    void SetPlaying(bool on) { playing_.store(on, std::memory_order_relaxed); }

private:
    static void OnUpdate(void* self);
    void Run(mpv_handle* core, std::promise<int>* created);
    void Render(QSize size, std::uint64_t generation);

    FrameReady frameReady_;
    mpv_render_context* context_ = nullptr;
    QImage back_;                          // render thread only
    std::uint64_t frameGeneration_ = ~0ull; // render thread only: generation of the last frame

    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool updatePending_ = false;
    bool sizeChanged_ = false;
    bool notifyPending_ = false;
    QSize targetSize_;
    std::uint64_t generation_ = 0;
    QImage latest_;
    std::uint64_t serial_ = 0;
    std::uint64_t takenSerial_ = 0;

    std::atomic<std::uint64_t> rendered_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<bool> playing_{false};
    std::thread thread_;
};

}  // namespace orvo
