#pragma once
// The plain widget the media device's picture appears in. It never renders
// itself. On the direct path it is a native X window the render thread puts
// frames into; otherwise it paints the latest complete frame it was handed.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace orvo {

struct DirectState;

class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    // Makes the surface a native window of its own that frames are put into
    // from outside; Qt paints nothing there from then on.
    void UseDirectOutput(std::shared_ptr<const DirectState> state);
    bool Direct() const { return direct_ != nullptr; }
    // The X window frames are put into (created on the first call).
    std::uint32_t NativeWindow();

    // The surface's pixels for a size in the layout's units: on a scaled
    // screen the window has more of them, and frames are rendered to fill
    // it at the screen's own resolution.
    QSize DeviceSize(QSize logical) const;

    // GUI thread. A null image clears the surface to black.
    void ShowFrame(QImage frame);

    // The frame being shown (null when there is none). On the direct path it
    // is read back from the X server, as the window shows it.
    QImage Frame() const;
    // How many frames have been handed to the surface so far, and how many
    // of them were painted; a frame replaced before its paint is lost.
    quint64 FrameCount() const;
    quint64 PaintedCount() const;

    QPaintEngine* paintEngine() const override;

signals:
    // The surface moved to a screen of another scale: frames of the old
    // size no longer fill it.
    void DeviceSizeChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const DirectState> direct_;
    QImage frame_;
    quint64 frameCount_ = 0;
    quint64 paintedCount_ = 0;
    quint64 paintedSerial_ = 0;  // frameCount_ when the last new frame was painted
};

}  // namespace orvo
