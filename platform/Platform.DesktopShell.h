// Handing work to the desktop: opening locations with their default program and showing files in
// the file manager. No command line is ever built from the texts given here.
#pragma once

#include "Platform.ServiceSlot.h"

#include <string>

namespace WrenPlatform {

class IDesktopShell {
public:
    virtual ~IDesktopShell() = default;

    // Opens a web address, or a local file or folder given by its absolute path, with the
    // desktop's default program. False when the desktop refused; what the program does later is
    // not reported.
    virtual bool OpenUrl(const std::u16string& url) = 0;

    // Opens a folder in the file manager.
    virtual bool OpenFolder(const std::u16string& folder) = 0;

    // Asks the file manager to show the folder of fileName with that file selected; false when no
    // file manager accepted the request.
    virtual bool ShowFileInFileManager(const std::u16string& fileName) = 0;
};

// The desktop shell in use: the Linux desktop's unless a test installed another.
TServiceSlot<IDesktopShell>& DesktopShellService();

} // namespace WrenPlatform
