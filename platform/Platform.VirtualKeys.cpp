#include "Platform.VirtualKeys.h"

#include "WrenCore.Encoding.h"

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include <cstdio>

namespace WrenPlatform {

namespace {

struct RNamedKey {
    unsigned VirtualKey;
    std::uint32_t Keysym;
    const char* Name;
    const char* KeysymName; // as xkbcommon names the keysym
};

// Keys outside the contiguous ranges (letters, digits, F keys, numeric pad digits).
// The OEM keys are those of a US layout, where Windows names them.
constexpr RNamedKey NamedKeys[] = {
    {VK_BACK, XK_BackSpace, "Backspace", "BackSpace"},
    {VK_TAB, XK_Tab, "Tab", "Tab"},
    {VK_RETURN, XK_Return, "Enter", "Return"},
    {VK_PAUSE, XK_Pause, "Pause", "Pause"},
    {0x14, XK_Caps_Lock, "Caps Lock", "Caps_Lock"},
    {VK_ESCAPE, XK_Escape, "Esc", "Escape"},
    {VK_SPACE, XK_space, "Space", "space"},
    {VK_PRIOR, XK_Prior, "Page Up", "Prior"},
    {VK_NEXT, XK_Next, "Page Down", "Next"},
    {VK_END, XK_End, "End", "End"},
    {VK_HOME, XK_Home, "Home", "Home"},
    {VK_LEFT, XK_Left, "Left", "Left"},
    {VK_UP, XK_Up, "Up", "Up"},
    {VK_RIGHT, XK_Right, "Right", "Right"},
    {VK_DOWN, XK_Down, "Down", "Down"},
    {0x29, XK_Select, "Select", "Select"},
    {0x2B, XK_Execute, "Execute", "Execute"},
    {VK_SNAPSHOT, XK_Print, "Print Screen", "Print"},
    {VK_INSERT, XK_Insert, "Insert", "Insert"},
    {VK_DELETE, XK_Delete, "Delete", "Delete"},
    {0x2F, XK_Help, "Help", "Help"},
    {0x5D, XK_Menu, "Menu", "Menu"},
    {0x5F, XF86XK_Sleep, "Sleep", "XF86Sleep"},
    {VK_MULTIPLY, XK_KP_Multiply, "Num *", "KP_Multiply"},
    {VK_ADD, XK_KP_Add, "Num +", "KP_Add"},
    {0x6C, XK_KP_Separator, "Num Separator", "KP_Separator"},
    {VK_SUBTRACT, XK_KP_Subtract, "Num -", "KP_Subtract"},
    {VK_DECIMAL, XK_KP_Decimal, "Num Del", "KP_Decimal"},
    {VK_DIVIDE, XK_KP_Divide, "Num /", "KP_Divide"},
    {VK_NUMLOCK, XK_Num_Lock, "Num Lock", "Num_Lock"},
    {VK_SCROLL, XK_Scroll_Lock, "Scroll Lock", "Scroll_Lock"},
    {0xA6, XF86XK_Back, "Browser Back", "XF86Back"},
    {0xA7, XF86XK_Forward, "Browser Forward", "XF86Forward"},
    {0xA8, XF86XK_Refresh, "Browser Refresh", "XF86Refresh"},
    {0xA9, XF86XK_Stop, "Browser Stop", "XF86Stop"},
    {0xAA, XF86XK_Search, "Browser Search", "XF86Search"},
    {0xAB, XF86XK_Favorites, "Browser Favorites", "XF86Favorites"},
    {0xAC, XF86XK_HomePage, "Browser Home", "XF86HomePage"},
    {0xAD, XF86XK_AudioMute, "Volume Mute", "XF86AudioMute"},
    {0xAE, XF86XK_AudioLowerVolume, "Volume Down", "XF86AudioLowerVolume"},
    {0xAF, XF86XK_AudioRaiseVolume, "Volume Up", "XF86AudioRaiseVolume"},
    {0xB0, XF86XK_AudioNext, "Next Track", "XF86AudioNext"},
    {0xB1, XF86XK_AudioPrev, "Previous Track", "XF86AudioPrev"},
    {0xB2, XF86XK_AudioStop, "Stop Media", "XF86AudioStop"},
    {0xB3, XF86XK_AudioPlay, "Play/Pause Media", "XF86AudioPlay"},
    {0xB4, XF86XK_Mail, "Start Mail", "XF86Mail"},
    {0xB5, XF86XK_AudioMedia, "Select Media", "XF86AudioMedia"},
    {0xBA, XK_semicolon, ";", "semicolon"},
    {0xBB, XK_equal, "=", "equal"},
    {0xBC, XK_comma, ",", "comma"},
    {0xBD, XK_minus, "-", "minus"},
    {0xBE, XK_period, ".", "period"},
    {0xBF, XK_slash, "/", "slash"},
    {0xC0, XK_grave, "`", "grave"},
    {0xDB, XK_bracketleft, "[", "bracketleft"},
    {0xDC, XK_backslash, "\\", "backslash"},
    {0xDD, XK_bracketright, "]", "bracketright"},
    {0xDE, XK_apostrophe, "'", "apostrophe"},
    {0xE2, XK_less, "<", "less"},
};

const RNamedKey* FindNamed(unsigned virtualKey) {
    for (const RNamedKey& key : NamedKeys)
        if (key.VirtualKey == virtualKey)
            return &key;
    return nullptr;
}

} // namespace

std::uint32_t VirtualKeyToKeysym(unsigned virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return XK_F1 + (virtualKey - VK_F1);
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return XK_KP_0 + (virtualKey - VK_NUMPAD0);
    const RNamedKey* key = FindNamed(virtualKey);
    return key ? key->Keysym : 0;
}

std::u16string VirtualKeyName(unsigned virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return std::u16string(1, static_cast<char16_t>(virtualKey));
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return u"F" + WrenCore::U16(std::to_string(virtualKey - VK_F1 + 1));
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return u"Num " + std::u16string(1, static_cast<char16_t>(u'0' + virtualKey - VK_NUMPAD0));
    if (const RNamedKey* key = FindNamed(virtualKey))
        return WrenCore::U16(key->Name);
    char code[16];
    std::snprintf(code, sizeof code, "Key 0x%02X", virtualKey);
    return WrenCore::U16(code);
}

std::u16string HotKeyText(unsigned modifiers, unsigned virtualKey) {
    std::u16string text;
    if (modifiers & MOD_CONTROL)
        text += u"Ctrl+";
    if (modifiers & MOD_ALT)
        text += u"Alt+";
    if (modifiers & MOD_SHIFT)
        text += u"Shift+";
    if (modifiers & MOD_WIN)
        text += u"Win+";
    return text + VirtualKeyName(virtualKey);
}

std::string ShortcutTrigger(unsigned modifiers, unsigned virtualKey) {
    std::string key;
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        // The keysyms of letters are the lower-case ones, as the keyboard gives them unshifted.
        key = std::string(1, static_cast<char>(VirtualKeyToKeysym(virtualKey)));
    else if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        key = "F" + std::to_string(virtualKey - VK_F1 + 1);
    else if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        key = "KP_" + std::to_string(virtualKey - VK_NUMPAD0);
    else if (const RNamedKey* named = FindNamed(virtualKey))
        key = named->KeysymName;
    else
        return {};
    std::string text;
    if (modifiers & MOD_CONTROL)
        text += "CTRL+";
    if (modifiers & MOD_ALT)
        text += "ALT+";
    if (modifiers & MOD_SHIFT)
        text += "SHIFT+";
    if (modifiers & MOD_WIN)
        text += "LOGO+";
    return text + key;
}

} // namespace WrenPlatform
