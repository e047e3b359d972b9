/*
 * Suspends and resumes the X server's screen saver over an xcb connection of its own, made at the
 * first Suspend and kept until destruction. The suspended_ flag pairs the two requests, so
 * repeated calls do not pile up suspends.
 */
#include "app/XScreenSaver.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

XScreenSaver::~XScreenSaver() {
    Resume();
    if (connection_) xcb_disconnect(connection_);
}

bool XScreenSaver::Connect() {
    // One attempt per object: after a failure, later calls return false without trying the display
    // again.
    if (tried_) return connection_ != nullptr;
    tried_ = true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect does not return null; a failed connection still has to be disconnected to free
    // it.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
    bool suspendable = false;
    if (extension && extension->present) {
        xcb_screensaver_query_version_reply_t* version = xcb_screensaver_query_version_reply(
            c, xcb_screensaver_query_version(c, XCB_SCREENSAVER_MAJOR_VERSION, XCB_SCREENSAVER_MINOR_VERSION),
            nullptr);
        suspendable = version && (version->server_major_version > 1 ||
                                  (version->server_major_version == 1 && version->server_minor_version >= 1));
        std::free(version);
    }
    if (!suspendable) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    return true;
}

bool XScreenSaver::Suspend() {
    if (suspended_) return true;
    if (!Connect()) return false;
    // Checked, so that a refusal is not taken for a suspend.
    xcb_generic_error_t* error = xcb_request_check(connection_, xcb_screensaver_suspend_checked(connection_, 1));
    suspended_ = error == nullptr;
    std::free(error);
    return suspended_;
}

void XScreenSaver::Resume() {
    if (!suspended_) return;
    suspended_ = false;
    xcb_screensaver_suspend(connection_, 0);
    // No reply is read here, so without the flush the request could stay in xcb's output buffer.
    xcb_flush(connection_);
}
