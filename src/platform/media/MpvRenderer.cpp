#include "platform/media/MpvRenderer.h"

#include "platform/media/ShmPresenter.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QtEndian>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>

namespace orvo {

namespace {

// A frame larger than this is rendered at this size and stretched when
// painted, so a huge display rectangle cannot exhaust memory.
constexpr int kMaxSide = 4096;

// Bytes B, G, R, A on a little-endian machine are the words 0xAARRGGBB that
// QImage::Format_RGB32 holds; the engine writes A = 255, so Qt paints the
// buffer without converting it.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kEngineFormat = "bgra";
#else
constexpr const char* kEngineFormat = "argb";
#endif

// The engine's fast paths want 64-byte aligned lines.
QImage AllocateFrame(QSize size) {
    const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
    void* data = std::aligned_alloc(64, std::size_t(stride) * std::size_t(size.height()));
    if (!data)
        return {};
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), stride,
                  QImage::Format_RGB32, [](void* p) { std::free(p); }, data);
}

}  // namespace

MpvRenderer::MpvRenderer(mpv_handle* core, FrameReady frameReady, bool tryDirect)
    : frameReady_(std::move(frameReady)) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw std::runtime_error("render thread: no eventfd");
    std::promise<int> created;
    std::future<int> result = created.get_future();
    thread_ = std::thread([this, core, tryDirect, &created] { Run(core, tryDirect, &created); });
    const int rc = result.get();
    if (rc < 0) {
        thread_.join();
        ::close(wakeFd_);
        throw std::runtime_error(std::string("render context: ") + mpv_error_string(rc));
    }
}

MpvRenderer::~MpvRenderer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    Wake();
    thread_.join();
    ::close(wakeFd_);
}

void MpvRenderer::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Until the GUI, the engine or (on the direct path) the X server has news.
void MpvRenderer::Sleep() {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {presenter_ ? presenter_->Fd() : -1, POLLIN, 0}};
    ::poll(fds, presenter_ ? 2 : 1, -1);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

void MpvRenderer::SetTargetSize(QSize size) {
    size = size.expandedTo(QSize(0, 0));
    {
        std::lock_guard lock(mutex_);
        if (size == targetSize_)
            return;
        targetSize_ = size;
        sizeChanged_ = true;
    }
    Wake();
}

void MpvRenderer::SetWindow(std::uint32_t window) {
    {
        std::lock_guard lock(mutex_);
        if (window == window_)
            return;
        window_ = window;
        windowChanged_ = true;
    }
    Wake();
}

void MpvRenderer::Clear() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        latest_ = QImage();
        ++serial_;
        clearPending_ = true;
    }
    Wake();
}

std::optional<QImage> MpvRenderer::TakeNewFrame() {
    std::lock_guard lock(mutex_);
    notifyPending_ = false;
    if (serial_ == takenSerial_)
        return std::nullopt;
    takenSerial_ = serial_;
    return latest_;
}

void MpvRenderer::OnUpdate(void* self) {
    auto* renderer = static_cast<MpvRenderer*>(self);
    {
        std::lock_guard lock(renderer->mutex_);
        renderer->updatePending_ = true;
    }
    renderer->Wake();
}

void MpvRenderer::Run(mpv_handle* core, bool tryDirect, std::promise<int>* created) {
    pthread_setname_np(pthread_self(), "orvo/render");
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv_render_context_create(&context_, core, params);
    if (rc >= 0 && tryDirect) {
        auto state = std::make_shared<DirectState>();
        presenter_ = ShmPresenter::Connect(state);
        if (presenter_)
            direct_ = std::move(state);
    }
    created->set_value(rc);  // the constructor's promise is gone after this
    if (rc < 0)
        return;
    mpv_render_context_set_update_callback(context_, &MpvRenderer::OnUpdate, this);

    for (;;) {
        const bool exposed = presenter_ && presenter_->HandleEvents();
        std::unique_lock lock(mutex_);
        if (quit_)
            break;
        const bool update = std::exchange(updatePending_, false);
        const bool resized = std::exchange(sizeChanged_, false);
        const bool cleared = std::exchange(clearPending_, false);
        const bool windowChanged = std::exchange(windowChanged_, false);
        const std::uint32_t window = window_;
        const QSize size = targetSize_;
        const std::uint64_t generation = generation_;
        lock.unlock();

        if (!update && !resized && !cleared && !windowChanged && !exposed) {
            Sleep();
            continue;
        }
        if (presenter_ && windowChanged)
            presenter_->SetWindow(window);
        if (presenter_ && cleared)
            presenter_->Blank();
        const bool newFrame =
            update && (mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME);
        if (newFrame)
            frameGeneration_ = generation;
        // The engine waits a while for a frame to be taken, then makes it its
        // current one unseen: while it stands, an update without a new frame
        // may be the frame it stands on, so draw what it holds. A resize
        // redraws the frame on screen too; after Clear there is none.
        const bool standingUpdate = update && !newFrame && !playing_.load(std::memory_order_relaxed);
        if (newFrame || ((resized || standingUpdate) && frameGeneration_ == generation))
            Render(size, generation);
        else if (presenter_ && (exposed || windowChanged))
            presenter_->Repaint();
    }
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    mpv_render_context_free(context_);
    context_ = nullptr;
    presenter_.reset();
}

void MpvRenderer::Render(QSize size, std::uint64_t generation) {
    if (size.isEmpty()) {
        SkipFrame();
        return;
    }
    size = size.boundedTo(QSize(kMaxSide, kMaxSide));
    if (presenter_)
        RenderToWindow(size, generation);
    else
        RenderToImage(size, generation);
    if (const int ms = slowRenderMs_.load(std::memory_order_relaxed); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The engine waits for every frame to be taken; take it unseen.
void MpvRenderer::SkipFrame() {
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(context_, params);
}

bool MpvRenderer::RenderInto(void* pixels, std::size_t stride, QSize size) {
    int sizeParam[2] = {size.width(), size.height()};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, sizeParam},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(kEngineFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(context_, params) >= 0;
}

void MpvRenderer::RenderToWindow(QSize size, std::uint64_t generation) {
    const auto buffer = presenter_->Acquire(size.width(), size.height());
    if (!buffer) {
        SkipFrame();
        if (playing_.load(std::memory_order_relaxed))
            lost_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (!RenderInto(buffer->pixels, buffer->stride, size))
        return;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;  // the file ended while this frame was drawn
    }
    rendered_.fetch_add(1, std::memory_order_relaxed);
    presenter_->Present(*buffer);
}

void MpvRenderer::RenderToImage(QSize size, std::uint64_t generation) {
    if (back_.size() != size || !back_.isDetached())
        back_ = AllocateFrame(size);
    // isDetached() is a relaxed read of the count the GUI thread dropped when
    // it let go of this frame; order our writes after its last reads.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (back_.isNull())
        return;
    if (!RenderInto(back_.bits(), std::size_t(back_.bytesPerLine()), size))
        return;

    bool notify = false, replaced = false;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;  // the file ended while this frame was drawn
        replaced = serial_ != takenSerial_ && !latest_.isNull();
        std::swap(latest_, back_);
        ++serial_;
        rendered_.fetch_add(1, std::memory_order_relaxed);
        notify = !std::exchange(notifyPending_, true);
    }
    if (notify)
        frameReady_();
    // A frame replaced before it was taken was never seen: while playing that
    // is a lost frame; while paused or seeking it was only a redraw.
    if (replaced && playing_.load(std::memory_order_relaxed))
        lost_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace orvo
