/*
 * Draws frames into the X server's window through System V shared memory, on an xcb connection of
 * its own. The caller takes an idle segment from Acquire, fills it and hands it to Present. Each
 * put is queued with its request's sequence number and keeps its segment busy until ReadEvents
 * meets the server's answer. Answers and window events are read only inside HandleEvents and while
 * Acquire waits, so the owner must keep calling HandleEvents, and Repaint when that returns true.
 * Progress goes out through the atomics of DirectState.
 */
#include "platform/media/ShmPresenter.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orvo {

namespace {

// Enough for one segment on show, one the server is still reading and one to draw into.
constexpr std::size_t kMaxSegments = 3;
// How long a frame may wait for the server to let a segment go before it is
// skipped: a hung server must not hang the engine.
constexpr int kAcquireTimeoutMs = 1000;

// A width of 100 needs 400 bytes and gets 448. The result is also a multiple of 4, so PutSegment
// can state it in whole pixels, here 112.
std::size_t StrideFor(int width) { return (std::size_t(width) * 4 + 63) / 64 * 64; }

// Sequence numbers wrap; the server answers in request order.
bool AtOrBefore(unsigned int a, unsigned int b) { return int(b - a) >= 0; }

const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen, xcb_visualid_t id) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == id)
                return visuals.data;
    return nullptr;
}

bool PixelsAre32BitBgrx(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth != 24)
        return false;
    bool format = false;
    // Pixels of depth 24 may be stored in 24 or 32 bits; only 32 fits the four bytes a pixel that
    // StrideFor counts on.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    const xcb_visualtype_t* visual = FindVisual(screen, screen->root_visual);
    return format && visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
           visual->blue_mask == 0xff;
}

// Attaches the segment on the server's side; false when the server cannot
// map our memory (a server on another machine).
bool AttachSegment(xcb_connection_t* c, std::uint32_t id, int shmid) {
    // The checked request waits for the server's verdict, so the caller knows the outcome before
    // it marks the segment for removal. The final 1 makes the server's mapping read-only.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_shm_attach_checked(c, id, std::uint32_t(shmid), 1));
    std::free(error);
    return error == nullptr;
}

}  // namespace

std::unique_ptr<ShmPresenter> ShmPresenter::Connect(std::shared_ptr<DirectState> state) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    auto refuse = [c] {
        xcb_disconnect(c);
        return nullptr;
    };
    // xcb_connect never returns null: a failed connection is an object in an error state, and it
    // too must be disconnected.
    if (xcb_connection_has_error(c))
        return refuse();
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    // A screen number past the end of the list runs rem down to 0, which is refused below.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem || !PixelsAre32BitBgrx(setup, screens.data))
        return refuse();
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present)
        return refuse();
    // The presenter owns the connection from here on, so later failures just return and let its
    // destructor close it; calling refuse as well would close it twice.
    std::unique_ptr<ShmPresenter> presenter(
        new ShmPresenter(c, screens.data->root_depth, screens.data->black_pixel, std::move(state)));
    // The server assigns each extension its event numbers, so the completion's number is known
    // only at run time.
    presenter->completionEvent_ = std::uint8_t(shm->first_event + XCB_SHM_COMPLETION);
    // A first segment proves the server can read our memory.
    presenter->segments_.emplace_back();
    if (!presenter->Allocate(presenter->segments_.back(), 64, 64))
        return nullptr;
    return presenter;
}

ShmPresenter::ShmPresenter(xcb_connection_t* connection, std::uint8_t depth,
                           std::uint32_t blackPixel, std::shared_ptr<DirectState> state)
    : connection_(connection), depth_(depth), blackPixel_(blackPixel), state_(std::move(state)) {}

ShmPresenter::~ShmPresenter() {
    SetWindow(0);
    // The server reads in request order, so a detach after a put is safe.
    for (Segment& segment : segments_)
        Free(segment);
    // Disconnecting does not send requests that are still buffered.
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

int ShmPresenter::Fd() const { return xcb_get_file_descriptor(connection_); }

bool ShmPresenter::Broken() const { return xcb_connection_has_error(connection_) != 0; }

// Replaces the segment's memory, so it may be called only when no put of it is in flight. The
// fields are filled in last: after a failure the segment is empty and Acquire can try it again.
bool ShmPresenter::Allocate(Segment& segment, int width, int height) {
    Free(segment);
    const std::size_t stride = StrideFor(width);
    const std::size_t bytes = stride * std::size_t(height);
    const int shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0)
        return false;
    void* address = ::shmat(shmid, nullptr, 0);
    const std::uint32_t id = xcb_generate_id(connection_);
    // Both sides attach before the removal mark is set, as not every system lets a marked segment
    // be attached. shmat reports failure as -1, not as null.
    const bool attached = address != reinterpret_cast<void*>(-1) &&
                          AttachSegment(connection_, id, shmid);
    // Gone with the last detach, even if we die.
    ::shmctl(shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (address != reinterpret_cast<void*>(-1))
            ::shmdt(address);
        return false;
    }
    segment.id = id;
    segment.address = address;
    segment.bytes = bytes;
    segment.stride = stride;
    segment.width = width;
    segment.height = height;
    segment.inFlight = 0;
    return true;
}

// A null address means there is nothing to free, so a second call does no harm. Unmapping our side
// leaves the server's mapping alone until it reads the detach.
void ShmPresenter::Free(Segment& segment) {
    if (!segment.address)
        return;
    xcb_shm_detach(connection_, segment.id);
    ::shmdt(segment.address);
    segment.address = nullptr;
    segment.bytes = 0;
    segment.width = segment.height = 0;
}

// shown_ and puts_ outlive the change of window: Repaint can put the last frame into the new one,
// and answers to old puts still release their segments.
void ShmPresenter::SetWindow(std::uint32_t window) {
    if (window == window_)
        return;
    if (gc_) {
        xcb_free_gc(connection_, gc_);
        gc_ = 0;
    }
    window_ = window;
    windowWidth_ = windowHeight_ = 0;
    if (window_) {
        // Its size changes come from the GUI's connection, so they may reach
        // the server after a frame put for the new size: that frame is cut
        // and put again on the exposure that follows.
        const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &events);
        // Asked after the events are selected, so that no resize falls between the two. Without a
        // reply the size stays 0 x 0 and no put counts as whole.
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr)) {
            windowWidth_ = geometry->width;
            windowHeight_ = geometry->height;
            std::free(geometry);
        }
        gc_ = xcb_generate_id(connection_);
        // The values must come in the order of their mask bits: the foreground, then graphics
        // exposures, which are off.
        const std::uint32_t values[] = {blackPixel_, 0};
        xcb_create_gc(connection_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    }
    xcb_flush(connection_);
}

std::optional<ShmPresenter::Buffer> ShmPresenter::Acquire(int width, int height) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAcquireTimeoutMs);
    for (;;) {
        int pick = -1;
        // The first idle segment is taken unless a later one has the exact size. With 0 idle at
        // 1280x720, 1 shown and 2 idle at 1920x1080, a request for 1920x1080 gets 2 and allocates
        // nothing. The shown one is passed over even when idle, since Repaint may put it again.
        for (int i = 0; i < int(segments_.size()); ++i) {
            const Segment& s = segments_[std::size_t(i)];
            if (i == shown_ || s.inFlight > 0)
                continue;
            if (pick < 0 || (s.width == width && s.height == height))
                pick = i;
        }
        if (pick < 0 && segments_.size() < kMaxSegments) {
            // This may move the segments in memory, which is why puts_ and shown_ hold indexes and
            // not pointers.
            segments_.emplace_back();
            pick = int(segments_.size()) - 1;
        }
        if (pick >= 0) {
            Segment& s = segments_[std::size_t(pick)];
            if ((s.width != width || s.height != height || !s.address) &&
                !Allocate(s, width, height))
                return std::nullopt;
            return Buffer{s.address, s.stride, width, height, pick};
        }
        // What arrives may be an exposure that frees nothing, so the search runs again, against a
        // fixed deadline that events cannot extend.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !WaitForEvents(int(left)))
            return std::nullopt;
    }
}

void ShmPresenter::Present(const Buffer& buffer) {
    shown_ = buffer.segment;
    PutSegment(shown_, true);
    xcb_flush(connection_);
}

void ShmPresenter::Blank() {
    // Cleared first, so that puts still in flight no longer match in Finished and cannot set
    // shownSize again.
    shown_ = -1;
    state_->shownSize.store(0, std::memory_order_relaxed);
    FillBlack();
    xcb_flush(connection_);
}

void ShmPresenter::Repaint() {
    if (shown_ >= 0)
        PutSegment(shown_, false);
    else
        FillBlack();
    xcb_flush(connection_);
}

void ShmPresenter::PutSegment(int index, bool fresh) {
    if (!window_)
        return;
    Segment& s = segments_[std::size_t(index)];
    // The stride goes in as the image's full width and s.width as the part to draw. The 1 before
    // the segment's id asks for the completion event that ends this put.
    const xcb_void_cookie_t cookie = xcb_shm_put_image(
        connection_, window_, gc_, std::uint16_t(s.stride / 4), std::uint16_t(s.height), 0, 0,
        std::uint16_t(s.width), std::uint16_t(s.height), 0, 0, depth_,
        XCB_IMAGE_FORMAT_Z_PIXMAP, 1, s.id, 0);
    const bool whole = windowWidth_ == s.width && windowHeight_ == s.height;
    puts_.push_back(Put{cookie.sequence, index, fresh, whole});
    ++s.inFlight;
    if (fresh)
        state_->put.fetch_add(1, std::memory_order_relaxed);
}

void ShmPresenter::FillBlack() {
    if (!window_)
        return;
    // The server clips this to the window, so its size need not be known.
    const xcb_rectangle_t all{0, 0, 0x7fff, 0x7fff};
    xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &all);
}

void ShmPresenter::Finished(const Put& put) {
    Segment& s = segments_[std::size_t(put.segment)];
    --s.inFlight;
    if (put.fresh)
        state_->shown.fetch_add(1, std::memory_order_relaxed);
    if (put.segment == shown_ && put.whole)
        state_->shownSize.store(std::uint64_t(s.width) << 32 | std::uint32_t(s.height),
                                std::memory_order_relaxed);
}

// A put flagged cut may have reached a window already of its size, the
// resize having gone to the server first; the window's exposure says it
// has that size now, and the frame is put there again or replaced.
void ShmPresenter::FollowWindow() {
    if (shown_ < 0)
        return;
    const Segment& s = segments_[std::size_t(shown_)];
    // A 1280x720 frame put while the window was known as 640x360 is not whole, so Finished leaves
    // shownSize alone; once the window is known to be 1280x720, the size is stored here.
    if (s.width == windowWidth_ && s.height == windowHeight_)
        state_->shownSize.store(std::uint64_t(s.width) << 32 | std::uint32_t(s.height),
                                std::memory_order_relaxed);
}

bool ShmPresenter::HandleEvents() {
    xcb_flush(connection_);
    ReadEvents();
    // The flag is reported once, and includes exposures read while Acquire was waiting.
    return std::exchange(exposed_, false);
}

bool ShmPresenter::WaitForEvents(int milliseconds) {
    xcb_flush(connection_);
    // Events xcb has already queued do not make the descriptor readable, so polling first could
    // sleep through them.
    if (ReadEvents())
        return true;
    pollfd fd{Fd(), POLLIN, 0};
    if (::poll(&fd, 1, milliseconds) <= 0)
        return false;
    ReadEvents();
    return !Broken();
}

// True when anything came.
bool ShmPresenter::ReadEvents() {
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        any = true;
        // The top bit only marks events sent by another client.
        const std::uint8_t type = event->response_type & 0x7f;
        // A put answers with its completion, or with an error when the window
        // went away under it; either way the server is done with the segment.
        if (type == 0 || type == completionEvent_) {
            const unsigned int sequence = event->full_sequence;
            // One answer settles all puts up to it: with 10, 14 and 20 queued, an answer to 14
            // finishes 10 and 14.
            while (!puts_.empty() && AtOrBefore(puts_.front().sequence, sequence)) {
                Finished(puts_.front());
                puts_.pop_front();
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            // Events of a window we have since left may still arrive.
            if (configure->window == window_) {
                windowWidth_ = configure->width;
                windowHeight_ = configure->height;
            }
        } else if (type == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            // count tells how many exposures of the same run follow; only the last one triggers a
            // repaint.
            if (expose->window == window_ && expose->count == 0) {
                exposed_ = true;
                FollowWindow();
            }
        }
        std::free(event);
    }
    if (Broken()) {
        // No answers will come: nothing is read any more.
        while (!puts_.empty()) {
            Finished(puts_.front());
            puts_.pop_front();
        }
        // Puts and fills now do nothing, so no segment can be left waiting for an answer.
        window_ = 0;
    }
    return any;
}

}  // namespace orvo
