// Tones through ALSA. A worker thread owns the device, so the sound system's start-up and drain
// latency never holds up the caller: a tone is handed over and the caller waits only its length.
#pragma once

#include "Platform.Tone.h"

#include <memory>
#include <string>

namespace WrenPlatform {

class TAlsaTonePlayer : public ITonePlayer {
public:
    // deviceName is an ALSA PCM name; the device is opened when a tone comes and released after
    // a while without tones. Without a usable device tones are silent and cost only their length.
    explicit TAlsaTonePlayer(std::string deviceName = "default");
    // Sounds what is still queued, then releases the device.
    ~TAlsaTonePlayer() override;

    void PlayTone(int frequencyHz, int durationMs) override;
    void PlayPause(int durationMs) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace WrenPlatform
