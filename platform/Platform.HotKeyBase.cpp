/*
 * Keeps the registrations that every hot-key service shares and checks a combination before the
 * system is asked for it. RegisterHotKey masks the modifiers and rejects a missing window, an
 * unmappable key or a duplicate; only then does it call the service's Grab. UnregisterHotKey and
 * UnregisterAll call Ungrab for each registration they drop. When a service sees a press it calls
 * Deliver, which posts a THotKeyEvent to the window of the first matching registration.
 * Descriptions, the reach report and the verbose log are stored here for the services to use.
 */
#include "Platform.HotKeyBase.h"

#include <QCoreApplication>

#include <algorithm>

namespace WrenPlatform {

bool THotKeysBase::IsRegistered(unsigned modifiers, unsigned virtualKey) const {
    return std::any_of(FRegistrations.begin(), FRegistrations.end(), [&](const auto& r) {
        return r.Modifiers == modifiers && r.VirtualKey == virtualKey;
    });
}

bool THotKeysBase::RegisterHotKey(QObject* window, int id, unsigned modifiers,
                                  unsigned virtualKey) {
    // Bits other than the four modifiers are dropped before any comparison, so a combination with
    // extra flags counts as the same combination.
    modifiers &= ModifierMask;
    const std::u16string combination = HotKeyText(modifiers, virtualKey);
    std::u16string whyNot;
    if (!window)
        whyNot = u"no window receives it";
    else if (VirtualKeyToKeysym(virtualKey) == 0)
        whyNot = u"the key cannot be a hot key";
    else if (IsRegistered(modifiers, virtualKey))
        whyNot = u"this program has registered it already";
    else if (Grab(modifiers, virtualKey, whyNot)) {
        // The guarded pointer becomes null when the window is destroyed, while WindowKey keeps the
        // raw address so UnregisterHotKey can still match the entry.
        FRegistrations.push_back({window, window, id, modifiers, virtualKey});
        return true;
    }
    LogVerbose(u"Hot key " + combination + u" not registered: " + whyNot);
    return false;
}

bool THotKeysBase::UnregisterHotKey(QObject* window, int id) {
    bool found = false;
    // Every entry for this window and id is removed, not just the first, and each is ungrabbed.
    for (auto it = FRegistrations.begin(); it != FRegistrations.end();) {
        if (it->WindowKey == window && it->Id == id) {
            Ungrab(it->Modifiers, it->VirtualKey);
            it = FRegistrations.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

void THotKeysBase::UnregisterAll() {
    for (const RRegistration& registration : FRegistrations)
        Ungrab(registration.Modifiers, registration.VirtualKey);
    FRegistrations.clear();
}

bool THotKeysBase::Deliver(unsigned modifiers, unsigned virtualKey,
                           const std::string& activationToken) {
    for (const RRegistration& registration : FRegistrations)
        if (registration.Modifiers == modifiers && registration.VirtualKey == virtualKey) {
            // A destroyed window still holds its combination: true is returned, but nothing is
            // posted.
            if (registration.Window)
                QCoreApplication::postEvent(
                    registration.Window,
                    new THotKeyEvent(registration.Id, modifiers, virtualKey, activationToken));
            return true;
        }
    return false;
}

void THotKeysBase::DescribeHotKey(int id, std::u16string_view description) {
    FDescriptions[id] = std::u16string(description);
}

std::u16string THotKeysBase::AtomName(int id) const {
    // An id below the first atom, or one that does not fit in 16 bits (such as 0x10000), is not an
    // atom and has no name.
    if (id < TAtomTable::FirstAtom || id > 0xFFFF)
        return {};
    return FAtoms.Name(static_cast<std::uint16_t>(id));
}

std::u16string THotKeysBase::Description(int id) const {
    const auto found = FDescriptions.find(id);
    return found == FDescriptions.end() ? std::u16string() : found->second;
}

void THotKeysBase::ReportReach(const RHotKeyReach& reach) const {
    // With no report or log set, the message is dropped.
    if (FReachReport)
        FReachReport(reach);
}

void THotKeysBase::LogVerbose(const std::u16string& message) const {
    if (FLog)
        FLog(message);
}

} // namespace WrenPlatform
