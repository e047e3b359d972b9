// The choice of Qt's platform from the session's environment, with the X
// server's answer given; the real server is asked in wayland_session_test.
#include "platform/forms/WindowSystem.h"

#include <gtest/gtest.h>

using orvo::forms::ChooseQtPlatform;
using orvo::forms::SessionEnvironment;

namespace {
// An unset variable is not the same as an empty one, and the table below has both.
const std::nullopt_t unset = std::nullopt;
}

TEST(QtPlatformChoice, XcbInAWaylandSessionWhoseXDisplayAnswersUnlessTheUserChose) {
    struct Case {
        const char* what;
        // In order: the user's own choice of platform, the Wayland display, the session type and
        // the X display.
        SessionEnvironment env;
        bool xAnswers;
        std::optional<std::string> chosen;
        // Unset where the choice must be made without asking the server at all, as when the user
        // has chosen or there is no X display.
        std::optional<std::string> probed;  // the display the probe was asked about
    };
    const Case cases[] = {
        {"X session", {unset, unset, "x11", ":0"}, true, unset, unset},
        {"no session variables", {unset, unset, unset, ":0"}, true, unset, unset},
        {"Wayland display and XWayland", {unset, "wayland-0", unset, ":0"}, true, "xcb", ":0"},
        {"session type only", {unset, unset, "wayland", ":1"}, true, "xcb", ":1"},
        {"both say Wayland", {unset, "wayland-0", "wayland", ":0"}, true, "xcb", ":0"},
        {"session type not Wayland, display set", {unset, "wayland-1", "tty", ":2"}, true, "xcb", ":2"},
        {"X display does not answer", {unset, "wayland-0", "wayland", ":0"}, false, unset, ":0"},
        {"no X display", {unset, "wayland-0", "wayland", unset}, true, unset, unset},
        {"empty X display", {unset, "wayland-0", unset, ""}, true, unset, unset},
        {"empty Wayland display in an X session", {unset, "", "x11", ":0"}, true, unset, unset},
        {"user chose Wayland", {"wayland", "wayland-0", "wayland", ":0"}, true, unset, unset},
        {"user chose a list", {"wayland;xcb", "wayland-0", unset, ":0"}, true, unset, unset},
        {"user chose offscreen", {"offscreen", "wayland-0", unset, ":0"}, true, unset, unset},
        {"empty choice is none", {"", "wayland-0", unset, ":0"}, true, "xcb", ":0"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> probed;
        const auto chosen = ChooseQtPlatform(c.env, [&](const std::string& display) {
            // Asking a real server costs a connection, so a second question within one choice is
            // an error.
            EXPECT_FALSE(probed) << c.what << ": asked twice";
            probed = display;
            return c.xAnswers;
        });
        // Optionals compare their state as well as their text: a result of "" would not match
        // unset.
        EXPECT_EQ(chosen, c.chosen) << c.what;
        // Shows that the probe was given the display from the environment, such as ":2", and that
        // it was left alone where nothing should be asked.
        EXPECT_EQ(probed, c.probed) << c.what;
    }
}
