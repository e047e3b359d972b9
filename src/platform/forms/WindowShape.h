#pragma once
// A window's shape as the union of figures in client pixels. On a scaled
// screen the shape is built anew in the screen's own pixels, so that its
// edge follows the figures the window paints there instead of a blown-up
// staircase of the unscaled outline.
#include <QRegion>
#include <vector>

class QWidget;

namespace orvo::forms {

class WindowShape {
public:
    // Right and bottom exclusive; an ellipse is the one inscribed in its box.
    WindowShape& AddEllipse(int left, int top, int right, int bottom);
    WindowShape& AddRectangle(int left, int top, int right, int bottom);

    bool Empty() const { return figures_.empty(); }
    // The union in the pixels of a screen of this scale: each figure's box
    // edges scaled and rounded as the painting's are, the ellipse made there.
    QRegion At(qreal ratio) const;

private:
    struct Figure {
        bool Ellipse;
        int Left, Top, Right, Bottom;
    };
    std::vector<Figure> figures_;
};

namespace detail {

// The smallest region in client pixels whose scaled form covers every pixel
// of a region in screen pixels.
QRegion CoveringRegion(const QRegion& device, qreal ratio);

// Gives the window's X window this bounding shape in screen pixels. Does
// nothing off X, without the shape extension or before the window exists.
void SetNativeShape(QWidget* window, const QRegion& device);

}  // namespace detail

}  // namespace orvo::forms
