#include "WrenVcl.Common.Sound.h"

#include "Platform.Tone.h"

namespace WrenVcl {

void PlayBeep(int Frequency, int Duration) {
    WrenPlatform::TonePlayerService().Get().PlayTone(Frequency, Duration);
}

void ErrorBeep() {
    // One player for the whole signal, so that its parts share one stream and the pause between
    // the tones is exact.
    WrenPlatform::ITonePlayer& player = WrenPlatform::TonePlayerService().Get();
    player.PlayTone(700, 50);
    player.PlayPause(5);
    player.PlayTone(400, 110);
}

} // namespace WrenVcl
