#include "platform/VideoSurface.h"

#include <QPaintEvent>
#include <QPainter>

namespace orvo {

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
    // Clicks on the picture are clicks on the panel below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void VideoSurface::ShowFrame(QImage frame) {
    frame_ = std::move(frame);
    if (!frame_.isNull())
        ++frameCount_;
    update();
}

void VideoSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (frame_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    if (paintedSerial_ != frameCount_) {
        paintedSerial_ = frameCount_;
        ++paintedCount_;
    }
    // Frames are rendered at the widget's size, so this is a plain copy; a
    // frame from just before a resize is stretched until the next one comes.
    if (frame_.size() == size())
        painter.drawImage(event->rect().topLeft(), frame_, event->rect());
    else
        painter.drawImage(rect(), frame_);
}

}  // namespace orvo
