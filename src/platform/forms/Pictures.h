#pragma once
// Every picture of the program, drawn in code, once.
//
// Each function takes the screen's device-pixel ratio and returns a pixmap of
// the picture's logical size (the size the windows lay out) backed by
// size × ratio device pixels. A ratio outside (0, 16] throws
// std::invalid_argument.
//
// The skin's pictures have a transparent ground and blue ink: they sit on the
// light-blue main window, drawn at their control's top-left corner. The menu
// pictures are opaque, on the menu's light grey.
#include <QIcon>
#include <QPixmap>

namespace orvo::pictures {

// The window icon: the emblem's film strip and triangle on a tile of their
// own, 16 × 16, readable on any panel; only its rounded corners are clear.
QPixmap WindowIcon(qreal ratio = 1.0);
// The same tile at 16, 32, 48, 64, 128 and 256 pixels, for the desktop.
QIcon ApplicationIcon();

// The main window's skin: blue on transparent.
QPixmap CloseCross(qreal ratio = 1.0);  // 11 × 11, the close picture
QPixmap Emblem(qreal ratio = 1.0);      // 66 × 48, the program's emblem
QPixmap OpenFolder(qreal ratio = 1.0);  // 16 × 10, the open picture
QPixmap PlaySign(qreal ratio = 1.0);    // 12 × 11, in the first small circle
QPixmap PauseSign(qreal ratio = 1.0);   // 10 × 10, in the second
QPixmap StopSign(qreal ratio = 1.0);    // 11 × 11, in the third

// Glyphs of the hidden play, pause and stop buttons; 16 × 16, transparent.
QPixmap PlayGlyph(qreal ratio = 1.0);
QPixmap PauseGlyph(qreal ratio = 1.0);
QPixmap StopGlyph(qreal ratio = 1.0);

// Command menu pictures: 16 × 16, opaque, light grey rgb(192, 192, 192) ground.
QPixmap MenuOpen(qreal ratio = 1.0);        // open yellow folder
QPixmap MenuMainWindow(qreal ratio = 1.0);  // the emblem as a dark-red line drawing
QPixmap MenuStart(qreal ratio = 1.0);       // olive triangle pointing right
QPixmap MenuPause(qreal ratio = 1.0);       // two light-blue upright bars
QPixmap MenuStop(qreal ratio = 1.0);        // dark-red filled square
QPixmap MenuFullScreen(qreal ratio = 1.0);  // letters F and S in violet-blue

// The about box's icon: 32 × 32, only the sixteen classic colours on a
// transparent ground.
QPixmap AboutIcon(qreal ratio = 1.0);

}  // namespace orvo::pictures
