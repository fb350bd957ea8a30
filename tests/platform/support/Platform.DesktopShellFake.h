// A desktop shell for tests: records every request and answers as told.
#pragma once

#include "Platform.DesktopShell.h"

#include <vector>

namespace WrenPlatform {

class TFakeDesktopShell : public IDesktopShell {
public:
    enum class TRequest { OpenUrl, OpenFolder, ShowFile };
    struct RCall {
        TRequest Request;
        std::u16string Target;
        bool operator==(const RCall&) const = default;
    };

    bool OpenUrl(const std::u16string& url) override;
    bool OpenFolder(const std::u16string& folder) override;
    bool ShowFileInFileManager(const std::u16string& fileName) override;

    std::vector<RCall> Calls;
    bool DesktopAnswers = true;     // result of OpenUrl and OpenFolder
    bool FileManagerAnswers = true; // result of ShowFileInFileManager
};

} // namespace WrenPlatform
