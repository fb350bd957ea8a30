/*
 * Turns hot keys into passive key grabs on the root window of the display's screen, using Qt's X11
 * connection, and recognises their key events in Qt's native event filter. Grab converts the
 * virtual key to every key code that carries its keysym and converts the modifiers to an X mask.
 * It then grabs each key code with that mask plus each Caps Lock and Num Lock combination, and
 * checks every request. When any request fails, the whole combination is ungrabbed and the first
 * error is reported. FGrabs holds the combinations that succeeded, and both Ungrab and the filter
 * search it.
 */
#include "Platform.HotKeyX11.h"

#include "WrenCore.Encoding.h"

#include <QGuiApplication>

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace WrenPlatform {

namespace {

// Used only to find which modifier bit the server maps Num Lock to.
constexpr xcb_keysym_t NumLockKeysym = 0xff7f; // XK_Num_Lock
// Only these bits of an event's state are compared with a grab's mask, so Caps Lock, Num Lock and
// other bits cannot stop a match.
constexpr std::uint16_t MatchedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Null when there is no application or the platform has no X11 connection; Grab and Ungrab both
// depend on this.
xcb_connection_t* QtConnection() {
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform offers the X11 interface too, but without a connection.
    return x11 ? x11->connection() : nullptr;
}

struct RFreeKeySymbols {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using TKeySymbols = std::unique_ptr<xcb_key_symbols_t, RFreeKeySymbols>;

// The returned list ends at XCB_NO_SYMBOL and must be freed with free, so it is copied first; a
// keysym the keyboard lacks gives an empty vector.
std::vector<xcb_keycode_t> KeycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keycodes;
    if (xcb_keycode_t* list = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t* code = list; *code != XCB_NO_SYMBOL; ++code)
            keycodes.push_back(*code);
        std::free(list);
    }
    return keycodes;
}

// The modifier bit Num Lock sets, as the server's modifier mapping says (usually Mod2).
std::uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    const std::vector<xcb_keycode_t> numLock = KeycodesOf(symbols, NumLockKeysym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    // Returns 0 when there is no reply or no Num Lock key, and Grab then adds fewer lock variants.
    if (!reply || numLock.empty())
        return 0;
    const xcb_keycode_t* mapping = xcb_get_modifier_mapping_keycodes(reply.get());
    // The reply holds 8 modifiers (Shift, Lock, Control, Mod1 to Mod5), each with this many key
    // code slots. With 2 per modifier, Mod2 (index 4) uses entries 8 and 9, so a match there
    // returns 1 << 4 = 0x10.
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (std::find(numLock.begin(), numLock.end(), mapping[modifier * perModifier + i]) !=
                numLock.end())
                return static_cast<std::uint16_t>(1u << modifier);
    return 0;
}

// Alt becomes Mod1 and Win becomes Mod4, the same bits that MatchedModifiers keeps.
std::uint16_t ToXMask(unsigned modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & MOD_SHIFT)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_CONTROL)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_ALT)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & MOD_WIN)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// With nullptr, xcb_parse_display reads $DISPLAY and screen 0 is used when that fails; a screen
// number past the end stops at the last screen, and XCB_NONE is returned only when there are no
// screens.
xcb_window_t RootOfDisplayScreen(xcb_connection_t* connection) {
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data->root : XCB_NONE;
}

} // namespace

TX11HotKeys::TX11HotKeys(TVerboseLog log) {
    SetVerboseLog(std::move(log));
    // Without a connection FRoot stays XCB_NONE, so Available is false and every Grab fails.
    if (xcb_connection_t* connection = QtConnection()) {
        FRoot = RootOfDisplayScreen(connection);
        qGuiApp->installNativeEventFilter(this);
    }
}

TX11HotKeys::~TX11HotKeys() {
    UnregisterAll();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool TX11HotKeys::Grab(unsigned modifiers, unsigned virtualKey, std::u16string& whyNot) {
    xcb_connection_t* connection = QtConnection();
    if (!connection || FRoot == XCB_NONE) {
        whyNot = u"the desktop session offers no global keys (no X11)";
        return false;
    }
    TKeySymbols symbols(xcb_key_symbols_alloc(connection));
    RGrab grab{modifiers, virtualKey, ToXMask(modifiers), {}, {}};
    grab.Keycodes = KeycodesOf(symbols.get(), VirtualKeyToKeysym(virtualKey));
    if (grab.Keycodes.empty()) {
        whyNot = u"the keyboard has no such key";
        return false;
    }
    const std::uint16_t numLock = NumLockMask(connection, symbols.get());
    // Duplicates are skipped: when numLock is 0, only Mask and Mask|Lock remain, which gives two
    // grabs per key code instead of four.
    for (std::uint16_t locks : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}, numLock,
                                std::uint16_t(XCB_MOD_MASK_LOCK | numLock)})
        if (std::find(grab.Variants.begin(), grab.Variants.end(), grab.Mask | locks) ==
            grab.Variants.end())
            grab.Variants.push_back(grab.Mask | locks);

    // Every grab is sent before any is checked, so one failure does not stop the rest, and only
    // the first error code is kept.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : grab.Keycodes)
        for (std::uint16_t variant : grab.Variants)
            cookies.push_back(xcb_grab_key_checked(connection, 0, FRoot, variant, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    int errorCode = 0;
    for (const xcb_void_cookie_t& cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            if (errorCode == 0)
                errorCode = error->error_code;
            std::free(error);
        }
    if (errorCode == 0) {
        FGrabs.push_back(std::move(grab));
        return true;
    }
    // Ungrabbing touches only this client's grabs, so the variants that failed are safe too.
    UngrabAll(connection, grab);
    whyNot = errorCode == XCB_ACCESS ? std::u16string(u"another program has grabbed it (BadAccess)")
                                     : u"the X server refused the grab (error " +
                                           WrenCore::U16(std::to_string(errorCode)) + u")";
    return false;
}

void TX11HotKeys::UngrabAll(xcb_connection_t* connection, const RGrab& grab) const {
    for (xcb_keycode_t keycode : grab.Keycodes)
        for (std::uint16_t variant : grab.Variants)
            xcb_ungrab_key(connection, keycode, FRoot, variant);
    xcb_flush(connection);
}

void TX11HotKeys::Ungrab(unsigned modifiers, unsigned virtualKey) {
    // A combination is identified by the application's modifiers and virtual key, not by the X
    // mask.
    auto found = std::find_if(FGrabs.begin(), FGrabs.end(), [&](const RGrab& grab) {
        return grab.Modifiers == modifiers && grab.VirtualKey == virtualKey;
    });
    if (found == FGrabs.end())
        return;
    // Without the connection (the application is gone) the grabs ended with it.
    if (xcb_connection_t* connection = QtConnection())
        UngrabAll(connection, *found);
    FGrabs.erase(found);
}

bool TX11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || FGrabs.empty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by other clients; it is cleared so that those match too.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout. The grabs report to the root window only.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != FRoot)
        return false;
    // Example: Ctrl+Shift with Num Lock on arrives as 0x15 (Shift 1, Control 4, Mod2 16), which
    // becomes 0x05 and equals the grab's Mask.
    const std::uint16_t state = key->state & MatchedModifiers;
    for (const RGrab& grab : FGrabs)
        if (grab.Mask == state && std::find(grab.Keycodes.begin(), grab.Keycodes.end(),
                                            key->detail) != grab.Keycodes.end()) {
            // Both the press and the release of a grabbed key are consumed, but only the press is
            // delivered.
            if (type == XCB_KEY_PRESS)
                Deliver(grab.Modifiers, grab.VirtualKey);
            return true;
        }
    return false;
}

} // namespace WrenPlatform
