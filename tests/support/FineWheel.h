#pragma once
// A fine wheel (a touchpad's, a high-resolution mouse's) turned through the
// X server: a pointer of Xorg's inputtest driver, whose socket
// scripts/with-xvfb.sh names in ORVO_FINE_WHEEL_SOCKET on its Xorg. Its
// vertical scroll valuator counts 120 a notch, so the program is told of
// turns smaller than a notch, as XI2 smooth scrolling tells of them; XTEST
// (xdotool) can send only whole notches.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvo::test {

class FineWheel {
public:
    FineWheel() {
        const char* path = std::getenv("ORVO_FINE_WHEEL_SOCKET");
        if (!path) return;
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        const Version version{{sizeof(Version), kClientVersion}, 1, 1};
        Version server{};
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            !Send(version) || !Receive(server) || server.header.type != kServerVersion || server.major != 1)
            Close();
    }
    ~FineWheel() { Close(); }
    FineWheel(const FineWheel&) = delete;
    FineWheel& operator=(const FineWheel&) = delete;

    bool Ready() const { return fd_ >= 0; }

    // Turns the wheel by delta in Qt's units (120 a notch; positive away from
    // the user) where the pointer is, and returns once the server has
    // handled it.
    // After another pointer's events (XTEST's), the program reads this
    // one's valuators anew once it is told of the change, and a turn the
    // server has handled by then is lost: the pointer is moved by this one
    // first, and the turns wait until the program has seen that move.
    bool Turn(int delta) { return Send(Motion(kVerticalScroll, -delta)) && Sync(); }
    bool Move(int dx) { return Send(Motion(0, dx)) && Sync(); }

private:
    // The driver's protocol, version 1.1.
    enum : std::uint32_t { kClientVersion = 0, kWaitForSync = 1, kMotion = 2 };
    enum : std::uint32_t { kServerVersion = 0, kSyncFinished = 1 };
    static constexpr int kVerticalScroll = 3;
    struct Header {
        std::uint32_t length, type;
    };
    struct Version {
        Header header;
        std::uint16_t major, minor;
    };
    struct Valuators {
        std::uint32_t hasUnaccelerated;
        std::uint8_t mask[8];
        double valuators[64];
        double unaccelerated[64];
    };
    struct Motion {
        Header header;
        std::uint32_t isAbsolute;
        Valuators valuators;
    };

    // Relative: the valuator by so much. The scroll valuator grows towards
    // the user, as button 5 turns.
    static Motion Motion(int valuator, double by) {
        struct Motion motion {};
        motion.header = {sizeof(struct Motion), kMotion};
        motion.valuators.mask[0] = std::uint8_t(1 << valuator);
        motion.valuators.valuators[valuator] = by;
        return motion;
    }
    bool Sync() {
        const Header sync{sizeof(Header), kWaitForSync};
        Header done{};
        return Send(sync) && Receive(done) && done.type == kSyncFinished;
    }
    template <class T>
    bool Send(const T& message) {
        return ::send(fd_, &message, sizeof message, MSG_NOSIGNAL) == ssize_t(sizeof message);
    }
    template <class T>
    bool Receive(T& message) {
        return ::recv(fd_, &message, sizeof message, MSG_WAITALL) == ssize_t(sizeof message);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

}  // namespace orvo::test
