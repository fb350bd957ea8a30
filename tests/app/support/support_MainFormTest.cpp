/*
 * Sets up and tears down the main-window fixture. SetUp builds RServices, in which each
 * TScopedService is made from a platform service and the matching fake member. StartForm creates
 * the window and runs its late initialization at once. TearDown closes the window before it drops
 * those services and then the frame fixture. Copy puts text into the fake clipboard and delivers
 * the deferred clipboard events the window waits for.
 */
#include "support_MainFormTest.h"

#include "WrenCore.AppDataTesting.h"
#include "WrenVcl.Common.Clipboard.h"

#include <QCoreApplication>

namespace WrenTest {

using WrenPlatform::TScopedService;

// Fully defined only here, where the deleter in the header is also defined, so the header's
// unique_ptr can hold a type that is incomplete there.
struct MainFormTest::RServices {
    TScopedService<WrenPlatform::IClipboard> Clipboard;
    TScopedService<WrenPlatform::IHotKeys> HotKeys;
    TScopedService<WrenPlatform::ITonePlayer> Tones;
    TScopedService<WrenPlatform::IFileDialogService> Dialogs;
    TScopedService<WrenPlatform::IDesktopShell> Desktop;
};

void MainFormTest::RServicesDeleter::operator()(RServices* services) const {
    delete services;
}

void MainFormTest::SetUp() {
    FrameTest::SetUp();
    // CategoryPath expects the categories under home/Documents, so no value inherited from the
    // environment may choose another documents folder.
    UnsetEnv("XDG_DOCUMENTS_DIR");
    FServices.reset(new RServices{{WrenPlatform::ClipboardService(), Clipboard},
                                  {WrenPlatform::HotKeyService(), HotKeys},
                                  {WrenPlatform::TonePlayerService(), Tones},
                                  {WrenPlatform::FileDialogService(), Dialogs},
                                  {WrenPlatform::DesktopShellService(), Desktop}});
}

void MainFormTest::TearDown() {
    // The window is closed while the fake services are still installed; teardown then runs in the
    // reverse order of SetUp.
    CloseForm();
    FServices.reset();
    FrameTest::TearDown();
}

Snipcase::TMainForm* MainFormTest::StartForm() {
    Form = new Snipcase::TMainForm;
    // With this attribute close() schedules a deferred delete, which CloseForm then runs and
    // checks through the QPointer.
    Form->setAttribute(Qt::WA_DeleteOnClose);
    Frame.Main = Form;
    Form->SetAutoState(WrenCore::asFull);
    Form->LoadForm();
    Form->show();
    WrenVcl::TWrenForm::PostInitialize(Form);
    // Delivers the late-initialization event now, since a test runs no event loop that would
    // deliver it.
    QCoreApplication::sendPostedEvents(Form, WrenVcl::TWrenForm::PostInitializeEvent);
    DeliverClipboardEvents();
    return Form;
}

void MainFormTest::RestartCore() {
    // The old core is destroyed before process state is reset and a new core is built, so the two
    // never exist at once.
    Core.reset();
    WrenCore::AppDataTesting::ResetProcessState();
    Core = std::make_unique<WrenCore::TAppDataCore>(u"Wren Snipcase", u"", false);
}

void MainFormTest::CloseForm() {
    if (!Form)
        return;
    Form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Frame.Main = nullptr;
    // Form is a QPointer, so it turns null only if the deferred delete really destroyed the
    // window.
    ASSERT_TRUE(Form.isNull());
}

void MainFormTest::DeliverClipboardEvents() {
    if (Form)
        QCoreApplication::sendPostedEvents(Form, WrenVcl::ClipboardDeferredEventType());
}

void MainFormTest::Copy(std::u16string_view Text) {
    Clipboard.CopyText(Text);
    DeliverClipboardEvents();
}

} // namespace WrenTest
