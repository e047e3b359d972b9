#pragma once
// Event signatures of the controls, as the windows' handlers take them.
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace orvo::forms {

enum class MouseButton { Left, Right, Middle };

// Keys and buttons held during a mouse event.
using ShiftState = unsigned;
constexpr ShiftState ssShift = 1;
constexpr ShiftState ssAlt = 2;
constexpr ShiftState ssCtrl = 4;
constexpr ShiftState ssLeft = 8;
constexpr ShiftState ssRight = 16;
constexpr ShiftState ssMiddle = 32;
constexpr ShiftState ssDouble = 64;

using NotifyEvent = std::function<void(QObject* Sender)>;
using MouseEvent = std::function<void(QObject* Sender, MouseButton Button, ShiftState Shift, int X, int Y)>;
using MouseMoveEvent = std::function<void(QObject* Sender, ShiftState Shift, int X, int Y)>;
// Paths as the file system has them.
using DropFilesEvent = std::function<void(QObject* Sender, const std::vector<std::string>& Paths)>;
// Turns of the wheel, in eighths of a degree: 120 a notch, positive away
// from the user.
using MouseWheelEvent = std::function<void(QObject* Sender, int WheelDelta)>;
using CloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;

}  // namespace orvo::forms
