/*
 * Turns a hardware keycode into the program's virtual-key code under the keyboard layout now
 * active on the X server. Each call sets up XKB on Qt's connection, builds a keymap and state from
 * the core keyboard device, and chooses between the key's first two shift levels, preferring a
 * letter or digit.
 */
#include "Platform.KeyboardLayout.h"

#include "Platform.VirtualKeys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <memory>

namespace WrenPlatform {

namespace {

// Deleters, so that each xkb object built below is released on every early return.
struct RFreeContext {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct RFreeKeymap {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct RFreeState {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

// The first keysym of a level, 0 when it has none.
xkb_keysym_t KeysymAt(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout,
                      xkb_level_index_t level) {
    // The call returns how many keysyms the level has; with none, symbols is never read and 0 is
    // returned.
    const xkb_keysym_t* symbols = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &symbols) > 0 ? symbols[0]
                                                                                      : 0;
}

bool IsLetterOrDigit(unsigned virtualKey) {
    return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
}

} // namespace

unsigned VirtualKeyOfKeycode(std::uint32_t Keycode) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // XKB must be set up on the connection before a keymap can be read from it; a missing
    // connection or keycode 0 gives 0.
    if (!connection || Keycode == 0 ||
        !xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return 0;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    std::unique_ptr<xkb_context, RFreeContext> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device < 0 || !context)
        return 0;
    std::unique_ptr<xkb_keymap, RFreeKeymap> keymap(xkb_x11_keymap_new_from_device(
        context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return 0;
    std::unique_ptr<xkb_state, RFreeState> state(
        xkb_x11_state_new_from_device(keymap.get(), connection, device));
    const xkb_keycode_t key = Keycode;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap.get(), key);
    if (!state || layouts == 0)
        return 0;
    // The effective layout is wrapped by the key's own layout count, so a key defined in fewer
    // layouts than the active one falls back to one of its own.
    const xkb_layout_index_t layout =
        xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) % layouts;
    const unsigned first = KeysymToVirtualKey(KeysymAt(keymap.get(), key, layout, 0));
    const unsigned second = KeysymToVirtualKey(KeysymAt(keymap.get(), key, layout, 1));
    // Level 0 wins unless only level 1 is a letter or digit: a key giving punctuation unshifted
    // and '1' shifted yields '1'. When level 0 maps to nothing, level 1 is used.
    if (IsLetterOrDigit(first) || !IsLetterOrDigit(second))
        return first != 0 ? first : second;
    return second;
}

} // namespace WrenPlatform
