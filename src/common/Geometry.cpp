/*
 * Fits a picture to the screen and sets windows against monitors, in integers throughout. The fit
 * takes its sizes and its centring from TruncDiv, which also clamps a quotient to the range of
 * int. The window functions treat the two axes alike, each as a start and a length.
 */
#include "common/Geometry.h"

#include <algorithm>
#include <climits>

namespace orvo {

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
    // The smaller quotient names the tighter side. A 640x480 picture on 1920x1080 gives 2 and 3,
    // so the height rules: 1440x1080 with Left 240.
    if (qH < qW) {
        pw = MulDiv(videoWidth, sh, videoHeight);
        ph = MulDiv(videoHeight, sh, videoHeight);
    } else {
        pw = MulDiv(videoWidth, sw, videoWidth);
        ph = MulDiv(videoHeight, sw, videoWidth);
    }
    return {pw, ph, TruncDiv(sw - pw, 2), TruncDiv(sh - ph, 2)};
}

namespace {

long long Shared(int a, int aLength, int b, int bLength) {
    const long long from = a > b ? a : b;
    const long long to = std::min(static_cast<long long>(a) + aLength, static_cast<long long>(b) + bLength);
    return to > from ? to - from : 0;
}

int Within(int at, int length, int from, int room) {
    // Besides choosing the edge, this keeps the upper bound of std::clamp from falling below the
    // lower one, which it does not allow.
    if (length >= room) return from;
    return std::clamp(at, from, from + room - length);
}

}  // namespace

int MonitorHolding(const Box& window, const std::vector<Box>& monitors) {
    int best = -1;
    long long most = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Box& m = monitors[i];
        const long long area = Shared(window.Left, window.Width, m.Left, m.Width) *
                               Shared(window.Top, window.Height, m.Top, m.Height);
        // Strictly greater keeps the first of equals, and a shared area of zero leaves best at -1.
        if (area > most) {
            most = area;
            best = static_cast<int>(i);
        }
    }
    return best;
}

Place BroughtOnto(const Box& window, const Box& monitor) {
    return {Within(window.Left, window.Width, monitor.Left, monitor.Width),
            Within(window.Top, window.Height, monitor.Top, monitor.Height)};
}

}  // namespace orvo
