// What every hot-key service shares: the atom table, the registrations and their delivery.
// A service adds how a combination is taken from and given back to the system.
#pragma once

#include "Platform.AtomTable.h"
#include "Platform.HotKey.h"

#include <QPointer>

#include <map>
#include <vector>

namespace WrenPlatform {

class THotKeysBase : public IHotKeys {
public:
    std::uint16_t GlobalAddAtom(std::u16string_view name) override { return FAtoms.Add(name); }
    bool GlobalDeleteAtom(std::uint16_t atom) override { return FAtoms.Delete(atom); }
    bool RegisterHotKey(QObject* window, int id, unsigned modifiers, unsigned virtualKey) override;
    bool UnregisterHotKey(QObject* window, int id) override;
    void SetVerboseLog(TVerboseLog log) override { FLog = std::move(log); }
    void DescribeHotKey(int id, std::u16string_view description) override;
    void SetReachReport(THotKeyReachReport report) override { FReachReport = std::move(report); }

    // Whether a registration holds the combination.
    bool IsRegistered(unsigned modifiers, unsigned virtualKey) const;

protected:
    static constexpr unsigned ModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

    struct RRegistration {
        QPointer<QObject> Window;
        const QObject* WindowKey; // identifies the window even after it is gone
        int Id;
        unsigned Modifiers;
        unsigned VirtualKey;
    };
    const std::vector<RRegistration>& Registrations() const { return FRegistrations; }
    // The name the identifier was made from (GlobalAddAtom); empty when it is not an atom.
    std::u16string AtomName(int id) const;
    // What DescribeHotKey said of id; empty when nothing.
    std::u16string Description(int id) const;
    void ReportReach(const RHotKeyReach& reach) const;

    // Takes the combination from the system; false, with the reason in whyNot, when it cannot.
    virtual bool Grab(unsigned modifiers, unsigned virtualKey, std::u16string& whyNot) = 0;
    virtual void Ungrab(unsigned modifiers, unsigned virtualKey) = 0;

    // Posts the hot-key event to the window registered for the combination; false when none is.
    bool Deliver(unsigned modifiers, unsigned virtualKey, const std::string& activationToken = {});
    // Gives every combination back; a service calls it on destruction while it can still ungrab.
    void UnregisterAll();
    void LogVerbose(const std::u16string& message) const;

private:
    TAtomTable FAtoms;
    std::vector<RRegistration> FRegistrations;
    std::map<int, std::u16string> FDescriptions;
    TVerboseLog FLog;
    THotKeyReachReport FReachReport;
};

} // namespace WrenPlatform
