#pragma once
// The command line with Qt's offscreen platform added unless QT_QPA_PLATFORM
// names one: a bench that shows no window of its own needs no X server.
#include <cstdlib>
#include <vector>

inline std::vector<char*> WithOffscreenPlatform(int argc, char** argv) {
    static char platformFlag[] = "-platform";
    static char offscreen[] = "offscreen";
    std::vector<char*> args(argv, argv + argc);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        args.push_back(platformFlag);
        args.push_back(offscreen);
    }
    return args;
}
