// The key codes hot keys are given in (Windows virtual-key values, as the hot-key control and
// the settings file hold them), their X11 keysyms and their names.
#pragma once

#include <cstdint>
#include <string>

namespace WrenPlatform {

// Modifier flags of a hot key.
inline constexpr unsigned MOD_ALT = 0x0001;
inline constexpr unsigned MOD_CONTROL = 0x0002;
inline constexpr unsigned MOD_SHIFT = 0x0004;
inline constexpr unsigned MOD_WIN = 0x0008;

// The virtual keys named in code; letters and digits are their upper-case ASCII codes.
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_MENU = 0x12;
inline constexpr unsigned VK_PAUSE = 0x13;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_SNAPSHOT = 0x2C;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_MULTIPLY = 0x6A;
inline constexpr unsigned VK_ADD = 0x6B;
inline constexpr unsigned VK_SUBTRACT = 0x6D;
inline constexpr unsigned VK_DECIMAL = 0x6E;
inline constexpr unsigned VK_DIVIDE = 0x6F;
inline constexpr unsigned VK_F1 = 0x70;
inline constexpr unsigned VK_F9 = 0x78;
inline constexpr unsigned VK_F10 = 0x79;
inline constexpr unsigned VK_F11 = 0x7A;
inline constexpr unsigned VK_F12 = 0x7B;
inline constexpr unsigned VK_F24 = 0x87;
inline constexpr unsigned VK_NUMLOCK = 0x90;
inline constexpr unsigned VK_SCROLL = 0x91;

// The keysym that stands for the key; 0 when the key has none or cannot be a hot key on its own
// (the modifier keys themselves).
std::uint32_t VirtualKeyToKeysym(unsigned virtualKey);

// "F9", "A", "Num 5", "Page Up"...; "Key 0x.." for keys without a name.
std::u16string VirtualKeyName(unsigned virtualKey);

// The combination as people write it: "Ctrl+Alt+F9" (modifiers in the order Ctrl, Alt, Shift, Win).
std::u16string HotKeyText(unsigned modifiers, unsigned virtualKey);

// The combination as desktops exchange shortcuts (the freedesktop shortcut syntax the desktop
// portal takes): modifiers CTRL, ALT, SHIFT, LOGO and the keysym's xkbcommon name, joined by
// "+", such as "CTRL+F9" or "CTRL+SHIFT+a". Empty when the key has no keysym.
std::string ShortcutTrigger(unsigned modifiers, unsigned virtualKey);

} // namespace WrenPlatform
