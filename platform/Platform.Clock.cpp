/*
 * Implements the system clock on steady_clock and keeps it in a service slot that tests can
 * replace.
 */
#include "Platform.Clock.h"

#include <chrono>
#include <thread>

namespace WrenPlatform {

std::int64_t TSystemClock::TickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSystemClock::Sleep(std::int64_t ms) {
    // The interface promises no wait for ms <= 0.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TServiceSlot<IClock>& ClockService() {
    // A function-local static: one slot for the process, built on first call.
    static TServiceSlot<IClock> slot(
        []() -> std::unique_ptr<IClock> { return std::make_unique<TSystemClock>(); });
    return slot;
}

} // namespace WrenPlatform
