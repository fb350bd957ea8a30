// Hot keys for tests: the test says which combinations other programs hold and presses keys.
#pragma once

#include "Platform.HotKeyBase.h"

#include <set>
#include <utility>

namespace WrenPlatform {

class TFakeHotKeys : public THotKeysBase {
public:
    ~TFakeHotKeys() override { UnregisterAll(); }

    // The user presses the combination: its window receives a THotKeyEvent when one is
    // registered for it (returns whether one is).
    bool Press(unsigned modifiers, unsigned virtualKey) {
        return Deliver(modifiers & ModifierMask, virtualKey);
    }

    // The desktop answers late, as a desktop portal does: the reach report hears it.
    using THotKeysBase::ReportReach;
    // What DescribeHotKey said of id.
    using THotKeysBase::Description;

    // Combinations (modifiers, virtual key) other programs hold: registering them fails.
    std::set<std::pair<unsigned, unsigned>> Taken;
    // A session without global keys: every registration fails.
    bool Unavailable = false;
    // The combinations taken from the system now.
    std::set<std::pair<unsigned, unsigned>> Grabbed;

protected:
    bool Grab(unsigned modifiers, unsigned virtualKey, std::u16string& whyNot) override;
    void Ungrab(unsigned modifiers, unsigned virtualKey) override {
        Grabbed.erase({modifiers, virtualKey});
    }
};

} // namespace WrenPlatform
