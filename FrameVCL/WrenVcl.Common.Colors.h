// Colours as the program stores them: a 32-bit number holding red in the low byte, then green,
// then blue (the platform colour order the INI files were written with), and as text, a colour
// name where the colour has one ("clRed") and a "$" hexadecimal number otherwise.
#pragma once

#include "WrenCore.INIFile.h"

#include <QColor>

#include <optional>
#include <string>
#include <string_view>

namespace WrenVcl {

using WrenCore::TColor;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// "clRed" for a named colour, "$00BBGGRR" (eight hexadecimal digits) otherwise.
std::u16string ColorToString(TColor Color);
// The inverse of ColorToString; also takes decimal numbers and "0x" hexadecimal. Nothing for
// text that names no colour.
std::optional<TColor> StringToColor(std::u16string_view Text);

// Only the red, green and blue parts travel; the top byte of a TColor is dropped.
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);

} // namespace WrenVcl
