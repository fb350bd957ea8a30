// Reading and measuring the 16-bit mono WAV files that the test ALSA device writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SoundTest {

struct RWav {
    int SampleRate = 0;
    int Channels = 0;
    int BitsPerSample = 0;
    std::vector<std::int16_t> Samples;
};

// Throws std::runtime_error when the file is not a PCM WAV file.
RWav ReadWav(const std::string& path);

// A run of samples that are all zero (Silent) or all non-zero.
struct RSegment {
    std::size_t Start;
    std::size_t Length;
    bool Silent;
};
std::vector<RSegment> SplitIntoSegments(const std::vector<std::int16_t>& samples);

// Frequency from the zero crossings between first and last, each placed by linear interpolation.
double MeasureFrequency(const std::vector<std::int16_t>& samples, std::size_t start,
                        std::size_t length, int sampleRate);

} // namespace SoundTest
