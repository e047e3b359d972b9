#pragma once
// Frames straight to the X server: the render thread draws each frame into a
// shared-memory segment and puts it into the video window over a connection
// of its own, so no copy is made and the GUI thread does no work per frame.
// Render thread only, apart from the counters.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace orvo {

// What the GUI side may read of the direct path, from any thread.
struct DirectState {
    // Width << 32 | height of the frame the server last drew into the
    // window; 0 while the window is black.
    std::atomic<std::uint64_t> shownSize{0};
    std::atomic<std::uint64_t> put{0};     // new frames put into the window
    std::atomic<std::uint64_t> shown{0};   // of them, those the server has drawn
};

class ShmPresenter {
public:
    struct Buffer {
        void* pixels = nullptr;
        std::size_t stride = 0;  // bytes, 64-byte aligned lines
        int width = 0, height = 0;
        int segment = -1;
    };

    // nullptr unless $DISPLAY reaches an X server that shares memory with us
    // (MIT-SHM on a local connection) and shows 24-bit colour as 32-bit
    // little-endian BGRX, the layout the engine renders.
    static std::unique_ptr<ShmPresenter> Connect(std::shared_ptr<DirectState> state);
    ~ShmPresenter();

    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;

    int Fd() const;
    bool Broken() const;
    // 0 for none. The window is told to send us its exposures.
    void SetWindow(std::uint32_t window);
    // A segment of this size that the server no longer reads and that does
    // not hold the frame shown; waits a while for the server to let one go.
    std::optional<Buffer> Acquire(int width, int height);
    // Puts the buffer's frame into the window; it is the frame shown from now on.
    void Present(const Buffer& buffer);
    // No frame from now on: the window shows black.
    void Blank();
    // Reads what the server sent; true when the window lost its picture.
    bool HandleEvents();
    // Puts the frame shown again (or black) after an exposure.
    void Repaint();

private:
    struct Segment {
        std::uint32_t id = 0;  // the server's name for it
        void* address = nullptr;
        std::size_t bytes = 0;
        std::size_t stride = 0;
        int width = 0, height = 0;
        int inFlight = 0;  // puts the server has not finished reading
    };
    struct Put {
        unsigned int sequence;
        int segment;
        bool fresh;  // a new frame, not a repaint
        bool whole;  // the window had the frame's size when it was put
    };

    ShmPresenter(xcb_connection_t* connection, std::uint8_t depth, std::uint32_t blackPixel,
                 std::shared_ptr<DirectState> state);
    bool Allocate(Segment& segment, int width, int height);
    void Free(Segment& segment);
    void PutSegment(int index, bool fresh);
    void FillBlack();
    void Finished(const Put& put);
    void FollowWindow();
    bool WaitForEvents(int milliseconds);
    bool ReadEvents();

    xcb_connection_t* connection_;
    std::uint8_t depth_;
    std::uint32_t blackPixel_;
    std::uint8_t completionEvent_ = 0;
    std::shared_ptr<DirectState> state_;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;  // as the server last told us
    std::vector<Segment> segments_;
    std::deque<Put> puts_;  // in the order the server answers them
    int shown_ = -1;        // segment holding the frame in the window
    bool exposed_ = false;
};

}  // namespace orvo
