#pragma once
// The plain widget the media device's picture appears in. It paints the
// latest complete frame the render thread produced; it never renders itself.
#include <QImage>
#include <QWidget>

namespace orvo {

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    // GUI thread. A null image clears the surface to black.
    void ShowFrame(QImage frame);

    // The frame being shown (shares its pixels; null when there is none).
    QImage Frame() const { return frame_; }
    // How many frames have been handed to the surface so far, and how many
    // of them were painted; a frame replaced before its paint is lost.
    quint64 FrameCount() const { return frameCount_; }
    quint64 PaintedCount() const { return paintedCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
    quint64 frameCount_ = 0;
    quint64 paintedCount_ = 0;
    quint64 paintedSerial_ = 0;  // frameCount_ when the last new frame was painted
};

}  // namespace orvo
