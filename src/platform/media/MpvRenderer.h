#pragma once
// The engine's software renderer on a thread of its own. The GUI thread never
// renders and never waits for a frame. On an X server that shares memory with
// us, frames go from the render thread straight into the video window; else
// the GUI thread takes the latest complete one and paints it.
#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace orvo {

class ShmPresenter;
struct DirectState;

class MpvRenderer {
public:
    // Called on the render thread when a new frame is waiting to be taken;
    // it only posts. It is not called again until the frame has been taken.
    using FrameReady = std::function<void()>;

    // Creates the render context on the new thread; throws
    // std::runtime_error when the engine refuses it. Must exist before the
    // engine loads a file, or the file plays without a picture. With
    // tryDirect, frames go straight to the X server when it can take them.
    MpvRenderer(mpv_handle* core, FrameReady frameReady, bool tryDirect = false);
    // Frees the render context on its own thread, then joins it. Call before
    // the core is destroyed.
    ~MpvRenderer();

    MpvRenderer(const MpvRenderer&) = delete;
    MpvRenderer& operator=(const MpvRenderer&) = delete;

    // Frames are rendered at this size (the surface's, in the screen's own
    // pixels), so painting is 1:1.
    // An empty size consumes frames without drawing them.
    void SetTargetSize(QSize size);
    // Drops the frames of the file that ended; renders in flight are discarded.
    void Clear();
    // GUI thread: the latest frame if it changed since the last call (a null
    // image after Clear). Never one on the direct path.
    std::optional<QImage> TakeNewFrame();
    // Whether frames go straight into a window, and what it shows.
    bool Direct() const { return direct_ != nullptr; }
    std::shared_ptr<const DirectState> DirectStatus() const { return direct_; }
    // Direct path: the X window frames are put into (0 for none).
    void SetWindow(std::uint32_t window);
    // Any thread: frames rendered so far, and those of them replaced by the
    // next one during playback before the GUI thread took them.
    std::uint64_t RenderedCount() const { return rendered_.load(std::memory_order_relaxed); }
    std::uint64_t LostCount() const { return lost_.load(std::memory_order_relaxed); }
    // Any thread: whether the engine was last told to play.
    void SetPlaying(bool on) { playing_.store(on, std::memory_order_relaxed); }
    // Tests: each render holds the thread this long after its frame is out,
    // as a large picture does on a busy machine.
    void SetSlowRenderForTest(int ms) { slowRenderMs_.store(ms, std::memory_order_relaxed); }

private:
    static void OnUpdate(void* self);
    void Wake();
    void Sleep();
    void Run(mpv_handle* core, bool tryDirect, std::promise<int>* created);
    void Render(QSize size, std::uint64_t generation);
    void SkipFrame();
    bool RenderInto(void* pixels, std::size_t stride, QSize size);
    void RenderToImage(QSize size, std::uint64_t generation);
    void RenderToWindow(QSize size, std::uint64_t generation);

    FrameReady frameReady_;
    mpv_render_context* context_ = nullptr;
    int wakeFd_ = -1;
    std::shared_ptr<DirectState> direct_;     // set before the constructor returns
    std::unique_ptr<ShmPresenter> presenter_;  // render thread only
    QImage back_;                          // render thread only
    std::uint64_t frameGeneration_ = ~0ull; // render thread only: generation of the last frame

    std::mutex mutex_;
    bool quit_ = false;
    bool updatePending_ = false;
    bool sizeChanged_ = false;
    bool clearPending_ = false;
    bool windowChanged_ = false;
    std::uint32_t window_ = 0;
    bool notifyPending_ = false;
    QSize targetSize_;
    std::uint64_t generation_ = 0;
    QImage latest_;
    std::uint64_t serial_ = 0;
    std::uint64_t takenSerial_ = 0;

    std::atomic<std::uint64_t> rendered_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<bool> playing_{false};
    std::atomic<int> slowRenderMs_{0};
    std::thread thread_;
};

}  // namespace orvo
