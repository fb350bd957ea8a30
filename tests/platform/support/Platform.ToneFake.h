// A tone player for tests: records what would have sounded and returns at once.
#pragma once

#include "Platform.Tone.h"

#include <vector>

namespace WrenPlatform {

struct RToneEvent {
    int Frequency; // 0 for a pause
    int DurationMs;
    bool operator==(const RToneEvent&) const = default;
};

class TFakeTonePlayer : public ITonePlayer {
public:
    void PlayTone(int frequencyHz, int durationMs) override;
    void PlayPause(int durationMs) override;

    std::vector<RToneEvent> Events;
};

} // namespace WrenPlatform
