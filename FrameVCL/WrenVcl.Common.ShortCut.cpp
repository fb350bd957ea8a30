/*
 * Converts the 16-bit shortcut codes of WrenVcl.Common.ShortCut.h to and from Qt key combinations
 * and display text. VirtualKeyToKey and KeyToVirtualKey translate a single key. Letters and
 * F1..F24 are handled by arithmetic on contiguous ranges, and every other key goes through
 * KeyTable. The shortcut functions build on those two and move Shift, Ctrl and Alt between the
 * high bits of the code and Qt's modifier flags. ShortCutToText renders through
 * ShortCutToKeyCombination and falls back to the raw number when the key is not known.
 */
#include "WrenVcl.Common.ShortCut.h"

#include <QKeySequence>

#include <array>

namespace WrenVcl {

namespace {

// One row of the translation table. Keypad marks a key that Qt reports with Qt::KeypadModifier,
// which lets the keypad digits 0x60..0x69 and the main-row digits 0x30..0x39 both map to
// Qt::Key_0..Key_9.
struct RKeyCode {
    std::uint8_t VirtualKey;
    Qt::Key Key;
    bool Keypad;
};

// The first entry of a virtual-key code is the key it turns into; the later ones are only read
// (Qt reports the same key under several names depending on Shift and the keypad).
constexpr RKeyCode KeyTable[] = {
    {0x08, Qt::Key_Backspace, false},
    {0x09, Qt::Key_Tab, false},
    {0x09, Qt::Key_Backtab, false},
    {0x0C, Qt::Key_Clear, false},
    {0x0D, Qt::Key_Return, false},
    {0x0D, Qt::Key_Enter, true},
    {0x0D, Qt::Key_Enter, false},
    {0x13, Qt::Key_Pause, false},
    {0x14, Qt::Key_CapsLock, false},
    {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},
    {0x21, Qt::Key_PageUp, false},
    {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},
    {0x24, Qt::Key_Home, false},
    {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},
    {0x27, Qt::Key_Right, false},
    {0x28, Qt::Key_Down, false},
    {0x29, Qt::Key_Select, false},
    {0x2A, Qt::Key_Printer, false},
    {0x2B, Qt::Key_Execute, false},
    {0x2C, Qt::Key_Print, false},
    {0x2C, Qt::Key_SysReq, false},
    {0x2D, Qt::Key_Insert, false},
    {0x2E, Qt::Key_Delete, false},
    {0x2F, Qt::Key_Help, false},
    {0x30, Qt::Key_0, false},
    {0x30, Qt::Key_ParenRight, false},
    {0x31, Qt::Key_1, false},
    {0x31, Qt::Key_Exclam, false},
    {0x32, Qt::Key_2, false},
    {0x32, Qt::Key_At, false},
    {0x33, Qt::Key_3, false},
    {0x33, Qt::Key_NumberSign, false},
    {0x34, Qt::Key_4, false},
    {0x34, Qt::Key_Dollar, false},
    {0x35, Qt::Key_5, false},
    {0x35, Qt::Key_Percent, false},
    {0x36, Qt::Key_6, false},
    {0x36, Qt::Key_AsciiCircum, false},
    {0x37, Qt::Key_7, false},
    {0x37, Qt::Key_Ampersand, false},
    {0x38, Qt::Key_8, false},
    {0x38, Qt::Key_Asterisk, false},
    {0x39, Qt::Key_9, false},
    {0x39, Qt::Key_ParenLeft, false},
    {0x5B, Qt::Key_Super_L, false},
    {0x5C, Qt::Key_Super_R, false},
    {0x5D, Qt::Key_Menu, false},
    {0x5F, Qt::Key_Sleep, false},
    {0x60, Qt::Key_0, true},
    {0x61, Qt::Key_1, true},
    {0x62, Qt::Key_2, true},
    {0x63, Qt::Key_3, true},
    {0x64, Qt::Key_4, true},
    {0x65, Qt::Key_5, true},
    {0x66, Qt::Key_6, true},
    {0x67, Qt::Key_7, true},
    {0x68, Qt::Key_8, true},
    {0x69, Qt::Key_9, true},
    {0x6A, Qt::Key_Asterisk, true},
    {0x6B, Qt::Key_Plus, true},
    {0x6C, Qt::Key_Comma, true},
    {0x6D, Qt::Key_Minus, true},
    {0x6E, Qt::Key_Period, true},
    {0x6F, Qt::Key_Slash, true},
    {0x90, Qt::Key_NumLock, false},
    {0x91, Qt::Key_ScrollLock, false},
    {0xA6, Qt::Key_Back, false},
    {0xA7, Qt::Key_Forward, false},
    {0xA8, Qt::Key_Refresh, false},
    {0xA9, Qt::Key_Stop, false},
    {0xAA, Qt::Key_Search, false},
    {0xAB, Qt::Key_Favorites, false},
    {0xAC, Qt::Key_HomePage, false},
    {0xAD, Qt::Key_VolumeMute, false},
    {0xAE, Qt::Key_VolumeDown, false},
    {0xAF, Qt::Key_VolumeUp, false},
    {0xB0, Qt::Key_MediaNext, false},
    {0xB1, Qt::Key_MediaPrevious, false},
    {0xB2, Qt::Key_MediaStop, false},
    {0xB3, Qt::Key_MediaTogglePlayPause, false},
    {0xB4, Qt::Key_LaunchMail, false},
    {0xB5, Qt::Key_LaunchMedia, false},
    {0xB6, Qt::Key_Launch0, false},
    {0xB7, Qt::Key_Launch1, false},
    {0xBA, Qt::Key_Semicolon, false},
    {0xBA, Qt::Key_Colon, false},
    {0xBB, Qt::Key_Equal, false},
    {0xBB, Qt::Key_Plus, false},
    {0xBC, Qt::Key_Comma, false},
    {0xBC, Qt::Key_Less, false},
    {0xBD, Qt::Key_Minus, false},
    {0xBD, Qt::Key_Underscore, false},
    {0xBE, Qt::Key_Period, false},
    {0xBE, Qt::Key_Greater, false},
    {0xBF, Qt::Key_Slash, false},
    {0xBF, Qt::Key_Question, false},
    {0xC0, Qt::Key_QuoteLeft, false},
    {0xC0, Qt::Key_AsciiTilde, false},
    {0xDB, Qt::Key_BracketLeft, false},
    {0xDB, Qt::Key_BraceLeft, false},
    {0xDC, Qt::Key_Backslash, false},
    {0xDC, Qt::Key_Bar, false},
    {0xDD, Qt::Key_BracketRight, false},
    {0xDD, Qt::Key_BraceRight, false},
    {0xDE, Qt::Key_Apostrophe, false},
    {0xDE, Qt::Key_QuoteDbl, false},
};

// Qt numbers Key_A..Key_Z and Key_F1..Key_F24 consecutively, and the offset arithmetic in both key
// translations relies on that.
bool IsLetter(Qt::Key key) {
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}
bool IsFunctionKey(Qt::Key key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F24;
}

} // namespace

// Letters and function keys are computed, not looked up: 0x78 gives Key_F1 + 8, which is F9. Any
// other code takes the first table row with that code, so 0x0D gives Key_Return.
QKeyCombination VirtualKeyToKey(std::uint8_t VirtualKey) {
    if (VirtualKey >= 0x41 && VirtualKey <= 0x5A)
        return QKeyCombination(static_cast<Qt::Key>(Qt::Key_A + (VirtualKey - 0x41)));
    if (VirtualKey >= 0x70 && VirtualKey <= 0x87)
        return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + (VirtualKey - 0x70)));
    for (const RKeyCode& entry : KeyTable)
        if (entry.VirtualKey == VirtualKey)
            return entry.Keypad ? QKeyCombination(Qt::KeypadModifier, entry.Key)
                                : QKeyCombination(entry.Key);
    // Codes without a row, such as 0x00, 0x3A..0x40 and most of 0x88..0xFF, become Key_unknown
    // with no modifier.
    return QKeyCombination(Qt::Key_unknown);
}

// Only the key and the keypad flag decide the code; Shift, Ctrl and Alt are ignored. Key_Plus
// without the keypad flag skips the keypad row 0x6B and finds 0xBB. Keypad Key_Left has no keypad
// row, so the second pass returns 0x25.
std::uint8_t KeyToVirtualKey(QKeyCombination Key) {
    const Qt::Key key = Key.key();
    if (IsLetter(key))
        return static_cast<std::uint8_t>(0x41 + (key - Qt::Key_A));
    if (IsFunctionKey(key))
        return static_cast<std::uint8_t>(0x70 + (key - Qt::Key_F1));
    const bool keypad = Key.keyboardModifiers().testFlag(Qt::KeypadModifier);
    // A keypad key without an entry of its own (keypad arrows, for instance) is the main key.
    for (bool wantKeypad : {keypad, false})
        for (const RKeyCode& entry : KeyTable)
            if (entry.Key == key && entry.Keypad == wantKeypad)
                return entry.VirtualKey;
    return 0;
}

// Bits 0x0100..0x1FFF of the code are never read. The keypad modifier from VirtualKeyToKey is kept
// and the shortcut bits are added to it: 0x4078 becomes Ctrl with Key_F9, and 0x206B becomes Shift
// and keypad with Key_Plus.
QKeyCombination ShortCutToKeyCombination(TShortCut ShortCut) {
    const QKeyCombination key = VirtualKeyToKey(static_cast<std::uint8_t>(ShortCut & 0xFF));
    Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (ShortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (ShortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (ShortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeyCombination(modifiers, key.key());
}

// The keypad modifier needs no bit of its own, since the virtual-key code it selected already
// carries it. Ctrl with Key_F9 gives 0x78 | 0x4000 = 0x4078.
TShortCut KeyCombinationToShortCut(QKeyCombination Combination) {
    const std::uint8_t virtualKey = KeyToVirtualKey(Combination);
    // A key without a code yields scNone even when modifiers are held, so Ctrl or Shift pressed
    // alone never becomes a shortcut.
    if (virtualKey == 0)
        return scNone;
    const Qt::KeyboardModifiers modifiers = Combination.keyboardModifiers();
    TShortCut code = virtualKey;
    if (modifiers.testFlag(Qt::ShiftModifier))
        code |= scShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        code |= scCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        code |= scAlt;
    return code;
}

// Code 0 is tested first because it would otherwise fall through to the numeric form. A known key
// is rendered by QKeySequence as portable text, so 0x4078 gives Ctrl+F9.
std::u16string ShortCutToText(TShortCut ShortCut) {
    if (ShortCut == scNone)
        return u"None";
    const QKeyCombination combination = ShortCutToKeyCombination(ShortCut);
    if (combination.key() != Qt::Key_unknown)
        return QKeySequence(combination).toString(QKeySequence::PortableText).toStdU16String();
    // Modifier names come in the fixed order Shift, Ctrl, Alt, then the decimal low byte: 0xC0FF
    // gives Ctrl+Alt+#255, and 0x4000 gives Ctrl+#0.
    std::u16string text;
    if (ShortCut & scShift)
        text += u"Shift+";
    if (ShortCut & scCtrl)
        text += u"Ctrl+";
    if (ShortCut & scAlt)
        text += u"Alt+";
    return text + u"#" + QString::number(ShortCut & 0xFF).toStdU16String();
}

} // namespace WrenVcl
