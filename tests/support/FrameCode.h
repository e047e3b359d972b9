#pragma once
// Reads the frame number a test clip shows. Frame n carries 10 vertical bars,
// bar k (leftmost 0) white when bit k of n is set; each bar is read at
// mid-height at x = (2k+1)*W/20, grey above 128 meaning 1. The bars stay
// readable when the picture is stretched.
#include <QColor>
#include <QImage>
#include <QPixmap>

namespace orvo::test {

constexpr int kFrameCodeBars = 10;

// -1 for a null image or one whose bars are not clean black and white (a
// blend of two frames, a half-drawn picture).
inline int DecodeFrameNumber(const QImage& image) {
    if (image.isNull() || image.width() < 2 * kFrameCodeBars || image.height() < 1)
        return -1;
    const int y = image.height() / 2;
    int number = 0;
    for (int k = 0; k < kFrameCodeBars; ++k) {
        const int x = (2 * k + 1) * image.width() / (2 * kFrameCodeBars);
        const int grey = qGray(image.pixel(x, y));
        if (grey > 64 && grey < 192)
            return -1;
        if (grey > 128)
            number |= 1 << k;
    }
    return number;
}

inline int DecodeFrameNumber(const QPixmap& pixmap) { return DecodeFrameNumber(pixmap.toImage()); }

// The bits of the frame number a picture shows, and which of them it can
// show: bar k covers the columns x with floor(10x / W) == k and is read at
// its middle column, at mid-height, so a picture narrower than 20 columns
// is read too and one narrower than 10 shows the bars it has. -1 when a
// bar is neither black nor white.
struct FrameBars {
    int value = -1, mask = 0;
};

inline FrameBars ReadFrameBars(const QImage& image) {
    FrameBars code;
    if (image.isNull() || image.width() < 1 || image.height() < 1) return code;
    const int w = image.width(), y = image.height() / 2;
    code.value = 0;
    for (int k = 0; k < kFrameCodeBars; ++k) {
        const int first = (k * w + kFrameCodeBars - 1) / kFrameCodeBars;
        const int last = ((k + 1) * w + kFrameCodeBars - 1) / kFrameCodeBars - 1;
        if (last < first) continue;
        const int grey = qGray(image.pixel((first + last) / 2, y));
        if (grey > 64 && grey < 192) return {};
        code.mask |= 1 << k;
        if (grey > 128) code.value |= 1 << k;
    }
    return code;
}

}  // namespace orvo::test
