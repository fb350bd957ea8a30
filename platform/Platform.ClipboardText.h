// Text as other programs put it on the Linux clipboard, and as this program hands it out: the
// formats that hold text, best first, their decoding, and the line-break conversions that every
// clipboard reader and writer of this program shares.
#pragma once

#include <string>
#include <string_view>

namespace WrenPlatform {

// The formats read from another program, best first.
inline constexpr const char* TextFormatsByPreference[] = {
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT", "COMPOUND_TEXT"};

// Targets of the X11 selection protocol itself rather than forms of the content.
bool IsProtocolTarget(std::string_view name);

// The bytes of a text format as UTF-16: STRING is ISO Latin-1 by definition, compound text is read
// as its Latin-1 subset, everything else as UTF-8.
std::u16string DecodeClipboardText(std::string_view format, std::string_view bytes);

// Clipboard text in the program's form: cut at the first NUL, every LF not preceded by CR
// becomes CR LF.
std::u16string ToProgramText(std::u16string_view text);
// The same for a text given away: one already in that form is kept, without a copy.
std::u16string ToProgramText(std::u16string&& text);

// The program's text for other programs, which exchange text with LF: CR LF becomes LF.
std::u16string ToClipboardText(std::u16string_view text);

} // namespace WrenPlatform
