#include "Platform.Clipboard.h"

#include "Platform.ClipboardLinux.h"

namespace WrenPlatform {

EClipboardException::EClipboardException(std::u16string_view reason)
    : WrenCore::Exception(u"Cannot open clipboard: " + std::u16string(reason)) {}

bool FormatsHoldText(const std::vector<std::string>& formats) {
    for (const std::string& format : formats)
        if (format == "text/plain" || format.starts_with("text/plain;") ||
            format == "UTF8_STRING" || format == "STRING" || format == "TEXT" ||
            format == "COMPOUND_TEXT")
            return true;
    return false;
}

TServiceSlot<IClipboard>& ClipboardService() {
    static TServiceSlot<IClipboard> slot(
        []() -> std::unique_ptr<IClipboard> { return std::make_unique<TLinuxClipboard>(); });
    return slot;
}

} // namespace WrenPlatform
