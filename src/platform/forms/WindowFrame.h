#pragma once
// What a tool window asks of the window manager on X: a title bar and a
// border without buttons, to be moved (and resized only where allowed).
#include <cstdint>

class QRect;
class QSize;
class QWidget;

namespace orvo::forms::detail {

// The _MOTIF_WM_HINTS a window manager reads: which fields count, the
// functions it may offer, the decorations it may draw.
struct MotifHints {
    std::uint32_t Flags = 0;
    std::uint32_t Functions = 0;
    std::uint32_t Decorations = 0;
    std::int32_t InputMode = 0;
    std::uint32_t Status = 0;
};

namespace mwm {
constexpr std::uint32_t kFunctionsField = 1u << 0;
constexpr std::uint32_t kDecorationsField = 1u << 1;
constexpr std::uint32_t kFuncResize = 1u << 1;
constexpr std::uint32_t kFuncMove = 1u << 2;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;
}  // namespace mwm

MotifHints ToolWindowHints(bool resizable);

// Writes the hints on the window's X window. Qt's own hints for a title
// without buttons name no decorations at all, which window managers read
// as "draw your defaults". Does nothing off X or before the window exists.
void SetToolWindowHints(QWidget* window, bool resizable);

// Writes WM_TRANSIENT_FOR anew, naming owner: a window manager that took the
// window in before the owner (a window shown before its owner) found no
// window of its own by that name and reads the mark again only when it
// changes. Does nothing off X or while either window has no X window yet.
void SetTransientFor(QWidget* window, QWidget* owner);

// Places a native child window in its parent's X window, or sizes a
// window, in the server's pixels. Do nothing off X or while the widget has
// no X window of its own.
void SetNativeGeometry(QWidget* child, const QRect& device);
void SetNativeSize(QWidget* window, const QSize& device);

}  // namespace orvo::forms::detail
