/*
 * Turns the argument list into one CommandLine value and builds the help and version texts as
 * strings, printing nothing itself. Arguments are read left to right, and the first help, version
 * or error case ends the reading.
 */
#include "app/CommandLine.h"

// args must not hold the program's own name, which would be taken as the file.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            return {CommandLine::Action::Help, "", ""};
        } else if (options && arg == "--version") {
            return {CommandLine::Action::Version, "", ""};
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to match here and is taken as a file name.
            return {CommandLine::Action::Error, "", "unknown option '" + arg + "'"};
        } else if (!line.File.empty()) {
            // Emptiness marks "no file yet", so an empty argument does not count as the one file.
            return {CommandLine::Action::Error, "", "only one file can be given"};
        } else {
            // After "--" even dashed names land here: "--", "-a.avi" gives File "-a.avi".
            line.File = arg;
        }
    }
    return line;
}

std::string HelpText(const std::string& program) {
    return "Usage: " + program + " [FILE]\n"
           "A small desktop video player.\n"
           "\n"
           "  FILE        a video (or anything the engine plays) to open and play at once\n"
           "  -h, --help  show this help and exit\n"
           "  --version   show the version and exit\n"
           "  --          end of options: a FILE whose name starts with '-' follows\n"
           "\n"
           "Keys, while the control, video or subtitle window has the focus:\n"
           "  Space        pause or resume; play a file that is stopped\n"
           "  Left, Right  seek 5 seconds back or forward\n"
           "  Up, Down     volume up or down by 5 %; the mouse wheel over the windows too\n"
           "  M            sound off or on\n"
           "  Esc          leave full screen\n"
           "  . ,          while paused, one frame forward or back\n"
           "  ] [          faster or slower: 0.5, 0.75, 1, 1.25, 1.5 or 2 times, the pitch kept\n"
           "  Backspace    normal speed\n"
           "  S            save the frame shown as PNG into the Pictures folder (else home)\n"
           "  Z, X         subtitles 0.1 seconds earlier or later\n"
           "  D            interlaced pictures deinterlaced (at start) or as in the file\n"
           "  V            the film's next subtitle track, then none\n"
           "  B            the film's next sound track\n";
}

// ORVO_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
std::string VersionText() { return "Orvo Player " ORVO_VERSION "\n"; }
