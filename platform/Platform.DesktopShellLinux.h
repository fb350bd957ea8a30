// The desktop shell on Linux: locations open through Qt's desktop services (xdg-open or the
// desktop's own launcher); files are shown through the freedesktop file manager interface on
// D-Bus (org.freedesktop.FileManager1.ShowItems).
#pragma once

#include "Platform.DesktopShell.h"

#include <QString>

namespace WrenPlatform {

class TLinuxDesktopShell : public IDesktopShell {
public:
    // busAddress names the D-Bus on which the file manager is asked; empty for the session bus.
    explicit TLinuxDesktopShell(QString busAddress = {});
    ~TLinuxDesktopShell() override;

    bool OpenUrl(const std::u16string& url) override;
    bool OpenFolder(const std::u16string& folder) override;
    bool ShowFileInFileManager(const std::u16string& fileName) override;

    // How long a file manager may take to answer, including its start by D-Bus activation.
    static constexpr int FileManagerTimeoutMs = 5000;

private:
    QString FBusAddress;
    QString FConnectionName;
};

} // namespace WrenPlatform
