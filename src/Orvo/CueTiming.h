#pragma once
// The cue step the tick ends with, and the cue index a seek starts from.
#include <optional>

// Shows or clears the cue at CueIndex for the position, advances CueIndex
// past a cue that has ended, sizes the subtitle window to its text and, with
// automatic placement, centres it over the bottom of the video window.
void CueStep(int position);

// The first cue whose end is at least the position.
std::optional<int> ResyncCueIndex(int position);
