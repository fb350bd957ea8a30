// Conversions between UTF-16 strings and the byte encodings the program reads and writes:
// UTF-8, UTF-16 LE/BE and Windows-1252 (which stands for the "ANSI code page").
//
// Every conversion is total: unpaired surrogates are written as U+FFFD, ill-formed UTF-8 decodes
// to U+FFFD per maximal ill-formed subpart, and an odd trailing byte of UTF-16 becomes U+FFFD.
#pragma once

#include "WrenCore.TextSpans.h"

#include <string>
#include <string_view>

namespace WrenCore {

std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of text to out (lets a caller put a prefix in front without a copy).
void AppendUtf8(std::string& out, std::u16string_view text);
// The same for a text in spans; a surrogate pair cut by the seam is encoded whole.
std::string SpansToUtf8(const RTextSpans& text);
std::u16string Utf8ToUtf16(std::string_view bytes);

// What a UTF-8 decoding saw of its bytes.
struct RUtf8Facts {
    bool WellFormed = true;
    // A byte above 127.
    bool NonAscii = false;
    // Every CR byte is followed by LF and every LF byte follows a CR.
    bool OnlyCrLfBreaks = true;
};
// Decodes Bytes as Utf8ToUtf16 does into Out, replacing what it held, in one pass that also
// gathers the facts above; Out keeps room for Room more code units without moving (a big buffer
// on huge pages).
RUtf8Facts Utf8ToUtf16Into(std::string_view bytes, std::u16string& out, std::size_t room);
// True when the whole sequence is well-formed UTF-8; an incomplete sequence at the end is not.
bool IsWellFormedUtf8(std::string_view bytes);

std::string Utf16ToUtf16LE(std::u16string_view text);
std::string Utf16ToUtf16BE(std::u16string_view text);
std::u16string Utf16LEToUtf16(std::string_view bytes);
std::u16string Utf16BEToUtf16(std::string_view bytes);

// All 256 bytes map both ways; the five bytes Windows leaves unassigned (81 8D 8F 90 9D) map to
// the C1 controls of the same value. Characters without a byte are written as Replacement.
std::u16string Windows1252ToUtf16(std::string_view bytes);
std::string Utf16ToWindows1252(std::u16string_view text, char replacement = '?');

// Short forms for literals and diagnostics.
inline std::u16string U16(std::string_view utf8) {
    return Utf8ToUtf16(utf8);
}
inline std::string U8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

} // namespace WrenCore
