// Starts a player and times, from just before its exec, until one of its
// top-level windows is mapped and, unless --mapped is given, until that
// window shows a picture of the clip on screen: the clip's frame code read
// from the screen's own pixels, at three heights, agreeing and not all black.
// Woken by the X server's map and damage events, not by a timer; a 100 ms
// fallback read is counted in the output so that a missed event shows.
//
// Usage: bench_first_frame [--mapped] TIMEOUT_SECONDS COMMAND [ARG...]
// Prints "mapped S" or "mapped S shown S code N window WxH+X+Y wakes D/F"
// (damage events / fallback reads; "by-fallback" when a fallback read saw it)
// and ends the player's process group; exit 1 when the player exits first or
// the time runs out.
#include "ScreenCode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    double mappedAt = 0;
};

// A window can go between an event and the request about it.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// A picture of the clip: the same code at a quarter, half and three quarters
// of the height, and not 0, which is also what a black window reads as.
int ShownCode(Display* display, ::Window root, const Placed& w, int screenWidth, int screenHeight) {
    if (w.width < 2 * orvo::test::kFrameCodeBars || w.height < 4)
        return -1;
    const auto codeAt = [&](int y) { return orvo::bench::CodeOfRow(display, root, w.x, w.width, y, screenWidth, screenHeight); };
    const int a = codeAt(w.y + w.height / 4);
    if (a <= 0)
        return -1;
    const int b = codeAt(w.y + w.height / 2);
    const int c = codeAt(w.y + 3 * w.height / 4);
    return a == b && b == c ? a : -1;
}

// The mapped windows no other mapped window lies over, top first: the screen
// at a covered window's place shows the window above it.
std::vector<::Window> Unoccluded(Display* display, ::Window root, const std::map<::Window, Placed>& windows) {
    std::vector<::Window> result;
    ::Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return result;
    std::vector<const Placed*> above;
    for (unsigned i = count; i-- > 0;) {  // the tree lists bottom first
        const auto it = windows.find(children[i]);
        if (it == windows.end())
            continue;
        const Placed& w = it->second;
        const bool covered = std::any_of(above.begin(), above.end(), [&](const Placed* a) {
            return a->x < w.x + w.width && w.x < a->x + a->width && a->y < w.y + w.height && w.y < a->y + a->height;
        });
        if (!covered)
            result.push_back(it->first);
        above.push_back(&w);
    }
    if (children)
        XFree(children);
    return result;
}

void EndGroup(pid_t pid) {
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(100000);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool mappedOnly = argc > 1 && std::strcmp(argv[1], "--mapped") == 0;
    if (mappedOnly)
        ++first;
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--mapped] TIMEOUT_SECONDS COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    const double timeout = std::atof(argv[first]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_first_frame: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const ::Window root = DefaultRootWindow(display);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_first_frame: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSelectInput(display, root, SubstructureNotifyMask);
    // Damage to the root covers drawing into any window on it.
    const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XSync(display, False);

    const auto start = Clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(2, 1);  // our standard output carries the one line of figures
        ::execvp(argv[first + 1], argv + first + 1);
        std::perror(argv[first + 1]);
        ::_exit(127);
    }
    ::setpgid(pid, pid);

    std::map<::Window, Placed> windows;
    int damageWakes = 0, fallbackWakes = 0;
    const int fd = ConnectionNumber(display);
    bool fallback = false;
    for (;;) {
        bool changed = fallback;
        const int damageBefore = damageWakes;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display, event.xmap.window, &a) && a.width > 1 && a.height > 1) {
                    windows[event.xmap.window] = {a.x, a.y, a.width, a.height, seconds()};
                    changed = true;
                }
            } else if (event.type == ConfigureNotify && event.xconfigure.event == root) {
                auto it = windows.find(event.xconfigure.window);
                if (it != windows.end()) {
                    it->second.x = event.xconfigure.x;
                    it->second.y = event.xconfigure.y;
                    it->second.width = event.xconfigure.width;
                    it->second.height = event.xconfigure.height;
                    changed = true;
                }
            } else if ((event.type == UnmapNotify && event.xunmap.event == root) ||
                       (event.type == DestroyNotify && event.xdestroywindow.event == root)) {
                windows.erase(event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window);
            } else if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, damage, None, None);
                changed = true;
                ++damageWakes;
            }
        }
        const bool byFallback = fallback && damageWakes == damageBefore;
        fallback = false;
        if (mappedOnly && !windows.empty()) {
            double at = 1e9;
            for (const auto& [id, w] : windows)
                at = std::min(at, w.mappedAt);
            std::printf("mapped %.4f\n", at);
            EndGroup(pid);
            return 0;
        }
        if (changed)
            for (const ::Window id : Unoccluded(display, root, windows)) {
                const Placed& w = windows[id];
                const int code = ShownCode(display, root, w, screenWidth, screenHeight);
                if (code > 0) {
                    const double shown = seconds();
                    std::printf("mapped %.4f shown %.4f code %d window %dx%d+%d+%d wakes %d/%d%s\n", w.mappedAt,
                                shown, code, w.width, w.height, w.x, w.y, damageWakes, fallbackWakes,
                                byFallback ? " by-fallback" : "");
                    EndGroup(pid);
                    return 0;
                }
            }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "bench_first_frame: the player exited first\n");
            return 1;
        }
        if (seconds() > timeout) {
            std::fprintf(stderr, "bench_first_frame: nothing shown after %.0f s (%zu windows mapped)\n", timeout,
                         windows.size());
            EndGroup(pid);
            return 1;
        }
        XFlush(display);
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) == 0 && !XPending(display)) {
            ++fallbackWakes;  // nothing from the server for 100 ms: read once anyway
            fallback = true;
        }
    }
}
