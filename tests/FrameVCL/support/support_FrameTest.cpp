/*
 * Starts the frame fixture on top of the scratch environment and stops it in mirror order, and
 * gives tests the INI file's bytes and the messages of the core's log at a single level.
 */
#include "support_FrameTest.h"

#include "WrenCore.AppDataTesting.h"

namespace WrenTest {

void FrameTest::SetUp() {
    TempEnvTest::SetUp();
    // Process state is reset before the executable path is set and the core is created, so that a
    // previous test's state does not leak into this one.
    WrenCore::AppDataTesting::ResetProcessState();
    MakeFolder(Path("app"));
    WrenCore::AppDataTesting::SetExePath(UPath("app/snipcase"));
    FBoxGuard = std::make_unique<WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService>>(
        WrenPlatform::MessageBoxService(), Boxes);
    Core = std::make_unique<WrenCore::TAppDataCore>(u"Wren Snipcase", u"", false);
    WrenVcl::AppFrame = &Frame;
}

void FrameTest::TearDown() {
    // The frame pointer is cleared first, and the core is destroyed before the message-box service
    // guard.
    WrenVcl::AppFrame = nullptr;
    Core.reset();
    FBoxGuard.reset();
    WrenCore::AppDataTesting::ResetProcessState();
    WrenCore::AppDataTesting::SetExePath(u"");
    TempEnvTest::TearDown();
}

std::string FrameTest::IniText() const {
    return ReadBytes(WrenCore::Utf16ToUtf8(WrenCore::TAppDataCore::IniFile()));
}

// Only the messages at exactly Level are returned, not those above it.
std::vector<std::u16string> FrameTest::LogLines(WrenCore::TLogVerbLvl Level) const {
    std::vector<std::u16string> lines;
    const auto& log = Core->RamLog->Lines();
    for (int i = 0; i < log.Count(); ++i)
        if (log.Items(i)->Level == Level)
            lines.push_back(log.Items(i)->Msg);
    return lines;
}

} // namespace WrenTest
