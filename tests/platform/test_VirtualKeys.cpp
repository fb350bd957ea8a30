/*
 * Tests the tables that map Windows virtual-key codes to X keysyms and display names. It also
 * tests how modifier flags and a key become hotkey text for display and a shortcut trigger string
 * for the desktop. A key with no keysym gives 0 and an empty trigger.
 */
#include "Platform.VirtualKeys.h"

#include <gtest/gtest.h>

using namespace WrenPlatform;

TEST(VirtualKeys, MapToKeysymsAndNames) {
    struct RCase {
        unsigned VirtualKey;
        std::uint32_t Keysym;
        std::u16string Name;
    };
    // Letters map to lower-case keysyms but keep upper-case names; 0xBA maps to ';', and 0xAF maps
    // to a keysym above 0xFFFF.
    const RCase cases[] = {
        {VK_F9, 0xffc6, u"F9"},
        {VK_F1, 0xffbe, u"F1"},
        {VK_F24, 0xffd5, u"F24"},
        {'A', 'a', u"A"},
        {'Z', 'z', u"Z"},
        {'0', '0', u"0"},
        {VK_NUMPAD0 + 5, 0xffb5, u"Num 5"},
        {VK_RETURN, 0xff0d, u"Enter"},
        {VK_PRIOR, 0xff55, u"Page Up"},
        {VK_SPACE, ' ', u"Space"},
        {0xBA, ';', u";"},
        {0xAF, 0x1008ff13, u"Volume Up"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.VirtualKey);
        EXPECT_EQ(VirtualKeyToKeysym(c.VirtualKey), c.Keysym);
        EXPECT_EQ(VirtualKeyName(c.VirtualKey), c.Name);
    }
}

TEST(VirtualKeys, ModifierKeysAndUnknownCodesHaveNoKeysym) {
    // The modifier keys themselves, 0, an unassigned code and codes above 0xFF all map to keysym
    // 0.
    for (unsigned key : {0u, VK_SHIFT, VK_CONTROL, VK_MENU, 0x07u, 0xFFu, 0x10000u})
        EXPECT_EQ(VirtualKeyToKeysym(key), 0u) << key;
    // A code with no name is shown as "Key 0x" and two hex digits.
    EXPECT_EQ(VirtualKeyName(0x07), u"Key 0x07");
}

TEST(VirtualKeys, HotKeyTextListsModifiersInFixedOrder) {
    // Modifiers always come out as Ctrl, Alt, Shift, Win, whatever the order of the flags; with no
    // flags the key name stands alone.
    EXPECT_EQ(HotKeyText(MOD_CONTROL, VK_F9), u"Ctrl+F9");
    EXPECT_EQ(HotKeyText(MOD_SHIFT | MOD_ALT | MOD_CONTROL | MOD_WIN, 'K'),
              u"Ctrl+Alt+Shift+Win+K");
    EXPECT_EQ(HotKeyText(0, VK_ESCAPE), u"Esc");
}

TEST(VirtualKeys, ShortcutTriggersUseTheDesktopsNames) {
    struct RCase {
        unsigned Modifiers;
        unsigned VirtualKey;
        const char* Trigger;
    };
    // Triggers join upper-case modifier words with '+', in the order CTRL, ALT, SHIFT, LOGO, then
    // the keysym's own name, which is why the letter K appears as "k".
    const RCase cases[] = {
        {MOD_CONTROL, VK_F9, "CTRL+F9"},
        {MOD_WIN | MOD_SHIFT | MOD_ALT | MOD_CONTROL, 'K', "CTRL+ALT+SHIFT+LOGO+k"},
        {MOD_ALT, '7', "ALT+7"},
        {0, VK_F24, "F24"},
        {MOD_CONTROL, VK_NUMPAD0 + 3, "CTRL+KP_3"},
        {MOD_CONTROL, VK_PRIOR, "CTRL+Prior"},
        {MOD_SHIFT, VK_RETURN, "SHIFT+Return"},
        {MOD_CONTROL, VK_SPACE, "CTRL+space"},
        {MOD_CONTROL, 0xBA, "CTRL+semicolon"},
        {0, 0xAF, "XF86AudioRaiseVolume"},
        {MOD_CONTROL, VK_MULTIPLY, "CTRL+KP_Multiply"},
        // Keys without a keysym give no trigger at all.
        {MOD_CONTROL, 0, ""},
        {MOD_CONTROL, VK_CONTROL, ""},
        {MOD_CONTROL, 0x07, ""},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(ShortcutTrigger(c.Modifiers, c.VirtualKey), c.Trigger) << c.VirtualKey;
}
