#pragma once
// The start-up sequence, shared by the program and the tests that run it.
#include "platform/Application.h"
#include "platform/MediaDevice.h"

#include <string>

struct StartUpOptions {
    orvo::MediaDevice::Options Device;
};

// Creates the seven windows once, in their fixed order: the main window
// first, so that closing it ends the program; the video window next, whose
// menu and panel the main window's layout names; the settings dialog before
// the subtitle window, whose creation reads its sample.
void CreateWindows(orvo::forms::Application& application, const StartUpOptions& options = {});

// Once the loop runs and the windows can show a picture: the open command on
// the file, as if accepted in the main window's open dialog, then play. A
// failure is the open's own error box; the program runs on.
void OpenAndPlayOnceRunning(const std::string& path);
