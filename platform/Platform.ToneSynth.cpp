#include "Platform.ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace WrenPlatform {

namespace {
// A short raised-cosine fade at both ends keeps the tone free of clicks.
constexpr std::int64_t FadeSamples = TToneSynth::SampleRate / 1000; // 1 ms
} // namespace

TToneSynth::TToneSynth(int frequencyHz, int durationMs)
    : FFrequency(frequencyHz > 0 && frequencyHz < SampleRate / 2 ? frequencyHz : 0),
      FTotal(durationMs > 0 ? std::int64_t(durationMs) * SampleRate / 1000 : 0),
      FRamp(std::min(FadeSamples, FTotal / 2)) {}

double TToneSynth::SampleAt(std::int64_t index) const {
    // Half a sample of phase offset: no sample of a tone falls on a zero of the sine.
    const double t = (double(index) + 0.5) / SampleRate;
    double value = Amplitude * std::sin(2.0 * std::numbers::pi * FFrequency * t);
    const std::int64_t fromEdge = std::min(index, FTotal - 1 - index);
    if (fromEdge < FRamp) {
        const double s = std::sin(std::numbers::pi / 2 * (double(fromEdge) + 0.5) / double(FRamp));
        value *= s * s;
    }
    return value;
}

std::size_t TToneSynth::Render(std::span<std::int16_t> out) {
    const std::size_t count = std::size_t(std::min<std::int64_t>(FTotal - FNext, out.size()));
    for (std::size_t i = 0; i < count; ++i) {
        if (FFrequency == 0) {
            out[i] = 0;
            continue;
        }
        const double value = SampleAt(FNext + std::int64_t(i));
        auto sample = std::int16_t(std::lround(value));
        // Pauses are exact zeros and a tone never is, so tone boundaries stay sample-exact in
        // the stream; one step of amplitude is far below hearing.
        if (sample == 0)
            sample = value < 0 ? -1 : 1;
        out[i] = sample;
    }
    FNext += std::int64_t(count);
    return count;
}

} // namespace WrenPlatform
