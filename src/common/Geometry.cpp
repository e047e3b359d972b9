/*
 * Divides and scales in 64 bits, clamps quotients to the range of int, and builds the centred
 * full-screen fit on that.
 */
#include "common/Geometry.h"

#include <climits>

namespace orvo {

// b must not be zero.
int TruncDiv(long long a, long long b) {
    const long long q = a / b;   // C++ division truncates toward zero
    if (q > INT_MAX) return INT_MAX;
    if (q < INT_MIN) return INT_MIN;
    return static_cast<int>(q);
}

int MulDiv(long long a, long long b, long long c) { return TruncDiv(a * b, c); }

PanelFit FitFullScreen(int screenWidth, int screenHeight, int videoWidth, int videoHeight) {
    if (videoWidth <= 0 || videoHeight <= 0) return {0, 0, 0, 0};
    const long long sw = screenWidth, sh = screenHeight;
    const int qH = TruncDiv(sh, videoHeight);
    const int qW = TruncDiv(sw, videoWidth);
    int pw, ph;
    // A 640x480 video on a 1920x1080 screen gives qH = 2 and qW = 3, so the height is filled:
    // 1440x1080 with Left 240 and Top 0.
    if (qH < qW) {
        pw = MulDiv(videoWidth, sh, videoHeight);
        ph = MulDiv(videoHeight, sh, videoHeight);
    } else {
        pw = MulDiv(videoWidth, sw, videoWidth);
        ph = MulDiv(videoHeight, sw, videoWidth);
    }
    return {pw, ph, TruncDiv(sw - pw, 2), TruncDiv(sh - ph, 2)};
}

}  // namespace orvo
