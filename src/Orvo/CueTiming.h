#pragma once
// The cue step the tick ends with, and the cue index a seek starts from.
#include <optional>
#include <string_view>

// Positions are taken as the subtitles' delay makes them: a cue due at a
// frame is shown that many frames later.
// Shows or clears the cue at CueIndex for the position, advances CueIndex
// past a cue that has ended, sizes the subtitle window to its text and, with
// automatic placement, centres it over the bottom of the video window.
// A cue whose numbers are not integers is reported once; after that such
// cues are passed over, one a tick, until the report is reset.
void CueStep(int position);

// Steps 7 to 9 of the cue step: the text shown, the window sized to it
// and, with automatic placement, centred over the bottom of the video window.
void ShowCueText(std::string_view text);

// Called by a load and by play: the next bad cue is reported again.
void ResetCueErrorReport();

// The first cue whose end is at least the position.
std::optional<int> ResyncCueIndex(int position);
