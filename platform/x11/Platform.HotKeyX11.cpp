#include "Platform.HotKeyX11.h"

#include "WrenCore.Encoding.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb_keysyms.h>
// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace WrenPlatform {

namespace {

constexpr xcb_keysym_t NumLockKeysym = 0xff7f; // XK_Num_Lock
constexpr std::uint16_t MatchedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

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
    if (!reply || numLock.empty())
        return 0;
    const xcb_keycode_t* mapping = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (std::find(numLock.begin(), numLock.end(), mapping[modifier * perModifier + i]) !=
                numLock.end())
                return static_cast<std::uint16_t>(1u << modifier);
    return 0;
}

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

struct RFreeKeymap {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct RFreeState {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct RFreeContext {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

// The keys that carry keysym in layout: those with it on the first level, else those with it on
// the second (a digit of a French keyboard). A key with fewer layouts than the keymap wraps
// round, as XKB does.
std::vector<xcb_keycode_t> KeysInLayout(xkb_keymap* keymap, xkb_layout_index_t layout,
                                        xkb_keysym_t keysym) {
    std::vector<xcb_keycode_t> byLevel[2];
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
        if (layouts == 0)
            continue;
        const xkb_layout_index_t own = layout % layouts;
        const xkb_level_index_t levels =
            std::min<xkb_level_index_t>(xkb_keymap_num_levels_for_key(keymap, key, own), 2);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, own, level, &symbols);
            if (std::find(symbols, symbols + std::max(count, 0), keysym) !=
                symbols + std::max(count, 0))
                byLevel[level].push_back(static_cast<xcb_keycode_t>(key));
        }
    }
    return byLevel[0].empty() ? byLevel[1] : byLevel[0];
}

} // namespace

// The core keyboard as XKB describes it; absent where the server has no XKB, and then every
// group of the core keymap counts, as before XKB.
struct TX11HotKeys::RLayout {
    std::unique_ptr<xkb_context, RFreeContext> Context;
    std::int32_t Device = -1;
    std::uint8_t FirstEvent = 0;

    // The keymap and the active layout now.
    std::unique_ptr<xkb_keymap, RFreeKeymap> Keymap(xcb_connection_t* connection) const {
        return std::unique_ptr<xkb_keymap, RFreeKeymap>(xkb_x11_keymap_new_from_device(
            Context.get(), connection, Device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    std::uint32_t ActiveLayout(xcb_connection_t* connection, xkb_keymap* keymap) const {
        std::unique_ptr<xkb_state, RFreeState> state(
            xkb_x11_state_new_from_device(keymap, connection, Device));
        return state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    }

    static std::unique_ptr<RLayout> Open(xcb_connection_t* connection) {
        auto layout = std::make_unique<RLayout>();
        std::uint8_t firstError = 0;
        if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                         &layout->FirstEvent, &firstError))
            return nullptr;
        layout->Device = xkb_x11_get_core_keyboard_device_id(connection);
        layout->Context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (layout->Device < 0 || !layout->Context)
            return nullptr;
        // Added to what Qt selected on the same connection: the affect masks leave the other
        // events and details as they are.
        constexpr std::uint16_t keymapEvents =
            XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr std::uint16_t events = keymapEvents | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        xcb_xkb_select_events_details_t details{};
        details.affectState = XCB_XKB_STATE_PART_GROUP_STATE;
        details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE;
        xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(layout->Device),
                                  events, 0, keymapEvents, 0xff, 0xff, &details);
        xcb_flush(connection);
        return layout;
    }
};

TX11HotKeys::TX11HotKeys(TVerboseLog log) : FQueue(std::make_unique<QObject>()) {
    SetVerboseLog(std::move(log));
    if (xcb_connection_t* connection = QtConnection()) {
        FRoot = RootOfDisplayScreen(connection);
        FLayout = RLayout::Open(connection);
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
    grab.Keycodes = KeycodesOf(connection, virtualKey);
    if (grab.Keycodes.empty()) {
        whyNot = u"the keyboard has no such key";
        return false;
    }
    const std::uint16_t numLock = NumLockMask(connection, symbols.get());
    for (std::uint16_t locks : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}, numLock,
                                std::uint16_t(XCB_MOD_MASK_LOCK | numLock)})
        if (std::find(grab.Variants.begin(), grab.Variants.end(), grab.Mask | locks) ==
            grab.Variants.end())
            grab.Variants.push_back(grab.Mask | locks);

    const int errorCode = GrabAll(connection, grab);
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

int TX11HotKeys::GrabAll(xcb_connection_t* connection, const RGrab& grab) const {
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
    return errorCode;
}

std::vector<xcb_keycode_t> TX11HotKeys::KeycodesOf(xcb_connection_t* connection,
                                                   unsigned virtualKey) {
    const xcb_keysym_t keysym = VirtualKeyToKeysym(virtualKey);
    if (FLayout)
        if (const auto keymap = FLayout->Keymap(connection)) {
            FGrabbedLayout = FLayout->ActiveLayout(connection, keymap.get());
            return KeysInLayout(keymap.get(), FGrabbedLayout, keysym);
        }
    TKeySymbols symbols(xcb_key_symbols_alloc(connection));
    return WrenPlatform::KeycodesOf(symbols.get(), keysym);
}

bool TX11HotKeys::KeyboardChanged(const xcb_generic_event_t* event) const {
    const std::uint8_t type = event->response_type & 0x7f;
    // The core keymap changed (xmodmap, or a server without XKB).
    if (type == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request ==
               XCB_MAPPING_KEYBOARD;
    if (!FLayout || type != FLayout->FirstEvent)
        return false;
    // Every XKB event carries its kind in the second byte.
    const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
    switch (state->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        return true;
    case XCB_XKB_STATE_NOTIFY:
        return (state->changed & XCB_XKB_STATE_PART_GROUP_STATE) &&
               std::uint32_t(state->group) != FGrabbedLayout;
    default:
        return false;
    }
}

void TX11HotKeys::QueueRegrab() {
    if (FRegrabQueued)
        return;
    FRegrabQueued = true;
    // After the events of the change: a new keymap comes in several of them.
    QMetaObject::invokeMethod(
        FQueue.get(),
        [this] {
            FRegrabQueued = false;
            Regrab();
        },
        Qt::QueuedConnection);
}

void TX11HotKeys::Regrab() {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return;
    for (RGrab& grab : FGrabs) {
        UngrabAll(connection, grab);
        grab.Keycodes = KeycodesOf(connection, grab.VirtualKey);
        // A key the new layout lacks stays registered without a key, until a layout has it again.
        const int errorCode = GrabAll(connection, grab);
        if (grab.Keycodes.empty() || errorCode != 0)
            LogVerbose(u"Hot key " + HotKeyText(grab.Modifiers, grab.VirtualKey) +
                       (grab.Keycodes.empty()
                            ? std::u16string(u" is on no key of the keyboard layout now")
                            : u" could not be grabbed again after the keyboard layout changed"));
        if (errorCode != 0) {
            UngrabAll(connection, grab);
            grab.Keycodes.clear();
        }
    }
    ++FRegrabs;
}

void TX11HotKeys::UngrabAll(xcb_connection_t* connection, const RGrab& grab) const {
    for (xcb_keycode_t keycode : grab.Keycodes)
        for (std::uint16_t variant : grab.Variants)
            xcb_ungrab_key(connection, keycode, FRoot, variant);
    xcb_flush(connection);
}

void TX11HotKeys::Ungrab(unsigned modifiers, unsigned virtualKey) {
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
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Qt reads these too: they are never taken away from it.
    if (KeyboardChanged(event)) {
        QueueRegrab();
        return false;
    }
    if (FGrabs.empty())
        return false;
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout. The grabs report to the root window only.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != FRoot)
        return false;
    const std::uint16_t state = key->state & MatchedModifiers;
    for (const RGrab& grab : FGrabs)
        if (grab.Mask == state && std::find(grab.Keycodes.begin(), grab.Keycodes.end(),
                                            key->detail) != grab.Keycodes.end()) {
            if (type == XCB_KEY_PRESS)
                Deliver(grab.Modifiers, grab.VirtualKey);
            return true;
        }
    return false;
}

} // namespace WrenPlatform
