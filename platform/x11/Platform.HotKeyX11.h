// Hot keys as passive key grabs on the X11 root window, made on Qt's own connection so that the
// key events arrive through Qt's event loop, where a native event filter picks them out.
//
// A combination is grabbed four times, with and without Caps Lock and Num Lock, so that the
// state of those locks does not matter. The key is the one that carries the key's character or
// symbol in the keyboard layout in use (XKB): a letter on its first level, a digit or a
// punctuation mark on its first or, failing that, its second level (the digits of a French
// keyboard). Only the active layout counts, so that with two layouts one key is grabbed, not the
// two that carry the letter in either; when the layout or the keymap changes, every combination
// is grabbed again on the key that now carries it.
// Grabbing a combination another client holds fails with BadAccess, and the grabs already made
// for it are given back. Without an X11 connection (Wayland, offscreen) nothing can be grabbed.
#pragma once

#include "Platform.HotKeyBase.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace WrenPlatform {

class TX11HotKeys : public THotKeysBase, private QAbstractNativeEventFilter {
public:
    explicit TX11HotKeys(TVerboseLog log = {});
    ~TX11HotKeys() override;

    // Whether the session is X11, so that combinations can be grabbed at all.
    bool Available() const { return FRoot != XCB_NONE; }
    // How many times the combinations were grabbed again after a change of the layout or the
    // keymap (tests wait for it).
    int Regrabs() const { return FRegrabs; }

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

    struct RLayout; // the keymap and the active layout, as XKB tells them

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void UngrabAll(xcb_connection_t* connection, const RGrab& grab) const;
    // Grabs every variant of every key code of grab; the first error code, 0 when all took.
    int GrabAll(xcb_connection_t* connection, const RGrab& grab) const;
    // The key codes that carry the key in the layout in use.
    std::vector<xcb_keycode_t> KeycodesOf(xcb_connection_t* connection, unsigned virtualKey);
    // Whether an event says that the keymap or the active layout changed.
    bool KeyboardChanged(const xcb_generic_event_t* event) const;
    // Grabs every combination again on the keys that carry it now (from the event loop, once
    // for a burst of changes).
    void QueueRegrab();
    void Regrab();

    xcb_window_t FRoot = XCB_NONE;
    std::vector<RGrab> FGrabs;
    std::unique_ptr<RLayout> FLayout;
    // The layout the grabs were made for.
    std::uint32_t FGrabbedLayout = 0;
    std::unique_ptr<QObject> FQueue; // context of the queued regrab
    bool FRegrabQueued = false;
    int FRegrabs = 0;
};

} // namespace WrenPlatform
