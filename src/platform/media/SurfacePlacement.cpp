/*
 * Keeps the video surface's parent, geometry and visibility in step with the panel and the
 * picture's rectangle, and tells the renderer the matching size in device pixels. A new panel,
 * rectangle or screen scale leads to Apply; a new panel or renderer leads to AttachWindow, which
 * matters on the direct path only.
 */
#include "platform/media/SurfacePlacement.h"

#include "platform/media/MpvRenderer.h"
#include "platform/media/VideoSurface.h"

#include <QWidget>

namespace orvo {

SurfacePlacement::SurfacePlacement() : surface_(new VideoSurface) { surface_->hide(); }

// The panel, as parent, may have deleted the surface already; the QPointer is then null and this
// does nothing.
SurfacePlacement::~SurfacePlacement() { delete surface_.data(); }

void SurfacePlacement::SetPanel(QWidget* panel) {
    panel_ = panel;
    if (surface_)
        surface_->setParent(panel);
    else
        surface_ = new VideoSurface(panel);
    // Unique, because SetPanel may run again with the same surface.
    connect(surface_, &VideoSurface::DeviceSizeChanged, this, &SurfacePlacement::Apply, Qt::UniqueConnection);
    AttachWindow();
    // Changing the parent hides a widget, so Apply has to show it again.
    Apply();
    ShowLatestFrame();
}

QWidget* SurfacePlacement::Panel() const { return panel_; }

VideoSurface* SurfacePlacement::Surface() const { return surface_; }

void SurfacePlacement::SetRenderer(MpvRenderer* renderer) {
    renderer_ = renderer;
    AttachWindow();
}

void SurfacePlacement::Place(std::optional<DisplayRect> picture) {
    picture_ = picture;
    Apply();
}

void SurfacePlacement::Apply() {
    // Without a picture or a surface the size is empty, and frames are consumed undrawn.
    if (renderer_)
        renderer_->SetTargetSize(picture_ && surface_ ? surface_->DeviceSize(QSize(picture_->Right, picture_->Bottom))
                                                      : QSize());
    if (!surface_)
        return;
    if (picture_) {
        surface_->setGeometry(picture_->Left, picture_->Top, picture_->Right, picture_->Bottom);
        if (surface_->parentWidget())
            surface_->show();
    } else {
        surface_->hide();
    }
}

// On the direct path a new panel gives the surface a new window.
void SurfacePlacement::AttachWindow() {
    if (!renderer_ || !renderer_->Direct() || !surface_ || !surface_->parentWidget())
        return;
    if (!surface_->Direct())
        surface_->UseDirectOutput(renderer_->DirectStatus());
    renderer_->SetWindow(surface_->NativeWindow());
}

void SurfacePlacement::ShowLatestFrame() {
    if (!renderer_ || !surface_)
        return;
    if (auto frame = renderer_->TakeNewFrame())
        surface_->ShowFrame(std::move(*frame));
}

}  // namespace orvo
