/*
 * Steps the player's speed and volume and turns values into the Russian words shown over the
 * picture. No function keeps state between calls. StepVolume and VolumeWord both round through
 * Percent, so the figure shown is the one the next step starts from.
 */
#include "common/PlayerSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace orvo {

namespace {

// Must stay in ascending order, with kMinSpeed and kMaxSpeed at its ends: NextSpeed returns the
// first match of its scan.
constexpr double kSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
// Speeds this close count as the same step.
constexpr double kSame = 1e-6;

}  // namespace

double NextSpeed(double current, int direction) {
    if (!std::isfinite(current)) current = 1.0;
    current = std::clamp(current, kMinSpeed, kMaxSpeed);
    if (direction > 0) {
        // From 1.1 this gives 1.25; from 1.25 itself kSame skips the equal step and gives 1.5.
        for (const double s : kSpeeds)
            if (s > current + kSame) return s;
        return kMaxSpeed;
    }
    if (direction < 0) {
        for (auto it = std::rbegin(kSpeeds); it != std::rend(kSpeeds); ++it)
            if (*it < current - kSame) return *it;
        return kMinSpeed;
    }
    return current;
}

int Percent(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    // Clamping first keeps lround's result within 0 to 100.
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
}

double StepVolume(double current, int steps) {
    const long percent = Percent(current) + long(steps) * kVolumeStepPercent;
    return double(std::clamp(percent, 0L, 100L)) / 100;
}

std::string RussianDecimal(double value) {
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text(buffer);
    // Not the locale's: the separator must be a comma whatever LC_NUMERIC says.
    const std::size_t dot = text.find_first_of(".,");
    if (dot == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    // Stripping zeros stops at the separator, so 10.00 has become "10." and loses its point here,
    // while 1.50 has become "1.5" and gets a comma.
    if (text.back() == '.' || text.back() == ',') text.pop_back();
    else text[dot] = ',';
    return text == "-0" ? "0" : text;
}

std::string ClockText(double seconds) {
    const long long whole = std::isfinite(seconds) && seconds > 0 ? (long long)std::floor(seconds) : 0;
    const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    char buffer[64];
    if (h > 0)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", m, s);
    return buffer;
}

std::string PositionText(int position, int length, double unitsPerSecond) {
    // The negated test also catches NaN, which a plain <= 0 would let through.
    if (!(unitsPerSecond > 0)) unitsPerSecond = 1000;
    return ClockText(position / unitsPerSecond) + " / " + ClockText(length / unitsPerSecond);
}

// The sound stays off: the volume alone would read as if it were heard.
std::string VolumeWord(double volume, bool muted) {
    return "Громкость: " + std::to_string(Percent(volume)) + " %" + (muted ? ", звук выключен" : "");
}

std::string MuteWord(bool muted) { return muted ? "Звук выключен" : "Звук включён"; }

std::string DeinterlaceWord(bool on) { return on ? "Чересстрочность: убрана" : "Чересстрочность: как в файле"; }

std::string SpeedWord(double speed) { return "Скорость: " + RussianDecimal(speed) + "×"; }

double WordSize(double leastPixels, int pictureHeight) {
    if (pictureHeight <= 0 || !std::isfinite(leastPixels)) return kWordSize;
    // With leastPixels 36 and a picture 360 high this is 36 * 720 / 360 + 6 = 78; at 720 high it
    // is 42, so kWordSize wins.
    return std::max(kWordSize, leastPixels * kEngineHeight / pictureHeight + 2 * kWordBorder);
}

std::string CueDelayText(int ms) {
    const std::string sign = ms < 0 ? "−" : ms > 0 ? "+" : "";
    // The sign is already chosen, so abs keeps RussianDecimal from adding a hyphen of its own.
    return sign + RussianDecimal(std::abs(ms) / 1000.0) + " с";
}

std::string CueDelayWord(int ms) { return "Субтитры: " + CueDelayText(ms); }

}  // namespace orvo
