/*
 * Converts between TColor values, their text form and QColor. ColorNames maps sixteen named
 * constants. ColorToString prefers a name and otherwise writes '$' with eight hex digits.
 * StringToColor accepts a name in any case, '$' or 0x hex, or a signed decimal. The QColor
 * conversions read the low three bytes as red, green and blue, so the top byte is dropped going to
 * QColor and is zero coming back.
 */
#include "WrenVcl.Common.Colors.h"

#include "WrenCore.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace WrenVcl {

namespace {

struct RColorName {
    std::u16string_view Name;
    TColor Color;
};

constexpr std::array<RColorName, 16> ColorNames{{
    {u"clBlack", clBlack},
    {u"clMaroon", clMaroon},
    {u"clGreen", clGreen},
    {u"clOlive", clOlive},
    {u"clNavy", clNavy},
    {u"clPurple", clPurple},
    {u"clTeal", clTeal},
    {u"clGray", clGray},
    {u"clSilver", clSilver},
    {u"clRed", clRed},
    {u"clLime", clLime},
    {u"clYellow", clYellow},
    {u"clBlue", clBlue},
    {u"clFuchsia", clFuchsia},
    {u"clAqua", clAqua},
    {u"clWhite", clWhite},
}};

std::optional<std::uint32_t> ParseNumber(std::u16string_view digits, int base) {
    // Ten characters cover the longest 32-bit decimal, 4294967295. The input must be all ASCII,
    // and from_chars must consume every character and fit 32 bits, so a sign, a blank or a 0x
    // prefix makes it fail.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::string narrow;
    for (char16_t c : digits) {
        if (c > 0x7F)
            return std::nullopt;
        narrow += static_cast<char>(c);
    }
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, base);
    if (error != std::errc() || end != narrow.data() + narrow.size())
        return std::nullopt;
    return value;
}

} // namespace

std::u16string ColorToString(TColor Color) {
    for (const RColorName& entry : ColorNames)
        if (entry.Color == Color)
            return std::u16string(entry.Name);
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    std::u16string text = u"$";
    const auto bits = static_cast<std::uint32_t>(Color);
    // Nibbles go out from the top, always eight of them: bits 0x00123456 with no matching name
    // become $00123456.
    for (int shift = 28; shift >= 0; shift -= 4)
        text += Hex[(bits >> shift) & 0xF];
    return text;
}

std::optional<TColor> StringToColor(std::u16string_view Text) {
    const std::u16string trimmed = WrenCore::TrimControlAndBlank(Text);
    // Names are compared after trimming and case folding. The 0x test uses the folded text so 0X
    // also works, while the digits come from the trimmed text.
    const std::u16string folded = WrenCore::LowerCase(trimmed);
    for (const RColorName& entry : ColorNames)
        if (WrenCore::LowerCase(entry.Name) == folded)
            return entry.Color;
    std::optional<std::uint32_t> number;
    std::u16string_view view = trimmed;
    if (view.starts_with(u'$'))
        number = ParseNumber(view.substr(1), 16);
    else if (folded.starts_with(u"0x"))
        number = ParseNumber(view.substr(2), 16);
    else if (view.starts_with(u'-')) {
        number = ParseNumber(view.substr(1), 10);
        // Magnitudes up to 0x80000000 are allowed, so -2147483648 is accepted and -2147483649 is
        // rejected.
        if (!number || *number > 0x80000000u)
            return std::nullopt;
        return static_cast<TColor>(-static_cast<std::int64_t>(*number));
    } else
        number = ParseNumber(view, 10);
    if (!number)
        return std::nullopt;
    return static_cast<TColor>(*number);
}

QColor ColorToQColor(TColor Color) {
    const auto bits = static_cast<std::uint32_t>(Color);
    // Bits 0-7 are red, 8-15 green and 16-23 blue: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& Color) {
    // toRgb first converts a colour held in another spec, such as HSV, into red, green and blue.
    // Alpha is not kept.
    const QColor rgb = Color.toRgb();
    return static_cast<TColor>(static_cast<std::uint32_t>(rgb.red()) |
                               (static_cast<std::uint32_t>(rgb.green()) << 8) |
                               (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

} // namespace WrenVcl
