// A clock for tests: time stands still until someone sleeps or the test advances it.
#pragma once

#include "Platform.Clock.h"

#include <vector>

namespace WrenPlatform {

class TFakeClock : public IClock {
public:
    std::int64_t TickMs() override { return Now; }
    void Sleep(std::int64_t ms) override;

    std::int64_t Now = 0;
    std::vector<std::int64_t> Sleeps; // every Sleep request, in order
};

} // namespace WrenPlatform
