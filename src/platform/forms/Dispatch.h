#pragma once
// The dispatch guard: every handler a control, form, menu item, timer or
// dialog check calls runs through Dispatch, which catches what escapes the
// handler and shows it in the error display. Qt's frames are not exception
// safe, so nothing may unwind through them; the loop goes on with whatever
// state the handler left.
#include <exception>
#include <functional>
#include <string>

namespace orvo::forms {

enum class DispatchSource { Window, Timer };

// Runs handler; returns false when it raised (the error has been shown).
// A window's handler first wakes the resting timers (Timer::Rest).
bool Dispatch(const std::function<void()>& handler, DispatchSource source = DispatchSource::Window);

// The error display: a stop-icon box with OK, captioned with the
// application's name, showing ErrorDisplayText(e.what()) decoded for display.
void ShowException(const std::exception& e);

// Error boxes on screen now (nested boxes count each).
int ErrorBoxesUp();

// Replaces the message box for tests: called with the caption and the text
// (UTF-8) the box would show, while counted as an error box that is up.
// Pass an empty function to get the real box back.
using ErrorDisplay = std::function<void(const std::string& caption, const std::string& text)>;
void SetErrorDisplayForTesting(ErrorDisplay display);

}  // namespace orvo::forms
