#pragma once
// The start-up sequence, shared by the program and the tests that run it.
#include "platform/forms/Application.h"
#include "platform/media/MediaDevice.h"

#include <string>

struct StartUpOptions {
    orvo::MediaDevice::Options Device;
};

// Creates the seven windows once, in their fixed order: the main window
// first, so that closing it ends the program; the video window next, whose
// menu and panel the main window's layout names; the settings dialog before
// the subtitle window, whose creation reads its sample.
void CreateWindows(orvo::forms::Application& application, const StartUpOptions& options = {});

// The engine made ready for the first open (MediaDevice::PrepareEngine) with
// the options the windows are made with: at once, with a file to open; or
// after the main window has been painted, at idle priority, so that an empty
// start is not slowed and the engine is ready when the user picks a file.
void PrepareEngineNow(const StartUpOptions& options);
void PrepareEngineOnceShown(const StartUpOptions& options);

// Once the loop runs and the windows can show a picture: the open command on
// the file, as if accepted in the main window's open dialog, then play. A
// failure is the open's own error box; the program runs on.
void OpenAndPlayOnceRunning(const std::string& path);
