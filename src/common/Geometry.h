#pragma once
// Integer geometry of seek, thumb, full-screen fit, subtitle placement and
// windows against the monitors.
// Products are formed in 64 bits before the division, and every division
// truncates toward zero, so long media cannot overflow.
#include <vector>

namespace orvo {

struct PanelFit { int Width, Height, Left, Top; };

// The full-screen layout of the picture: the side is chosen by comparing the
// truncated quotients screen/video of height and width; equal quotients fit
// the width. Zero or negative video sizes give an all-zero fit, which callers
// skip.
PanelFit FitFullScreen(int screenWidth, int screenHeight, int videoWidth, int videoHeight);

int TruncDiv(long long a, long long b);   // toward zero: -69 / 2 == -34

// (a * b) / c with the product in 64 bits.
int MulDiv(long long a, long long b, long long c);

// A rectangle of the screen: a window or a monitor.
struct Box { int Left, Top, Width, Height; };
struct Place { int Left, Top; };

// The monitor that holds most of the window, by the area they share (the
// first of equals); -1 where the window lies on none of them.
int MonitorHolding(const Box& window, const std::vector<Box>& monitors);

// Where the window lies wholly on the monitor, moved as little as it can be;
// on a side where it is larger than the monitor, at the monitor's edge.
Place BroughtOnto(const Box& window, const Box& monitor);

}  // namespace orvo
