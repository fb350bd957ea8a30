// Shortcut codes: one key combination in 16 bits, as the INI file and the system-wide hot key keep
// it. The low byte is the key's virtual-key code (the key numbering of the platform the files were
// first written on: 0x70 is F1, 0x41 is A); 0x2000 adds Shift, 0x4000 Ctrl and 0x8000 Alt.
// Ctrl+F9 is 0x4078 (16504).
//
// Keys are translated to and from Qt's key numbers with a table of the keys of a US keyboard;
// shifted symbols ("!", "{") stand for the key that carries them ("1", "[").
#pragma once

#include <QKeyCombination>

#include <cstdint>
#include <string>

namespace WrenVcl {

using TShortCut = std::uint16_t;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// The Qt key (with the keypad modifier for keypad keys) of a virtual-key code; Qt::Key_unknown
// for codes that name no key of the table.
QKeyCombination VirtualKeyToKey(std::uint8_t VirtualKey);
// The virtual-key code of a Qt key (the keypad modifier selects the keypad keys); 0 when the key
// has none (modifier keys alone have none either).
std::uint8_t KeyToVirtualKey(QKeyCombination Key);

// The combination of a shortcut code: Shift, Ctrl and Alt, and the key (Qt::Key_unknown when
// the low byte names no key).
QKeyCombination ShortCutToKeyCombination(TShortCut ShortCut);
// The shortcut code of a combination (Meta is dropped); 0 when the key has no virtual-key code.
TShortCut KeyCombinationToShortCut(QKeyCombination Combination);
// "Ctrl+F9"; "None" for 0; a key outside the table is shown by its code ("Ctrl+#255").
std::u16string ShortCutToText(TShortCut ShortCut);

} // namespace WrenVcl
