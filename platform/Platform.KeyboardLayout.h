// The keyboard layout in use, where the desktop tells it (X11 with XKB): which key code of the
// settings file a pressed key stands for. A key stands for the letter or digit it carries on its
// first two levels (the "1" of a French keyboard's "&" key), else for the symbol on its first
// level, so that a shortcut is recorded, and later grabbed, by what the user's keyboard shows.
#pragma once

#include <cstdint>

namespace WrenPlatform {

// The key code (Platform.VirtualKeys.h) for the key with the X11 key code Keycode in the layout in
// use; 0 where the layout cannot be read (not X11) or the key stands for no key code.
unsigned VirtualKeyOfKeycode(std::uint32_t Keycode);

} // namespace WrenPlatform
