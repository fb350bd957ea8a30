// Pure tones for the program's audible signals.
#pragma once

#include "Platform.ServiceSlot.h"

namespace WrenPlatform {

class ITonePlayer {
public:
    virtual ~ITonePlayer() = default;

    // Sounds a sine tone of frequencyHz for durationMs and returns once the tone has been handed
    // to the sound output and its duration has passed. Tones and pauses sound in the order they
    // were given and never overlap. A frequency the output cannot represent (zero, negative, at or
    // above half the sample rate) sounds as silence of the same length.
    virtual void PlayTone(int frequencyHz, int durationMs) = 0;

    // A pause in the same stream of tones: the gap between the tones around it is durationMs
    // long however late the output starts.
    virtual void PlayPause(int durationMs) = 0;
};

// The tone player in use: ALSA's "default" device unless a test installed another.
TServiceSlot<ITonePlayer>& TonePlayerService();

} // namespace WrenPlatform
