#pragma once
// What assistive technology and desktop automation see of the painted
// controls: Qt knows a picture or a figure only as a plain widget, without
// a name, a role or an action. Text boxes, lists and buttons of Qt's own
// speak for themselves and need nothing here.
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

namespace orvo::forms {

// A push button named `name` (system bytes) whose press action runs `press`
// while the control is shown and enabled.
void MarkAsButton(QWidget* control, std::string_view name, std::function<void()> press);

// A text read out as it shows (`text()`, system bytes); with `press`, one
// that runs it when pressed, as a clickable status word does.
void MarkAsText(QWidget* control, std::function<std::string()> text, std::function<void()> press = {});

// A slider named `name` whose value runs from 0 to `maximum()` and stands at
// `value()`, read whenever it is asked for.
void MarkAsSlider(QWidget* control, std::string_view name, std::function<int()> value, std::function<int()> maximum);

// Tells listeners that a slider's value has moved to `value`; nothing while
// no assistive technology listens.
void NotifyValueChanged(QWidget* slider, int value);

}  // namespace orvo::forms
