/*
 * Parses a RIFF/WAVE file by walking its chunks: it keeps the format of the fmt chunk and returns
 * the 16-bit samples of the first data chunk after it. The helpers split the samples into runs of
 * zero and non-zero values, and measure a run's frequency from its interpolated zero crossings.
 */
#include "support_Wav.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace SoundTest {

namespace {
std::uint32_t Le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // b[3] is widened to 32 bits before shifting by 24, so the top byte does not go through a
    // signed int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
}
std::uint16_t Le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(b[0] | (b[1] << 8));
}
} // namespace

RWav ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Twelve bytes is the RIFF header: its id, its size and the WAVE tag; the chunks start after
    // it.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a WAV file: " + path);
    RWav wav;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::string id = bytes.substr(pos, 4);
        std::size_t size = Le32(bytes.data() + pos + 4);
        const std::size_t body = pos + 8;
        // A writer that was not closed properly leaves the data size open: take what is there.
        if (size > bytes.size() - body)
            size = bytes.size() - body;
        // In the format chunk, the format code is at offset 0, channels at 2, sample rate at 4 and
        // bits per sample at 14.
        if (id == "fmt " && size >= 16) {
            if (Le16(bytes.data() + body) != 1)
                throw std::runtime_error("not PCM");
            wav.Channels = Le16(bytes.data() + body + 2);
            wav.SampleRate = int(Le32(bytes.data() + body + 4));
            wav.BitsPerSample = Le16(bytes.data() + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || wav.BitsPerSample != 16)
                throw std::runtime_error("unexpected sample format");
            // An odd byte count drops the last byte: 7 bytes give 3 samples.
            wav.Samples.resize(size / 2);
            std::memcpy(wav.Samples.data(), bytes.data() + body, wav.Samples.size() * 2);
            return wav;
        }
        // Chunks are padded to an even length: a 5-byte chunk's successor starts at body + 6.
        pos = body + size + (size & 1);
    }
    throw std::runtime_error("no data chunk");
}

// For samples {0, 0, 3, -2, 0} the runs are {0,2,silent}, {2,2,sound} and {4,1,silent}.
std::vector<RSegment> SplitIntoSegments(const std::vector<std::int16_t>& samples) {
    std::vector<RSegment> segments;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool silent = samples[i] == 0;
        if (segments.empty() || segments.back().Silent != silent)
            segments.push_back({i, 0, silent});
        ++segments.back().Length;
    }
    return segments;
}

double MeasureFrequency(const std::vector<std::int16_t>& samples, std::size_t start,
                        std::size_t length, int sampleRate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = start; i + 1 < start + length; ++i) {
        const double a = samples[i], b = samples[i + 1];
        // Zero counts as non-negative, so moving from 0 down to a negative value is a crossing.
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) {
            // For a = 100 and b = -300, the crossing lies a quarter of the way: at = i + 0.25.
            const double at = double(i) + a / (a - b);
            if (crossings == 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // Fewer than three crossings give less than one whole period, which is reported as 0.
    if (crossings < 3)
        return 0;
    // Two crossings per period.
    return (crossings - 1) / 2.0 / ((last - first) / sampleRate);
}

} // namespace SoundTest
