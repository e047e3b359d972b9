#pragma once
// The cue step the tick ends with, and the cue index a seek starts from.
#include <optional>

// Positions are taken as the subtitles' delay makes them: a cue due at a
// frame is shown that many frames later.
// Shows or clears the cue at CueIndex for the position, advances CueIndex
// past a cue that has ended, sizes the subtitle window to its text and, with
// automatic placement, centres it over the bottom of the video window.
// A cue whose numbers are not integers is reported once; after that such
// cues are passed over, one a tick, until the report is reset.
void CueStep(int position);

// Called by a load and by play: the next bad cue is reported again.
void ResetCueErrorReport();

// The first cue whose end is at least the position.
std::optional<int> ResyncCueIndex(int position);
