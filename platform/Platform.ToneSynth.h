// The samples of one tone or pause: 16-bit signed mono at a fixed rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace WrenPlatform {

class TToneSynth {
public:
    static constexpr int SampleRate = 48000;
    static constexpr int Amplitude = 11000; // about -9.5 dB of full scale: clear, not harsh

    // frequencyHz <= 0 (or one the rate cannot carry) gives silence; durationMs <= 0 no samples.
    TToneSynth(int frequencyHz, int durationMs);

    std::int64_t TotalSamples() const { return FTotal; }
    bool Done() const { return FNext >= FTotal; }

    // Writes the next samples into out; returns how many were written, 0 once the tone is over.
    std::size_t Render(std::span<std::int16_t> out);

private:
    double SampleAt(std::int64_t index) const;

    int FFrequency;
    std::int64_t FTotal;
    std::int64_t FRamp;
    std::int64_t FNext = 0;
};

} // namespace WrenPlatform
