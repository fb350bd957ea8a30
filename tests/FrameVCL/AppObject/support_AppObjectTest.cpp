/*
 * Gives each test a private runtime folder, a fresh process state, an executable in its own app
 * folder, and fake message-box and settings services for its duration. Start builds the
 * application object and its main form, and TearDown undoes the setup in reverse order.
 */
#include "support_AppObjectTest.h"

#include "WrenCore.AppDataTesting.h"

#include <QCoreApplication>

#include <sys/stat.h>

namespace WrenTest {

TTestMainForm::TTestMainForm(QWidget* AOwner) : TWrenForm(AOwner) {
    setObjectName(QStringLiteral("MainForm"));
    resize(400, 300);
}

bool TTestMainForm::event(QEvent* Event) {
    // Messages from another instance arrive as copy-data events; each is decoded, recorded and
    // consumed here, so the base form never sees it.
    if (Event->type() == WrenVcl::TCopyDataEvent::CopyDataEventType) {
        std::u16string text;
        WrenVcl::AppData->ExtractData(static_cast<WrenVcl::TCopyDataEvent*>(Event)->Message, text);
        Received.push_back(text);
        return true;
    }
    return TWrenForm::event(Event);
}

void AppObjectTest::SetUp() {
    TempEnvTest::SetUp();
    MakeFolder(Path("run"));
    // Owner-only access, as XDG_RUNTIME_DIR requires.
    chmod(Path("run").c_str(), 0700);
    SetEnv("XDG_RUNTIME_DIR", Path("run"));
    WrenCore::AppDataTesting::ResetProcessState();
    MakeFolder(Path("app"));
    WrenCore::AppDataTesting::SetExePath(UPath("app/snipcase"));
    FBoxGuard = std::make_unique<WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService>>(
        WrenPlatform::MessageBoxService(), Boxes);
    FStoreGuard = std::make_unique<WrenPlatform::TScopedService<WrenPlatform::ISettingsStore>>(
        WrenPlatform::SettingsStoreService(), Store);
}

void AppObjectTest::TearDown() {
    // Stop runs first, while the fakes are still installed, so what the application object writes
    // or shows as it is destroyed reaches them.
    Stop();
    FStoreGuard.reset();
    FBoxGuard.reset();
    WrenCore::AppDataTesting::ResetProcessState();
    WrenCore::AppDataTesting::SetExePath(u"");
    TempEnvTest::TearDown();
}

void AppObjectTest::Start(bool MultiThreaded) {
    App = std::make_unique<WrenVcl::TAppData>(u"Wren Snipcase", u"", MultiThreaded);
    App->CreateMainForm(Main);
}

void AppObjectTest::Stop() {
    App.reset();
    Main = nullptr;
    // Deferred deletions and posted events of this test end with it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<std::u16string> AppObjectTest::LogMessages() const {
    std::vector<std::u16string> messages;
    const auto& lines = App->RamLog->Lines();
    for (int i = 0; i < lines.Count(); ++i)
        messages.push_back(lines.Items(i)->Msg);
    return messages;
}

} // namespace WrenTest
