// Clipboard contents that their owner marks as secret: passwords copied from a password manager,
// one-time codes and the like. The program never captures them, never backs them up and does not
// beep for them.
//
// The marks, as formats offered beside the text:
//   "x-kde-passwordManagerHint" whose data is exactly "secret" (other values are only hints);
//   "application/x-nspasteboard-concealed-type";
//   "ExcludeClipboardContentFromMonitorProcessing" and "Clipboard Viewer Ignore";
//   "CanIncludeInClipboardHistory" and "CanUploadToCloudClipboard" whose value is 0.
// The names with a Windows origin count also as Qt offers them from other systems
// (application/x-qt-windows-mime;value="...").
#pragma once

#include "Platform.Clipboard.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Snipcase {

// The data of one format, nothing when it cannot be had.
using TFormatData = std::function<std::optional<std::string>(std::string_view Format)>;

// True when Formats (with their data, asked only for the marks that carry a value) mark the
// content as secret.
bool FormatsMarkSecret(const std::vector<std::string>& Formats, const TFormatData& Data);

// True when the clipboard's present content is marked as secret. A clipboard whose owner does
// not answer within AnswerTimeout shows no mark.
bool ClipboardIsSecret(WrenPlatform::IClipboard& Clipboard,
                       std::chrono::milliseconds AnswerTimeout = std::chrono::milliseconds(1000));

} // namespace Snipcase
