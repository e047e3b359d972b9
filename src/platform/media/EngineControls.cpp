// The player's own controls on the engine: the volume and the sound off,
// the speed, the deinterlacer, frame steps while paused, the frame shown written to a file,
// and a short text drawn by the engine into the frames.
//
// Volume, sound, speed and the deinterlacer belong to the device, not to a file: set before
// the first open they hold from it on, and every file keeps them.
#include "platform/media/MediaDevice.h"

#include "common/PlayerSteps.h"
#include "platform/media/PictureSetup.h"
#include "platform/media/VideoSurface.h"

#include <mpv/client.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace orvo {

namespace {

std::string EngineNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

}  // namespace

double MediaDevice::Volume() const { return volume_; }

void MediaDevice::SetVolume(double volume) {
    if (!std::isfinite(volume))
        return;
    volume_ = std::clamp(volume, 0.0, 1.0);
    ApplySound();
}

bool MediaDevice::Muted() const { return muted_; }

void MediaDevice::SetMuted(bool muted) {
    muted_ = muted;
    ApplySound();
}

// The volume and the sound off are the stream's own on the sound server, as
// the desktop's mixer shows them; the engine's own gain stands in only where
// the output has no such control (no output yet, or one without it). Asked
// again whenever the engine makes its output anew.
void MediaDevice::ApplySound() {
    if (!Core())
        return;
    const std::string percent = EngineNumber(volume_ * 100);
    const bool outputVolume = mpv_set_property_string(Core(), "ao-volume", percent.c_str()) >= 0;
    mpv_set_property_string(Core(), "volume", outputVolume ? "100" : percent.c_str());
    const bool outputMute = mpv_set_property_string(Core(), "ao-mute", muted_ ? "yes" : "no") >= 0;
    mpv_set_property_string(Core(), "mute", muted_ && !outputMute ? "yes" : "no");
}

double MediaDevice::Speed() const { return speed_; }

void MediaDevice::SetSpeed(double speed) {
    if (!std::isfinite(speed))
        return;
    speed_ = std::clamp(speed, kMinSpeed, kMaxSpeed);
    if (Core())
        mpv_set_property_string(Core(), "speed", EngineNumber(speed_).c_str());
}

bool MediaDevice::Deinterlaced() const { return deinterlace_; }

// The open file's chain has the deinterlacer in the state the device had at
// its open, so a toggle keeps the two alike; the engine shows the frame it
// stands on again through the chain as it is now.
void MediaDevice::SetDeinterlaced(bool on) {
    if (on == deinterlace_)
        return;
    deinterlace_ = on;
    if (Core() && open_ && hasVideo_) {
        const char* command[] = {"vf", "toggle", kDeinterlacerLabel, nullptr};
        mpv_command(Core(), command);
    }
}

// An exact seek to the next or the previous frame.
bool MediaDevice::StepFrame(int frames) {
    RequireOpen();
    if (!countsFrames_)
        return false;
    engine_.Drain();
    const int from = CachedPosition();
    const int to = std::clamp(from + frames, 0, std::max(length_ - 1, 0));
    return to != from && SeekPaused(to);
}

// The engine stays paused and, as after any seek, the device stands on the
// position it was sent to. The engine's own time is no guide there: on the
// last frames of a file with B-frames it may name an earlier one, or the end.
bool MediaDevice::SeekPaused(int position) {
    RequireOpen();
    engine_.Drain();
    if (mode_ != MediaMode::Paused || entryEnded_)
        return false;
    lastError_.clear();
    const int to = std::clamp(position, 0, std::max(length_ - 1, 0));
    const bool done = SeekTo(to);
    standing_ = true;
    standPosition_ = to;
    return done;
}

void MediaDevice::WriteFrame(const std::string& path) {
    RequireOpen();
    if (!hasVideo_)
        throw EMCIDeviceError("в файле нет изображения");
    // "video": the decoded picture at its own size, without the text over it.
    const char* command[] = {"screenshot-to-file", path.c_str(), "video", nullptr};
    const int rc = mpv_command(Core(), command);
    if (rc < 0)
        throw EMCIDeviceError(std::string("кадр не записывается (") + mpv_error_string(rc) + ")");
}

// Level 0 shows the text under the engine's OSD level of 0, at which nothing
// else of the engine's own ever appears over the picture.
void MediaDevice::ShowText(const std::string& text, int milliseconds) {
    if (!Core() || !open_ || !hasVideo_)
        return;
    SizeWordToOwnTexts();
    const std::string duration = std::to_string(milliseconds);
    const char* command[] = {"show-text", text.c_str(), duration.c_str(), "0", nullptr};
    mpv_command(Core(), command);
}

// The engine's letters shrink with the picture; on a small one they would
// be smaller than the program's own texts. They never are: the word is in
// the application's face and at least as tall, at every size the picture
// is drawn at (set again with each place of the picture, for a word that is
// up while it changes).
void MediaDevice::SizeWordToOwnTexts() {
    if (!Core() || !open_ || !hasVideo_)
        return;
    const QFont font = QGuiApplication::font();
    const VideoSurface* surface = Surface();
    const qreal ratio = surface ? surface->devicePixelRatioF() : 1.0;
    const int height = surface ? surface->DeviceSize(QSize(rect_.Right, rect_.Bottom)).height() : 0;
    // The engine's size is the line's, ascent and descent, as Qt's height is.
    const double size = WordSize(QFontMetricsF(font).height() * ratio, height);
    mpv_set_property_string(Core(), "osd-font", QFontInfo(font).family().toUtf8().constData());
    mpv_set_property_string(Core(), "osd-font-size", EngineNumber(size).c_str());
}

}  // namespace orvo
