#pragma once
// The X server's own screen saver as another client sees and sets it
// (MIT-SCREEN-SAVER and the core requests), on the tests' X connection.
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

#include "support/XWindows.h"

namespace orvo::test::x {

// A round trip: every request before it has been handled.
inline void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

struct SaverState {
    bool On = false;                 // the saver is showing
    std::uint32_t SinceInputMs = 0;  // time since the last user input
};

inline SaverState Saver() {
    xcb_connection_t* c = Connection();
    SaverState state;
    if (auto* info = xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, Root(c)), nullptr)) {
        state.On = info->state == XCB_SCREENSAVER_STATE_ON;
        state.SinceInputMs = info->ms_since_user_input;
        std::free(info);
    }
    return state;
}

// The saver comes on after this many seconds without input.
inline void SetSaverTimeout(int seconds) {
    xcb_connection_t* c = Connection();
    xcb_set_screen_saver(c, std::int16_t(seconds), 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_ALLOWED);
    Sync(c);
}

// As user input would: the saver goes off and its time starts anew.
inline void ResetSaver() {
    xcb_connection_t* c = Connection();
    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
    Sync(c);
}

}  // namespace orvo::test::x
