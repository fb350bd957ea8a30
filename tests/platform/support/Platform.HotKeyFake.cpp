/*
 * Grab refuses everything while Unavailable is set, then any combination listed in Taken, each
 * time with a reason in whyNot; any other combination is added to Grabbed.
 */
#include "Platform.HotKeyFake.h"

namespace WrenPlatform {

bool TFakeHotKeys::Grab(unsigned modifiers, unsigned virtualKey, std::u16string& whyNot) {
    if (Unavailable) {
        whyNot = u"the desktop session offers no global keys";
        return false;
    }
    if (Taken.contains({modifiers, virtualKey})) {
        whyNot = u"another program has grabbed it";
        return false;
    }
    Grabbed.insert({modifiers, virtualKey});
    return true;
}

} // namespace WrenPlatform
