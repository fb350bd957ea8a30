#include "Platform.ToneAlsa.h"

#include "Platform.ToneSynth.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace WrenPlatform {

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr unsigned LatencyUs = 100'000;    // the device buffer: short enough to keep tones prompt
constexpr auto IdleRelease = 2s;           // the device is released after this long without tones
constexpr auto RetryOpenAfter = 5s;        // a failed open is not retried sooner
constexpr auto StalledDeviceLimit = 2s;    // a device that takes no samples this long is given up
constexpr std::int64_t MaxQueuedMs = 3000; // tones beyond this backlog are dropped, not delayed
constexpr std::size_t ChunkSamples = 480;  // 10 ms

struct RToneItem {
    int Frequency;
    int DurationMs;
};

// ALSA prints its diagnostics on stderr; a missing sound device is normal for this program.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void InstallQuietErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

snd_pcm_t* OpenDevice(const std::string& name) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    bool ok = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                 TToneSynth::SampleRate, 1, LatencyUs) >= 0;
    // Start with the first sample: by default playback waits for a full buffer, which would hold a
    // short tone back until the next one comes.
    snd_pcm_sw_params_t* sw = nullptr;
    if (ok && snd_pcm_sw_params_malloc(&sw) >= 0) {
        ok = snd_pcm_sw_params_current(pcm, sw) >= 0 &&
             snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) >= 0 &&
             snd_pcm_sw_params(pcm, sw) >= 0;
        snd_pcm_sw_params_free(sw);
    } else {
        ok = false;
    }
    if (!ok) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Lets the samples already written finish sounding, then closes. Waiting for the delay ourselves
// avoids the sound server's drain, which can take far longer than the tone.
void CloseDevice(snd_pcm_t* pcm) {
    const auto deadline = TClock::now() + 1s;
    while (TClock::now() < deadline && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0)
            break;
        const auto left = std::chrono::milliseconds(delay * 1000 / TToneSynth::SampleRate + 1);
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, 20ms));
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
}

// Writes all samples of one tone; false when the device failed and should be released.
bool WriteTone(snd_pcm_t* pcm, const RToneItem& item) {
    TToneSynth synth(item.Frequency, item.DurationMs);
    std::array<std::int16_t, ChunkSamples> chunk{};
    while (!synth.Done()) {
        std::size_t left = synth.Render(chunk);
        const std::int16_t* next = chunk.data();
        auto lastProgress = TClock::now();
        while (left > 0) {
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm, next, left);
            if (written >= 0) {
                next += written;
                left -= std::size_t(written);
                lastProgress = TClock::now();
                continue;
            }
            if (written == -EAGAIN) {
                if (TClock::now() - lastProgress > StalledDeviceLimit)
                    return false;
                const int ready = snd_pcm_wait(pcm, 100);
                if (ready < 0 && snd_pcm_recover(pcm, ready, 1) < 0)
                    return false;
                continue;
            }
            // An underrun between tones is expected: the stream simply starts again.
            if (snd_pcm_recover(pcm, int(written), 1) < 0)
                return false;
        }
    }
    return true;
}

} // namespace

struct TAlsaTonePlayer::TImpl {
    std::string Device;
    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<RToneItem> Queue;
    std::int64_t QueuedMs = 0;
    bool Stopping = false;
    std::thread Worker;

    void Submit(int frequency, int durationMs) {
        if (durationMs <= 0)
            return;
        const auto ends = TClock::now() + std::chrono::milliseconds(durationMs);
        {
            std::lock_guard lock(Mutex);
            // A device that stopped taking samples must not make the backlog grow without end.
            if (QueuedMs + durationMs <= MaxQueuedMs) {
                Queue.push_back({frequency, durationMs});
                QueuedMs += durationMs;
                Wake.notify_one();
            }
        }
        std::this_thread::sleep_until(ends);
    }

    void Run() {
        snd_pcm_t* pcm = nullptr;
        TClock::time_point lastFailedOpen{};
        bool everFailed = false;
        std::unique_lock lock(Mutex);
        for (;;) {
            if (Queue.empty()) {
                if (Stopping)
                    break;
                const auto hasWork = [this] { return !Queue.empty() || Stopping; };
                if (!pcm) {
                    Wake.wait(lock, hasWork);
                } else if (!Wake.wait_for(lock, IdleRelease, hasWork)) {
                    lock.unlock();
                    CloseDevice(pcm);
                    pcm = nullptr;
                    lock.lock();
                }
                continue;
            }
            const RToneItem item = Queue.front();
            Queue.pop_front();
            lock.unlock();
            if (!pcm && (!everFailed || TClock::now() - lastFailedOpen >= RetryOpenAfter)) {
                pcm = OpenDevice(Device);
                if (!pcm) {
                    everFailed = true;
                    lastFailedOpen = TClock::now();
                }
            }
            if (pcm && !WriteTone(pcm, item)) {
                snd_pcm_drop(pcm);
                snd_pcm_close(pcm);
                pcm = nullptr;
            }
            lock.lock();
            QueuedMs -= item.DurationMs;
        }
        lock.unlock();
        if (pcm)
            CloseDevice(pcm);
    }
};

TAlsaTonePlayer::TAlsaTonePlayer(std::string deviceName) : FImpl(std::make_unique<TImpl>()) {
    InstallQuietErrorHandler();
    FImpl->Device = std::move(deviceName);
    FImpl->Worker = std::thread([impl = FImpl.get()] { impl->Run(); });
}

TAlsaTonePlayer::~TAlsaTonePlayer() {
    {
        std::lock_guard lock(FImpl->Mutex);
        FImpl->Stopping = true;
    }
    FImpl->Wake.notify_one();
    FImpl->Worker.join();
}

void TAlsaTonePlayer::PlayTone(int frequencyHz, int durationMs) {
    FImpl->Submit(frequencyHz, durationMs);
}

void TAlsaTonePlayer::PlayPause(int durationMs) {
    FImpl->Submit(0, durationMs);
}

} // namespace WrenPlatform
