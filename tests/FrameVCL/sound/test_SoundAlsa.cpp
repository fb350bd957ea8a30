// The tones as they reach ALSA: the default device of this test's configuration is a WAV writer
// over the null device, so every sample that would have sounded is measured from the file.
#include "support_Wav.h"

#include "Platform.ToneAlsa.h"
#include "WrenVcl.Common.Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using WrenPlatform::TAlsaTonePlayer;
using WrenPlatform::TonePlayerService;
using TPlayerGuard = WrenPlatform::TScopedService<WrenPlatform::ITonePlayer>;
using namespace SoundTest;

// The WAV file must carry this rate. At 48 samples per millisecond, the 50 ms first tone of the
// error beep is 2400 samples.
constexpr int Rate = 48000;
constexpr std::size_t SamplesPerMs = Rate / 1000;

class SoundAlsaTest : public ::testing::Test {
protected:
    // Runs once, before any test opens an audio device. The configuration replaces ALSA's default
    // device with a file plugin that writes WAV next to this configuration and discards the audio
    // through a null device.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/snipcase-sound-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array rather
        // than a string literal.
        Folder = mkdtemp(pattern);
        WavPath = Folder / "tones.wav";
        const fs::path config = Folder / "asound.conf";
        std::ofstream(config) << "pcm.!default {\n"
                                 "    type file\n"
                                 "    slave.pcm \"discard\"\n"
                                 "    file \""
                              << WavPath.string()
                              << "\"\n"
                                 "    format \"wav\"\n"
                                 "}\n"
                                 "pcm.discard {\n"
                                 "    type null\n"
                                 "}\n";
        // Read by ALSA when the first device is opened in this process.
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    }
    // Removes the configuration and the last recording together with their folder.
    static void TearDownTestSuite() { fs::remove_all(Folder); }

    // Each test reads only its own samples. The test without a device also relies on there being
    // no file at the start.
    void SetUp() override { fs::remove(WavPath); }

    // Runs play with a fresh player installed; the player is gone (and the file complete) after.
    template <class F> static RWav Record(F play) {
        {
            // The player and its guard live only in this block. The guard goes first, so the
            // service never points at a destroyed player, and the file is read only after both are
            // gone.
            TAlsaTonePlayer player;
            TPlayerGuard guard(TonePlayerService(), player);
            play();
        }
        RWav wav = ReadWav(WavPath.string());
        EXPECT_EQ(wav.SampleRate, Rate);
        EXPECT_EQ(wav.Channels, 1);
        return wav;
    }

    // Converts samples to milliseconds and allows a 2 % error, for example 2400 samples give 50 ms
    // with 1 ms either way.
    static void ExpectLength(std::size_t samples, double expectedMs) {
        EXPECT_NEAR(double(samples) / SamplesPerMs, expectedMs, expectedMs * 0.02);
    }
    // The frequency is measured only over the given window, within 2 %, so 700 Hz may read 686 to
    // 714.
    static void ExpectTone(const RWav& wav, std::size_t start, std::size_t length, double hz) {
        EXPECT_NEAR(MeasureFrequency(wav.Samples, start, length, Rate), hz, hz * 0.02)
            << "tone starting at sample " << start;
    }

    static inline fs::path Folder;
    static inline fs::path WavPath;
};

// A single error beep splits into exactly three runs: a 700 Hz tone, a 5 ms silence and a 400 Hz
// tone.
TEST_F(SoundAlsaTest, ErrorBeepSoundsTwoTonesWithAnExactPause) {
    const RWav wav = Record([] { WrenVcl::ErrorBeep(); });
    const auto segments = SplitIntoSegments(wav.Samples);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_FALSE(segments[0].Silent);
    ExpectLength(segments[0].Length, 50);
    ExpectTone(wav, segments[0].Start, segments[0].Length, 700);
    EXPECT_TRUE(segments[1].Silent);
    ExpectLength(segments[1].Length, 5);
    EXPECT_FALSE(segments[2].Silent);
    ExpectLength(segments[2].Length, 110);
    ExpectTone(wav, segments[2].Start, segments[2].Length, 400);
}

TEST_F(SoundAlsaTest, ErrorBeepsInQuickSuccessionFollowOneAnotherWhole) {
    const RWav wav = Record([] {
        WrenVcl::ErrorBeep();
        WrenVcl::ErrorBeep();
    });
    // Tone, pause, the first signal's last tone joined to the second signal's first, pause, tone.
    const std::size_t signal = (50 + 5 + 110) * SamplesPerMs;
    // Each signal is 165 ms, or 7920 samples, so two signals of exactly 15840 samples leave no gap
    // and no overlap between them.
    ASSERT_EQ(wav.Samples.size(), 2 * signal);
    const auto segments = SplitIntoSegments(wav.Samples);
    ASSERT_EQ(segments.size(), 5u);
    // The tones are checked at fixed offsets of 0 and 7920 rather than by segment, because the
    // middle segment holds two tones.
    for (std::size_t second : {std::size_t(0), signal}) {
        ExpectTone(wav, second, 50 * SamplesPerMs, 700);
        ExpectTone(wav, second + 55 * SamplesPerMs, 110 * SamplesPerMs, 400);
    }
    EXPECT_TRUE(segments[1].Silent);
    EXPECT_TRUE(segments[3].Silent);
    // The second pause starts 2400 samples into the second signal, at sample 10320.
    EXPECT_EQ(segments[3].Start, signal + 50 * SamplesPerMs);
}

// The wall-clock check shows that PlayBeep blocks for the length of its tone, not just that the
// tone was written.
TEST_F(SoundAlsaTest, PlayBeepReturnsOnlyAfterItsTone) {
    const auto started = std::chrono::steady_clock::now();
    const RWav wav = Record([] { WrenVcl::PlayBeep(400, 30); });
    // 30 ms of audio is 1440 samples.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
    ExpectLength(wav.Samples.size(), 30);
    ExpectTone(wav, 0, wav.Samples.size(), 400);
}

// The player is used directly, without being installed as the service, on a device name that
// cannot be opened.
TEST_F(SoundAlsaTest, WithoutADeviceTonesAreSilentQuietAndTakeTheirLength) {
    ::testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    {
        TAlsaTonePlayer player("snipcase_no_such_device");
        player.PlayTone(400, 30);
        player.PlayTone(700, 30);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // A missing device produces no diagnostics on stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Both tones still take their 30 ms each, so callers that time on them are unaffected.
    EXPECT_GE(elapsed, std::chrono::milliseconds(60));
    EXPECT_LT(elapsed, std::chrono::seconds(5)); // a generous bound: no retries, no waiting
    // Nothing is written through the default device either.
    EXPECT_FALSE(fs::exists(WavPath));
}

} // namespace
