#pragma once
// What the program was asked to do on its command line: `orvo [FILE]`.
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action What = Action::Run;
    std::string File;      // empty: start without a file
    std::string Message;   // for Error: what was wrong
};

// The arguments after the program's name. "--" ends the options, so a file
// whose name starts with "-" can still be given.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText(const std::string& program);
std::string VersionText();
