/*
 * Records every Sleep request, and only positive ones advance Now.
 */
#include "Platform.ClockFake.h"

namespace WrenPlatform {

void TFakeClock::Sleep(std::int64_t ms) {
    Sleeps.push_back(ms);
    if (ms > 0)
        Now += ms;
}

} // namespace WrenPlatform
