#pragma once
// The steps of the player's keys: volume, speed and the seek, and how their
// values read on the picture.
#include <string>

namespace orvo {

inline constexpr double kMinSpeed = 0.5;
inline constexpr double kMaxSpeed = 2.0;
inline constexpr int kVolumeStepPercent = 5;
inline constexpr double kSeekStepSeconds = 5.0;

// The engine's text sizes are of a picture 720 pixels high, and scale with
// the picture: its word's line is kWordSize of those, and the dark outline
// around its letters, drawn over their edges, kWordBorder.
inline constexpr double kEngineHeight = 720;
inline constexpr double kWordSize = 55;
inline constexpr double kWordBorder = 3;

// The next speed of the ladder 0.5, 0.75, 1, 1.25, 1.5, 2 above (direction
// > 0) or below (< 0) the current one, which need not stand on the ladder
// (a desktop's controls set any); the end of the ladder stays where it is.
double NextSpeed(double current, int direction);

// The volume (0 to 1) moved by whole steps of 5 %, from the nearest whole
// percent, within 0 and 1.
double StepVolume(double current, int steps);

// A whole percent, rounded: 0.55 gives 55.
int Percent(double fraction);

// A number as Russian writes it: a decimal comma, no trailing zeros,
// at most two decimals ("1,5", "0,75", "2").
std::string RussianDecimal(double value);

// Seconds as a clock: M:SS under an hour ("0:05", "12:30"), H:MM:SS from
// one ("1:02:03"); negative or not finite gives "0:00".
std::string ClockText(double seconds);

// The position after a seek, with the file's length: "0:05 / 0:20". Both
// are in the device's units, unitsPerSecond of them a second.
std::string PositionText(int position, int length, double unitsPerSecond);

// The words the keys show over the picture.
std::string VolumeWord(double volume, bool muted = false);
std::string MuteWord(bool muted);
std::string SpeedWord(double speed);
// The D key's, for interlaced frames deinterlaced or as the file has them.
std::string DeinterlaceWord(bool on);

// The word's size in the engine's units on a picture pictureHeight pixels
// high: kWordSize, or more where that would draw its line, less the outline
// above and below, lower than leastPixels.
double WordSize(double leastPixels, int pictureHeight);

// The subtitles' delay as the word over the picture says it, with a real
// minus sign: "−0,1 с", "+1,5 с", "0 с".
std::string CueDelayText(int ms);
// The word the Z and X keys show: "Субтитры: −0,1 с".
std::string CueDelayWord(int ms);

}  // namespace orvo
