#include "SecretClipboard.h"

#include <algorithm>

namespace Snipcase {

namespace {

// Name as a format: itself, or the form Qt gives to formats of Windows origin.
bool IsFormat(std::string_view format, std::string_view name) {
    if (format == name)
        return true;
    constexpr std::string_view prefix = "application/x-qt-windows-mime;value=\"";
    return format.size() == prefix.size() + name.size() + 1 && format.starts_with(prefix) &&
           format.substr(prefix.size(), name.size()) == name && format.ends_with('"');
}

// The value 0 as Windows stores it (a zero DWORD) or as text.
bool IsZeroValue(const std::optional<std::string>& data) {
    if (!data || data->empty())
        return false;
    if (*data == "0")
        return true;
    return std::all_of(data->begin(), data->end(), [](char c) { return c == '\0'; });
}

} // namespace

bool FormatsMarkSecret(const std::vector<std::string>& Formats, const TFormatData& Data) {
    for (const std::string& format : Formats) {
        if (IsFormat(format, "application/x-nspasteboard-concealed-type") ||
            IsFormat(format, "ExcludeClipboardContentFromMonitorProcessing") ||
            IsFormat(format, "Clipboard Viewer Ignore"))
            return true;
        if (format == "x-kde-passwordManagerHint") {
            if (Data(format) == std::optional<std::string>("secret"))
                return true;
        } else if (IsFormat(format, "CanIncludeInClipboardHistory") ||
                   IsFormat(format, "CanUploadToCloudClipboard")) {
            if (IsZeroValue(Data(format)))
                return true;
        }
    }
    return false;
}

bool ClipboardIsSecret(WrenPlatform::IClipboard& Clipboard,
                       std::chrono::milliseconds AnswerTimeout) {
    try {
        return FormatsMarkSecret(Clipboard.Formats(AnswerTimeout), [&](std::string_view format) {
            return Clipboard.FormatData(format, AnswerTimeout);
        });
    } catch (const WrenPlatform::EClipboardException&) {
        return false;
    }
}

} // namespace Snipcase
