/*
 * Takes a snapshot of the environment, decides from it whether Qt should be sent to xcb, and
 * writes that choice back as a variable; the snapshot and the probe are passed in, so the decision
 * itself touches no system state.
 */
#include "platform/forms/WindowSystem.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace orvo::forms {
namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Qt takes an empty variable for an unset one, and so do we.
bool Given(const std::optional<std::string>& value) { return value && !value->empty(); }

bool WaylandSession(const SessionEnvironment& env) {
    return Given(env.WaylandDisplay) || env.SessionType == "wayland";
}

}  // namespace

SessionEnvironment ReadSessionEnvironment() {
    return {Variable("QT_QPA_PLATFORM"), Variable("WAYLAND_DISPLAY"), Variable("XDG_SESSION_TYPE"),
            Variable("DISPLAY")};
}

bool XServerAnswers(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect hands back an object even when it fails, so the error is asked for separately
    // and the object is released either way.
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return answers;
}

std::optional<std::string> ChooseQtPlatform(const SessionEnvironment& env, const XServerProbe& xServerAnswers) {
    if (Given(env.QtPlatform) || !WaylandSession(env) || !Given(env.XDisplay)) return std::nullopt;
    if (!xServerAnswers(*env.XDisplay)) return std::nullopt;
    return std::string("xcb");
}

void ChooseQtPlatformForSession() {
    // The overwrite flag matters for a variable that is set but empty: the choice counts it as
    // unset, and without the flag setenv would keep the empty value.
    if (const auto platform = ChooseQtPlatform(ReadSessionEnvironment(), XServerAnswers))
        setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
}

}  // namespace orvo::forms
