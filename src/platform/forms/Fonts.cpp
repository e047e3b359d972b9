#include "platform/forms/Fonts.h"

#include <cmath>

namespace orvo::forms {

QFont MakeFont(const QString& family, int pixelHeight, bool bold) {
    QFont f(family);
    // The sign is dropped: -13 and 13 both give 13 pixels.
    f.setPixelSize(pixelHeight < 0 ? -pixelHeight : pixelHeight);
    f.setBold(bold);
    return f;
}

// Rounds to the nearest pixel: 10 points are 13.33, giving 13.
int PointsToPixels(int points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }
int PixelsToPoints(int pixels) { return static_cast<int>(std::lround(pixels * 72.0 / 96.0)); }

void InstallFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Abadi MT Condensed Light"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow")});
}

}  // namespace orvo::forms
