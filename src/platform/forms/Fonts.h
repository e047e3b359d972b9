#pragma once
// A font as the windows hand it around: face, size and style in a QFont
// (sizes in pixels), and the colour the text is drawn in.
#include "platform/forms/Colors.h"

#include <QFont>
#include <QString>

namespace orvo::forms {

struct TextFont {
    QFont Font;
    TColor Color = clBlack;
    bool operator==(const TextFont&) const = default;
};

// A font of the given family whose characters are pixelHeight pixels high.
QFont MakeFont(const QString& family, int pixelHeight, bool bold = false);

// Pixel and point sizes at the 96 dots per inch the layouts are drawn for.
int PointsToPixels(int points);
int PixelsToPoints(int pixels);

// Maps the families the windows name to installed ones of close metrics.
void InstallFontSubstitutions();

}  // namespace orvo::forms
