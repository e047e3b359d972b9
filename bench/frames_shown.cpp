// Counts the frames a player shows, read off the screen: for SECONDS from
// its start, on every drawing anywhere on the screen (the root window's
// DAMAGE events), it reads one row of the rectangle given, across its whole
// width, from the root window, and decodes the clip's frame code there (the
// coded band of the bench's clips). A frame counts as shown when its code
// was on the screen at one of those reads; the player's own counters are not
// asked. A 100 ms fallback read covers a missed event and is counted.
//
// Usage: bench_frames_shown SECONDS X Y WIDTH HEIGHT [ROW]
//   ROW  the row read, as a fraction of HEIGHT from the top (default 1/16:
//        the middle of the band of bars in the top eighth of the picture)
// Prints "shown N changes C skipped S back B first F last L unreadable U
// reads D/R": N distinct codes, C changes of code, S codes jumped over
// between two reads, B changes to a lower code (a step back or a wrap),
// the first and last code read, U reads that found no code, and the reads
// woken by damage / by the fallback. Exit 2 on bad arguments or no display.
#include "ScreenCode.h"

#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <poll.h>

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s SECONDS X Y WIDTH HEIGHT [ROW]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    const double row = argc == 7 ? std::atof(argv[6]) : 1.0 / 16;
    if (!(seconds > 0) || width <= 0 || height <= 0 || !(row >= 0 && row < 1)) {
        std::fprintf(stderr, "bench_frames_shown: bad arguments\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_frames_shown: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_frames_shown: the X server has no DAMAGE extension\n");
        return 2;
    }
    const ::Window root = DefaultRootWindow(display);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const int readY = y + int(row * height);
    std::set<int> seen;
    int last = -1, first = -1, changes = 0, skipped = 0, back = 0, unreadable = 0, damageReads = 0, fallbackReads = 0;
    const auto read = [&] {
        const int code = orvo::bench::CodeOfRow(display, root, x, width, readY, screenWidth, screenHeight);
        if (code <= 0) {  // 0 is also what a black window reads as
            ++unreadable;
            return;
        }
        seen.insert(code);
        if (first < 0)
            first = code;
        if (last >= 0 && code != last) {
            ++changes;
            if (code > last)
                skipped += code - last - 1;
            else
                ++back;
        }
        last = code;
    };
    const int fd = ConnectionNumber(display);
    while (Clock::now() < end) {
        bool damaged = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify)
                damaged = true;
        }
        if (damaged) {
            // Subtracted before the read, so drawing during the read wakes us again.
            XDamageSubtract(display, damage, None, None);
            ++damageReads;
            read();
        }
        XFlush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, int(std::clamp<long long>(left, 0, 100))) == 0 && !XPending(display) &&
            Clock::now() < end) {
            ++fallbackReads;
            read();
        }
    }
    std::printf("shown %zu changes %d skipped %d back %d first %d last %d unreadable %d reads %d/%d\n", seen.size(),
                changes, skipped, back, first, last, unreadable, damageReads, fallbackReads);
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
