// A fixture for the main window: the frame fixture (scratch HOME, application core, recorded
// message boxes and errors) with fake clipboard, hot keys, tones, file dialogs and desktop, and
// a main window started as the application object starts it.
#pragma once

#include "FormMain.h"
#include "Platform.ClipboardFake.h"
#include "Platform.DesktopShellFake.h"
#include "Platform.FileDialogFake.h"
#include "Platform.HotKeyFake.h"
#include "Platform.ToneFake.h"
#include "support_FrameTest.h"

#include <QPointer>

#include <memory>
#include <string>

namespace WrenTest {

class MainFormTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window, restores its states from the INI file, shows it and runs its late
    // initialization, as the application object does.
    Snipcase::TMainForm* StartForm();
    // Ends the core and builds it again, as a new run of the program does (the INI file decides
    // whether it is the first run).
    void RestartCore();
    // Closes the window as the user does and deletes it.
    void CloseForm();
    // Delivers the deferred clipboard events that are waiting.
    void DeliverClipboardEvents();
    // Another program copies Text, and the window handles the change.
    void Copy(std::u16string_view Text);

    // The categories folder and a file in it (UTF-8 path).
    std::string CategoryPath(const std::string& name) const {
        return Path("home/Documents/Wren Snipcase/" + name);
    }
    std::string ReadCategory(const std::string& name) const {
        return ReadBytes(CategoryPath(name));
    }

    WrenPlatform::TFakeClipboard Clipboard;
    WrenPlatform::TFakeHotKeys HotKeys;
    WrenPlatform::TFakeTonePlayer Tones;
    WrenPlatform::TFakeFileDialogService Dialogs;
    WrenPlatform::TFakeDesktopShell Desktop;
    QPointer<Snipcase::TMainForm> Form;

private:
    struct RServices;
    struct RServicesDeleter {
        void operator()(RServices* services) const;
    };
    std::unique_ptr<RServices, RServicesDeleter> FServices;
};

} // namespace WrenTest
