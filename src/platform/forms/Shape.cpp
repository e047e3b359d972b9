// The skin's pieces: shapes, pictures and the speed buttons.
#include "platform/forms/Controls.h"

#include "platform/forms/Text.h"

#include <QPainter>

#include <algorithm>
#include <string>

namespace orvo::forms {

// ---- Shape

Shape::Shape(QWidget* parent) : ControlBase<QWidget>(parent) {}

void Shape::SetShape(ShapeType type) {
    type_ = type;
    update();
}

void Shape::SetBrushColor(TColor color) {
    brush_ = color;
    update();
}

void Shape::SetPenColor(TColor color) {
    pen_ = color;
    update();
}

void Shape::SetPenWidth(int width) {
    penWidth_ = std::max(0, width);
    update();
}

QRect Shape::FigureRect() const {
    int x = penWidth_ / 2;
    int y = x;
    int w = width() - penWidth_ + 1;
    int h = height() - penWidth_ + 1;
    if (penWidth_ == 0) {
        --w;
        --h;
    }
    if (type_ == ShapeType::Circle) {
        const int s = std::min(w, h);
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    return {x, y, w, h};
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = FigureRect();
    if (r.width() <= 0 || r.height() <= 0) return;
    // The pen runs along the figure's outermost pixel centres, as a classic
    // box of right and bottom exclusive edges is outlined. On a scaled
    // screen a rectangle's pen of even width lies over the control's
    // outermost pixels, where the window's shape ends, instead of half a
    // client pixel inside them; unscaled, the skin stays as it was drawn.
    QRectF path(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1);
    if (type_ == ShapeType::Rectangle && penWidth_ > 0 && penWidth_ % 2 == 0 && p.device()->devicePixelRatioF() != 1.0)
        path.translate(-0.5, -0.5);
    if (penWidth_ > 0) {
        QPen pen(ToQColor(pen_));
        pen.setWidth(penWidth_);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(ToQColor(brush_));
    if (type_ == ShapeType::Circle) {
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(path);
    } else {
        p.drawRect(path);
    }
}

// ---- Image

Image::Image(QWidget* parent) : ClickableControl<QWidget>(parent) {}

void Image::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

// ---- SpeedButton, Button

SpeedButton::SpeedButton(QWidget* parent) : ControlBase<QToolButton>(parent) {
    QObject::connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void SpeedButton::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    setText(ToDisplay(bytes));
}

void SpeedButton::SetGlyph(const QPixmap& glyph) {
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}

void SpeedButton::Click() {
    Dispatch([&] { if (OnClick) OnClick(this); });
}

}  // namespace orvo::forms
