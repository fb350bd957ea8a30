// Hot keys as passive key grabs on the X11 root window, made on Qt's own connection so that the
// key events arrive through Qt's event loop, where a native event filter picks them out.
//
// A combination is grabbed four times, with and without Caps Lock and Num Lock, so that the
// state of those locks does not matter; for every key code the keysym has on the keyboard.
// Grabbing a combination another client holds fails with BadAccess, and the grabs already made
// for it are given back. Without an X11 connection (Wayland, offscreen) nothing can be grabbed.
#pragma once

#include "Platform.HotKeyBase.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

namespace WrenPlatform {

class TX11HotKeys : public THotKeysBase, private QAbstractNativeEventFilter {
public:
    explicit TX11HotKeys(TVerboseLog log = {});
    ~TX11HotKeys() override;

    // Whether the session is X11, so that combinations can be grabbed at all.
    bool Available() const { return FRoot != XCB_NONE; }

protected:
    bool Grab(unsigned modifiers, unsigned virtualKey, std::u16string& whyNot) override;
    void Ungrab(unsigned modifiers, unsigned virtualKey) override;

private:
    struct RGrab {
        unsigned Modifiers;
        unsigned VirtualKey;
        std::uint16_t Mask; // the X modifier mask without lock keys
        std::vector<xcb_keycode_t> Keycodes;
        std::vector<std::uint16_t> Variants; // Mask with the lock combinations
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void UngrabAll(xcb_connection_t* connection, const RGrab& grab) const;

    xcb_window_t FRoot = XCB_NONE;
    std::vector<RGrab> FGrabs;
};

} // namespace WrenPlatform
