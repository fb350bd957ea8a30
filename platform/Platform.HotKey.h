// System-wide hot keys: a key combination that reaches this program whichever window has the
// focus, delivered as a THotKeyEvent posted to the window that registered it.
//
// The calls keep the shape of the Windows functions the program was written against:
// GlobalAddAtom gives the identifier for a string, RegisterHotKey binds a combination to a window
// and an identifier, UnregisterHotKey releases every combination of that window and identifier,
// GlobalDeleteAtom gives the identifier back. A failed registration is not an error: it returns
// false and tells the verbose log why.
#pragma once

#include "Platform.ServiceSlot.h"
#include "Platform.VirtualKeys.h"

#include <QEvent>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QObject;

namespace WrenPlatform {

// Receives messages meant for the verbose level of the program's log.
using TVerboseLog = std::function<void(const std::u16string& message)>;

// Posted to the registering window on every press of its combination, key repeat included.
class THotKeyEvent : public QEvent {
public:
    THotKeyEvent(int id, unsigned modifiers, unsigned virtualKey, std::string activationToken = {});
    static QEvent::Type EventType();

    int Id() const { return FId; }
    unsigned Modifiers() const { return FModifiers; }
    unsigned VirtualKey() const { return FVirtualKey; }
    // The token with which a window opened for the key may take the focus (xdg-activation), when
    // the desktop gave one with the press; empty otherwise.
    const std::string& ActivationToken() const { return FActivationToken; }

private:
    int FId;
    unsigned FModifiers;
    unsigned FVirtualKey;
    std::string FActivationToken;
};

// What the desktop made of the registered combinations, for services where it answers after
// RegisterHotKey has returned (a desktop portal may ask the user first, refuse, or go away).
struct RHotKeyReach {
    // True: the combinations work wherever the keyboard focus is. False: the desktop gives the
    // program no key of its own; the keys of its windows still work there.
    bool Global = false;
    // Global: the keys as the desktop shows them to the user (may be empty). Otherwise why not.
    std::u16string Detail;
};
using THotKeyReachReport = std::function<void(const RHotKeyReach& reach)>;

class IHotKeys {
public:
    virtual ~IHotKeys() = default;

    virtual std::uint16_t GlobalAddAtom(std::u16string_view name) = 0;
    virtual bool GlobalDeleteAtom(std::uint16_t atom) = 0;

    // Modifiers: MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN; other bits are ignored.
    // False when the key is empty or unknown, the combination is registered already (by this
    // program or another one), or the system offers no global keys.
    virtual bool RegisterHotKey(QObject* window, int id, unsigned modifiers,
                                unsigned virtualKey) = 0;
    // False when window has nothing registered under id.
    virtual bool UnregisterHotKey(QObject* window, int id) = 0;

    virtual void SetVerboseLog(TVerboseLog log) = 0;

    // What the combination registered under id is for, in words ("Monitor clipboard"): desktops
    // that let the user confirm or change a program's keys show it. Give it before registering.
    virtual void DescribeHotKey(int id, std::u16string_view description) = 0;
    // Called on the interface thread whenever the desktop grants or withdraws the registered
    // combinations after RegisterHotKey returned. Services that know at once (X11 grabs) never
    // call it.
    virtual void SetReachReport(THotKeyReachReport report) = 0;
};

// The hot keys in use, unless a test installed others: the desktop portal's global shortcuts when
// the window is on Qt's wayland platform, X11 key grabs otherwise (failing quietly without X11).
// The system's needs a QGuiApplication.
TServiceSlot<IHotKeys>& HotKeyService();

} // namespace WrenPlatform
