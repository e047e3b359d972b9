#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MediaControls.h"
#include "app/ScreenAwake.h"
#include "app/StartUp.h"
#include "platform/forms/Application.h"

int main(int argc, char** argv) {
    // Before Qt: help and version need no display.
    const std::string program = argc > 0 ? argv[0] : "orvo";
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
    switch (line.What) {
    case CommandLine::Action::Help:
        std::fputs(HelpText(program).c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), line.Message.c_str(), program.c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    orvo::forms::Application application;
    const StartUpOptions options{};
    return orvo::forms::GuardStartUp([&] {
        if (line.File.empty()) {
            application.Initialize(program.c_str());
            CreateWindows(application, options);
            PrepareEngineOnceShown(options);
        } else {
            // The engine's start is most of the time to the first picture:
            // it runs beside the creation of the windows.
            application.Initialize(program.c_str(), [&] { PrepareEngineNow(options); });
            CreateWindows(application, options);
            OpenAndPlayOnceRunning(line.File);
        }
        // Joining the session bus is no part of the way to the first
        // picture: it waits until the loop runs, after the open. Once the
        // loop is done the media controls go first; the screen is let go
        // last, once any answer still due from the screen saver has come.
        std::unique_ptr<ScreenAwake> screenAwake;
        std::unique_ptr<MediaControls> mediaControls;  // none without a session bus
        QTimer::singleShot(0, [&mediaControls, &screenAwake] {
            mediaControls = MediaControls::Start();
            screenAwake = std::make_unique<ScreenAwake>();
        });
        application.Run();
    });
}
