#pragma once
// Which of Qt's window-system platforms the player asks for. Its windows
// are placed at absolute positions (the video window at the screen's
// corner, the subtitle window over the picture's lower edge, the control
// window dragged by hand), which a Wayland client cannot do: in a Wayland
// session with an X server at hand (XWayland) the player goes through X.
#include <functional>
#include <optional>
#include <string>

namespace orvo::forms {

// The variables the choice reads; nullopt for one that is not set.
struct SessionEnvironment {
    std::optional<std::string> QtPlatform;      // QT_QPA_PLATFORM
    std::optional<std::string> WaylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> SessionType;     // XDG_SESSION_TYPE
    std::optional<std::string> XDisplay;        // DISPLAY
};

SessionEnvironment ReadSessionEnvironment();

// Whether an X server accepts a connection on the display named.
using XServerProbe = std::function<bool(const std::string& display)>;
bool XServerAnswers(const std::string& display);

// The platform to set before Qt's application is made, or nullopt to
// leave Qt's own choice: "xcb" in a Wayland session whose X display
// answers, unless the user has named a platform himself. The probe runs
// only when its answer decides.
std::optional<std::string> ChooseQtPlatform(const SessionEnvironment& env, const XServerProbe& xServerAnswers);

// Reads the environment and sets QT_QPA_PLATFORM as chosen.
void ChooseQtPlatformForSession();

}  // namespace orvo::forms
