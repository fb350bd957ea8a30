/*
 * Checks that ErrorBeep and PlayBeep reach the fake tone player as events in order, ErrorBeep
 * giving three and PlayBeep one.
 */
#include "Platform.ToneFake.h"
#include "WrenVcl.Common.Sound.h"

#include <gtest/gtest.h>

namespace {

using WrenPlatform::RToneEvent;

TEST(SoundTest, SignalsSoundTheirTonesInOrder) {
    WrenPlatform::TFakeTonePlayer tones;
    WrenPlatform::TScopedService guard(WrenPlatform::TonePlayerService(), tones);
    WrenVcl::ErrorBeep();
    WrenVcl::PlayBeep(400, 30);
    const std::vector<RToneEvent> expected{{700, 50}, {0, 5}, {400, 110}, {400, 30}};
    EXPECT_EQ(tones.Events, expected);
}

} // namespace
