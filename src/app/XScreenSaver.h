#pragma once
// The X server's own screen saver (and its display power saving), held off
// through the MIT-SCREEN-SAVER extension's suspend on a connection of our
// own. The server counts a suspend per client and lifts it when the client
// goes, so a player that dies leaves the saver as it was.
struct xcb_connection_t;

class XScreenSaver {
public:
    XScreenSaver() = default;
    ~XScreenSaver();
    XScreenSaver(const XScreenSaver&) = delete;
    XScreenSaver& operator=(const XScreenSaver&) = delete;

    // False when there is no X server (DISPLAY) or it lacks the extension
    // (version 1.1 brought the suspend); the connection is made at the
    // first call.
    bool Suspend();
    void Resume();
    bool Suspended() const { return suspended_; }

private:
    bool Connect();

    xcb_connection_t* connection_ = nullptr;
    bool tried_ = false;
    bool suspended_ = false;
};
