/*
 * Tests TToneSynth, which turns a frequency in Hz and a duration in milliseconds into 16-bit
 * samples with a fade at both ends. Callers pull the samples through Render in buffers of any size
 * until it returns zero. The lengths seen here imply 48 samples per millisecond: 50 ms gives 2400
 * samples. Frequencies that cannot be played give exact silence of the full length.
 */
#include "Platform.ToneSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using WrenPlatform::TToneSynth;

// Render fills at most buffer.size() samples and returns how many it wrote, with 0 meaning the
// tone is over; 333 does not divide 2400, so the last buffer is only partly filled.
std::vector<std::int16_t> RenderAll(TToneSynth& synth, std::size_t chunk = 333) {
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> buffer(chunk);
    while (std::size_t n = synth.Render(buffer))
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
    return all;
}

TEST(ToneSynthTest, ToneHasExactLengthNoZeroSampleAndItsPitch) {
    TToneSynth synth(700, 50);
    const auto samples = RenderAll(synth);
    ASSERT_EQ(samples.size(), 2400u);
    EXPECT_TRUE(synth.Done());
    int crossings = 0;
    int peak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NE(samples[i], 0) << "sample " << i;
        peak = std::max(peak, std::abs(int(samples[i])));
        if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // 700 Hz for 0.05 s is 35 periods, or 70 sign changes; the 70th falls on the end and cannot be
    // counted, which leaves 69.
    EXPECT_EQ(crossings, 69); // 35 periods in 50 ms; the last crossing falls on the end
    EXPECT_LE(peak, TToneSynth::Amplitude);
    EXPECT_GT(peak, TToneSynth::Amplitude * 9 / 10);
    // Faded in and out: the edges are quiet.
    EXPECT_LT(std::abs(samples.front()), 50);
    EXPECT_LT(std::abs(samples.back()), 50);
}

TEST(ToneSynthTest, PausesAndUnplayableFrequenciesAreExactSilence) {
    // SampleRate / 2 is the highest frequency the sample rate can carry; it, anything above it,
    // zero and negative values all render as zeros, while the length still follows the duration (5
    // ms gives 240 samples).
    for (int frequency : {0, -5, TToneSynth::SampleRate / 2, 100000}) {
        TToneSynth synth(frequency, 5);
        const auto samples = RenderAll(synth);
        ASSERT_EQ(samples.size(), 240u) << frequency;
        for (auto s : samples)
            ASSERT_EQ(s, 0) << frequency;
    }
}

TEST(ToneSynthTest, NonPositiveDurationGivesNoSamples) {
    for (int duration : {0, -1}) {
        TToneSynth synth(440, duration);
        EXPECT_TRUE(synth.Done());
        EXPECT_TRUE(RenderAll(synth).empty());
    }
}

TEST(ToneSynthTest, VeryShortToneStillFadesWithoutSilentSamples) {
    TToneSynth synth(1000, 1);
    const auto samples = RenderAll(synth, 7);
    // One millisecond gives 48 samples, read here in buffers of 7 to test rendering in many small
    // pieces.
    ASSERT_EQ(samples.size(), 48u);
    for (auto s : samples)
        EXPECT_NE(s, 0);
}

} // namespace
