// How long and how much the program's clipboard readers (the X11 watch, the Wayland snapshot
// thread and the reads on the interface thread) give an owner: one retry schedule and one set of
// limits for every reader.
//
// Retries: the first try gives the owner FirstRetryDelay to answer; after every unanswered try the
// reader waits as long as that try gave, and the next try gives twice as much. No new try starts
// once RetryPeriod has passed since the first (the time is looked at after each wait), so with
// 5 s the tries start at about 0, 30, 90, 210, 450, 930, 1890 and 3810 ms and the last ends by
// about 7.65 s.
//
// Limits of one read: an owner may answer in pieces, and each piece gives it the time of the try
// again; the whole read ends after ReadTimeLimit however the pieces come, and a text larger than
// ReadSizeLimit bytes (as the owner sends it) is not taken. Either way the read throws
// EClipboardReadLimit, which no retry follows.
#pragma once

#include "WrenCore.Errors.h"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace WrenPlatform {

inline constexpr std::chrono::milliseconds FirstRetryDelay{30};
inline constexpr std::chrono::milliseconds RetryPeriod{5000};

inline constexpr std::chrono::milliseconds ReadTimeLimit{30000};
inline constexpr std::size_t ReadSizeLimit = std::size_t{64} << 20;

// The limits a reader keeps to (tests make them small).
struct RReadLimits {
    std::chrono::milliseconds Time = ReadTimeLimit;
    std::size_t Size = ReadSizeLimit;
};

// A read that went past a limit. Not "cannot open clipboard": the owner answered, and asking
// again would take as long or as much again.
class EClipboardReadLimit : public WrenCore::Exception {
public:
    explicit EClipboardReadLimit(std::u16string_view reason);
    // "the copy is larger than 64 MB" and "the owner took longer than 30 s to send the copy".
    static EClipboardReadLimit TooLarge(const RReadLimits& Limits);
    static EClipboardReadLimit TooSlow(const RReadLimits& Limits);
};

// The tries of one read, by the schedule above.
class TRetrySchedule {
public:
    explicit TRetrySchedule(std::chrono::milliseconds Period = RetryPeriod) : FPeriod(Period) {}
    // How long the present try gives the owner, and how long the wait after it lasts.
    std::chrono::milliseconds Delay() const { return FDelay; }
    // After the wait: the next try's delay. False when Elapsed (since the first try started) is
    // past the period: no new try.
    bool Next(std::chrono::milliseconds Elapsed) {
        FDelay *= 2;
        return Elapsed <= FPeriod;
    }

private:
    std::chrono::milliseconds FPeriod;
    std::chrono::milliseconds FDelay = FirstRetryDelay;
};

} // namespace WrenPlatform
