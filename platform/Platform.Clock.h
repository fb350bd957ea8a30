// Millisecond ticks and a blocking sleep, replaceable so that waiting loops can be tested on a
// clock that only moves when they sleep.
#pragma once

#include "Platform.ServiceSlot.h"

#include <cstdint>

namespace WrenPlatform {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds from an arbitrary start; never goes backwards.
    virtual std::int64_t TickMs() = 0;
    // Blocks the calling thread for at least ms milliseconds (nothing for ms <= 0).
    virtual void Sleep(std::int64_t ms) = 0;
};

// The monotonic system clock.
class TSystemClock : public IClock {
public:
    std::int64_t TickMs() override;
    void Sleep(std::int64_t ms) override;
};

// The clock in use: the system clock unless a test installed another.
TServiceSlot<IClock>& ClockService();

} // namespace WrenPlatform
