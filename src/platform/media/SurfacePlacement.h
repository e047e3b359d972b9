#pragma once
// The surface's place in the panel: the video surface is a child of the
// display panel with the picture's rectangle as its geometry, so the panel
// clips it, and frames are rendered at its size. On the direct path the
// surface is a native window the render thread puts frames into.
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace orvo {

class MpvRenderer;
class VideoSurface;

// Right and Bottom carry the width and the height, as the device takes them.
struct DisplayRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class SurfacePlacement : public QObject {
public:
    SurfacePlacement();   // a hidden surface, in no panel yet
    ~SurfacePlacement() override;  // the surface goes with it

    // The panel the picture is drawn into; the surface becomes its child.
    void SetPanel(QWidget* panel);
    QWidget* Panel() const;
    VideoSurface* Surface() const;

    // The renderer that draws for the surface; null before it is destroyed.
    void SetRenderer(MpvRenderer* renderer);
    // The picture's rectangle in the panel, or none: the surface hidden and
    // nothing drawn.
    void Place(std::optional<DisplayRect> picture);
    // Paints the latest frame the renderer has, if it is new.
    void ShowLatestFrame();

private:
    void Apply();
    void AttachWindow();

    QPointer<QWidget> panel_;
    QPointer<VideoSurface> surface_;
    MpvRenderer* renderer_ = nullptr;
    std::optional<DisplayRect> picture_;
};

}  // namespace orvo
