// Hot keys through the desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts
// on the session bus), the one way a Wayland desktop lets a program have a key of its own: the
// program names its shortcuts and the keys it would like, and the desktop binds them (it may ask
// the user first, or bind another key) and reports every activation.
//
// A portal session binds its shortcuts once, so every change of the registrations closes the
// session at once and, from the event loop, opens a new one that binds every combination still
// registered. The exchange runs on the interface thread's event loop and never blocks it:
// RegisterHotKey returns true as soon as the request is on its way, and the outcome comes through
// the reach report: granted, with the keys as the desktop shows them, or refused (no portal, a
// portal without global shortcuts, the user or the desktop said no, the portal left the bus).
// Refused combinations stay registered, without effect, until they are registered again.
#pragma once

#include "Platform.HotKeyBase.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace WrenPlatform {

// One shortcut as the portal exchanges them (D-Bus type (sa{sv})): its identifier and its
// properties (description and preferred_trigger when bound; description and
// trigger_description when the portal answers).
struct RPortalShortcut {
    QString Id;
    QVariantMap Properties;
};
using TPortalShortcuts = QList<RPortalShortcut>;
QDBusArgument& operator<<(QDBusArgument& argument, const RPortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, RPortalShortcut& shortcut);
// Makes the shortcut types known to Qt's D-Bus marshalling; safe to call more than once.
void RegisterPortalShortcutTypes();

class TPortalAgent;

class TPortalHotKeys : public THotKeysBase {
public:
    static constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* ShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
    // How long the portal may take to answer a call, its start by D-Bus activation included.
    // The answers that come as Response signals may wait for the user and have no limit.
    static constexpr int CallTimeoutMs = 10000;

    enum class TState {
        Idle,    // nothing registered, no session
        Binding, // a session is being opened or its shortcuts bound
        Bound,   // the desktop bound the shortcuts; activations are delivered
        Refused, // the desktop gave no global keys; see the last reach report
    };

    // busAddress: the bus the portal is asked on; empty for the session bus. Needs a
    // QCoreApplication, whose event loop carries the exchange.
    explicit TPortalHotKeys(QString busAddress = {});
    ~TPortalHotKeys() override;
    TPortalHotKeys(const TPortalHotKeys&) = delete;
    TPortalHotKeys& operator=(const TPortalHotKeys&) = delete;

    TState State() const;

protected:
    bool Grab(unsigned modifiers, unsigned virtualKey, std::u16string& whyNot) override;
    void Ungrab(unsigned modifiers, unsigned virtualKey) override;

private:
    friend class TPortalAgent;
    // The portal's shortcut for each registration: its identifier (the atom's name, which stays
    // the same from run to run, so that the desktop keeps what the user chose for it), its
    // description and its combination.
    struct RShortcut {
        QString Id;
        QString Description;
        QString PreferredTrigger;
        unsigned Modifiers;
        unsigned VirtualKey;
    };
    std::vector<RShortcut> Shortcuts() const;

    // Owned; also a child of the application, which deletes it should the application end first.
    QPointer<TPortalAgent> FAgent;
};

} // namespace WrenPlatform

Q_DECLARE_METATYPE(WrenPlatform::RPortalShortcut)
