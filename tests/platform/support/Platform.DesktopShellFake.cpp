/*
 * Appends each request to Calls with its kind and target. Opening returns DesktopAnswers and
 * showing a file returns FileManagerAnswers, so a test can make either side fail on its own.
 */
#include "Platform.DesktopShellFake.h"

namespace WrenPlatform {

bool TFakeDesktopShell::OpenUrl(const std::u16string& url) {
    Calls.push_back({TRequest::OpenUrl, url});
    return DesktopAnswers;
}

bool TFakeDesktopShell::OpenFolder(const std::u16string& folder) {
    Calls.push_back({TRequest::OpenFolder, folder});
    return DesktopAnswers;
}

bool TFakeDesktopShell::ShowFileInFileManager(const std::u16string& fileName) {
    Calls.push_back({TRequest::ShowFile, fileName});
    return FileManagerAnswers;
}

} // namespace WrenPlatform
