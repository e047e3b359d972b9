#pragma once
// Colours as the windows give them: an int 0x00BBGGRR, so 15780518 is
// red 166, green 202, blue 240.
#include <QColor>

namespace orvo::forms {

using TColor = int;

constexpr TColor RgbColor(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor FromQColor(const QColor& c) { return RgbColor(c.red(), c.green(), c.blue()); }

// The windows' own colours.
constexpr TColor clLightBlue = 15780518;  // rgb(166, 202, 240): main window, dialogs, their fields
constexpr TColor clLineBlue = 12615680;   // rgb(0, 128, 192): main window's lines and texts

// The sixteen classic colours.
constexpr TColor clBlack = RgbColor(0, 0, 0);
constexpr TColor clMaroon = RgbColor(128, 0, 0);
constexpr TColor clGreen = RgbColor(0, 128, 0);
constexpr TColor clOlive = RgbColor(128, 128, 0);
constexpr TColor clNavy = RgbColor(0, 0, 128);
constexpr TColor clPurple = RgbColor(128, 0, 128);
constexpr TColor clTeal = RgbColor(0, 128, 128);
constexpr TColor clGray = RgbColor(128, 128, 128);
constexpr TColor clSilver = RgbColor(192, 192, 192);
constexpr TColor clRed = RgbColor(255, 0, 0);
constexpr TColor clLime = RgbColor(0, 255, 0);
constexpr TColor clYellow = RgbColor(255, 255, 0);
constexpr TColor clBlue = RgbColor(0, 0, 255);
constexpr TColor clFuchsia = RgbColor(255, 0, 255);
constexpr TColor clAqua = RgbColor(0, 255, 255);
constexpr TColor clWhite = RgbColor(255, 255, 255);

static_assert(clLightBlue == RgbColor(166, 202, 240) && clLineBlue == RgbColor(0, 128, 192));
static_assert(clYellow == 0x00FFFF && clMaroon == 0x000080 && clBlue == 0xFF0000);

}  // namespace orvo::forms
