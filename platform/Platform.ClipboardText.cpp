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
        for (char c : bytes)
            text += static_cast<char16_t>(static_cast<unsigned char>(c));
        return text;
    }
    return WrenCore::Utf8ToUtf16(bytes);
}

std::u16string ToProgramText(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    std::u16string result;
    result.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result += u'\r';
        result += text[i];
    }
    return result;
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
