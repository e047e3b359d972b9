#include "platform/MpvRenderer.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QtEndian>

#include <pthread.h>

#include <atomic>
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

MpvRenderer::MpvRenderer(mpv_handle* core, FrameReady frameReady)
    : frameReady_(std::move(frameReady)) {
    std::promise<int> created;
    std::future<int> result = created.get_future();
    thread_ = std::thread([this, core, &created] { Run(core, &created); });
    const int rc = result.get();
    if (rc < 0) {
        thread_.join();
        throw std::runtime_error(std::string("render context: ") + mpv_error_string(rc));
    }
}

MpvRenderer::~MpvRenderer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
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
    wake_.notify_one();
}

void MpvRenderer::Clear() {
    std::lock_guard lock(mutex_);
    ++generation_;
    latest_ = QImage();
    ++serial_;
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
    renderer->wake_.notify_one();
}

void MpvRenderer::Run(mpv_handle* core, std::promise<int>* created) {
    pthread_setname_np(pthread_self(), "orvo/render");
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv_render_context_create(&context_, core, params);
    created->set_value(rc);  // the constructor's promise is gone after this
    if (rc < 0)
        return;
    mpv_render_context_set_update_callback(context_, &MpvRenderer::OnUpdate, this);

    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || updatePending_ || sizeChanged_; });
        if (quit_)
            break;
        const bool update = std::exchange(updatePending_, false);
        const bool resized = std::exchange(sizeChanged_, false);
        const QSize size = targetSize_;
        const std::uint64_t generation = generation_;
        lock.unlock();

        const bool newFrame =
            update && (mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME);
        if (newFrame)
            frameGeneration_ = generation;
        // A resize redraws the frame on screen; after Clear there is none.
        if (newFrame || (resized && frameGeneration_ == generation))
            Render(size, generation);
        lock.lock();
    }
    lock.unlock();
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    mpv_render_context_free(context_);
    context_ = nullptr;
}

void MpvRenderer::Render(QSize size, std::uint64_t generation) {
    if (size.isEmpty()) {
        // The engine waits for every frame to be taken; take it unseen.
        int skip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(context_, params);
        return;
    }
    size = size.boundedTo(QSize(kMaxSide, kMaxSide));
    if (back_.size() != size || !back_.isDetached())
        back_ = AllocateFrame(size);
    // isDetached() is a relaxed read of the count the GUI thread dropped when
    // it let go of this frame; order our writes after its last reads.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (back_.isNull())
        return;

    int sizeParam[2] = {size.width(), size.height()};
    std::size_t stride = std::size_t(back_.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, sizeParam},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(kEngineFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, back_.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(context_, params) < 0)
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
