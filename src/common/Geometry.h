#pragma once
// Integer geometry of seek, thumb, full-screen fit and subtitle placement.
// Products are formed in 64 bits before the division, and every division
// truncates toward zero, so long media cannot overflow.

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

}  // namespace orvo
