#pragma once
// What a tool window asks of the window manager on X: a title bar and a
// border without buttons, to be moved (and resized only where allowed).
#include <cstdint>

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

// A window kept in front of another: its WM_TRANSIENT_FOR names the owner,
// and its type is a utility window's, without which some managers (metacity)
// keep a transient in front of its owner only within the owner's layer, not
// in the full-screen one. Qt writes the transient mark only for dialogs and
// tool windows and deletes it on every showing of any other window, so it
// is written after the showing; the type before the window is mapped. Both
// do nothing off X or while a window has no X window yet.
void SetOwnedWindowType(QWidget* window);
void SetTransientFor(QWidget* window, QWidget* owner);

}  // namespace orvo::forms::detail
