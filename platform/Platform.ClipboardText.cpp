/*
 * Names the X11 protocol targets, decodes text formats and converts line breaks between the
 * clipboard's LF and the program's CR LF. The two ToProgramText overloads share one conversion;
 * the rvalue one only scans, and hands the text to the view overload when something needs
 * changing.
 */
#include "Platform.ClipboardText.h"

#include "WrenCore.Encoding.h"

namespace WrenPlatform {

bool IsProtocolTarget(std::string_view name) {
    return name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" ||
           name == "SAVE_TARGETS" || name == "DELETE" || name == "INSERT_SELECTION" ||
           name == "INSERT_PROPERTY";
}

std::u16string DecodeClipboardText(std::string_view format, std::string_view bytes) {
    if (format == "STRING" || format == "COMPOUND_TEXT") {
        std::u16string text;
        text.reserve(bytes.size());
        // The byte goes through unsigned char, so 0xE9 becomes U+00E9 rather than a sign-extended
        // value.
        for (char c : bytes)
            text += static_cast<char16_t>(static_cast<unsigned char>(c));
        return text;
    }
    return WrenCore::Utf8ToUtf16(bytes);
}

namespace {

bool IsLoneLf(std::u16string_view text, std::size_t i) {
    // The i == 0 test keeps the look-back inside the text; a leading LF counts as lone.
    return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
}

} // namespace

std::u16string ToProgramText(std::u16string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    std::u16string result;
    result.reserve(text.size() + text.size() / 32);
    // Whole runs between the breaks to mend are copied at once: a copy can be megabytes.
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsLoneLf(text, i)) {
            // For "a\nb\r\nc" the lone LF becomes CR LF and the existing CR LF is copied as it
            // stands.
            result.append(text.substr(from, i - from)).append(u"\r\n");
            from = i + 1;
        }
    }
    result.append(text.substr(from));
    return result;
}

std::u16string ToProgramText(std::u16string&& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\0' || IsLoneLf(text, i))
            return ToProgramText(std::u16string_view(text));
    return std::move(text);
}

std::u16string ToClipboardText(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            result += text[i];
    return result;
}

} // namespace WrenPlatform
