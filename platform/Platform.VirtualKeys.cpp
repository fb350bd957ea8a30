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
};

// Keys outside the contiguous ranges (letters, digits, F keys, numeric pad digits).
// The OEM keys are those of a US layout, where Windows names them.
constexpr RNamedKey NamedKeys[] = {
    {VK_BACK, XK_BackSpace, "Backspace"},
    {VK_TAB, XK_Tab, "Tab"},
    {VK_RETURN, XK_Return, "Enter"},
    {VK_PAUSE, XK_Pause, "Pause"},
    {0x14, XK_Caps_Lock, "Caps Lock"},
    {VK_ESCAPE, XK_Escape, "Esc"},
    {VK_SPACE, XK_space, "Space"},
    {VK_PRIOR, XK_Prior, "Page Up"},
    {VK_NEXT, XK_Next, "Page Down"},
    {VK_END, XK_End, "End"},
    {VK_HOME, XK_Home, "Home"},
    {VK_LEFT, XK_Left, "Left"},
    {VK_UP, XK_Up, "Up"},
    {VK_RIGHT, XK_Right, "Right"},
    {VK_DOWN, XK_Down, "Down"},
    {0x29, XK_Select, "Select"},
    {0x2B, XK_Execute, "Execute"},
    {VK_SNAPSHOT, XK_Print, "Print Screen"},
    {VK_INSERT, XK_Insert, "Insert"},
    {VK_DELETE, XK_Delete, "Delete"},
    {0x2F, XK_Help, "Help"},
    {0x5D, XK_Menu, "Menu"},
    {0x5F, XF86XK_Sleep, "Sleep"},
    {VK_MULTIPLY, XK_KP_Multiply, "Num *"},
    {VK_ADD, XK_KP_Add, "Num +"},
    {0x6C, XK_KP_Separator, "Num Separator"},
    {VK_SUBTRACT, XK_KP_Subtract, "Num -"},
    {VK_DECIMAL, XK_KP_Decimal, "Num Del"},
    {VK_DIVIDE, XK_KP_Divide, "Num /"},
    {VK_NUMLOCK, XK_Num_Lock, "Num Lock"},
    {VK_SCROLL, XK_Scroll_Lock, "Scroll Lock"},
    {0xA6, XF86XK_Back, "Browser Back"},
    {0xA7, XF86XK_Forward, "Browser Forward"},
    {0xA8, XF86XK_Refresh, "Browser Refresh"},
    {0xA9, XF86XK_Stop, "Browser Stop"},
    {0xAA, XF86XK_Search, "Browser Search"},
    {0xAB, XF86XK_Favorites, "Browser Favorites"},
    {0xAC, XF86XK_HomePage, "Browser Home"},
    {0xAD, XF86XK_AudioMute, "Volume Mute"},
    {0xAE, XF86XK_AudioLowerVolume, "Volume Down"},
    {0xAF, XF86XK_AudioRaiseVolume, "Volume Up"},
    {0xB0, XF86XK_AudioNext, "Next Track"},
    {0xB1, XF86XK_AudioPrev, "Previous Track"},
    {0xB2, XF86XK_AudioStop, "Stop Media"},
    {0xB3, XF86XK_AudioPlay, "Play/Pause Media"},
    {0xB4, XF86XK_Mail, "Start Mail"},
    {0xB5, XF86XK_AudioMedia, "Select Media"},
    {0xBA, XK_semicolon, ";"},
    {0xBB, XK_equal, "="},
    {0xBC, XK_comma, ","},
    {0xBD, XK_minus, "-"},
    {0xBE, XK_period, "."},
    {0xBF, XK_slash, "/"},
    {0xC0, XK_grave, "`"},
    {0xDB, XK_bracketleft, "["},
    {0xDC, XK_backslash, "\\"},
    {0xDD, XK_bracketright, "]"},
    {0xDE, XK_apostrophe, "'"},
    {0xE2, XK_less, "<"},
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

} // namespace WrenPlatform
