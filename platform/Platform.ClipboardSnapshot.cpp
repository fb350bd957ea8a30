#include "Platform.ClipboardSnapshot.h"

namespace WrenPlatform {

bool IsValueMarkFormat(std::string_view format) {
    // Also as Qt names formats of Windows origin: application/x-qt-windows-mime;value="..."
    return format == "x-kde-passwordManagerHint" ||
           format.find("CanIncludeInClipboardHistory") != std::string_view::npos ||
           format.find("CanUploadToCloudClipboard") != std::string_view::npos;
}

} // namespace WrenPlatform
