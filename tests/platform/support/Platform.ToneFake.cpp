/*
 * Puts tones and pauses in one Events list in the order they are played; a pause is stored with
 * frequency 0.
 */
#include "Platform.ToneFake.h"

namespace WrenPlatform {

void TFakeTonePlayer::PlayTone(int frequencyHz, int durationMs) {
    Events.push_back({frequencyHz, durationMs});
}

void TFakeTonePlayer::PlayPause(int durationMs) {
    Events.push_back({0, durationMs});
}

} // namespace WrenPlatform
