// A fixture for the application object: a scratch HOME with a private runtime folder, an
// executable folder of its own, recorded message boxes and settings-store writes, and a small
// main form that answers other instances.
#pragma once

#include "Platform.MessageBoxFake.h"
#include "Platform.SettingsStoreFake.h"
#include "WrenVcl.Visual.AppData.h"
#include "support_TempEnv.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace WrenTest {

// Runs the event loop until Condition holds; false when it did not within TimeoutMs.
template <class F> bool WaitUntil(F Condition, int TimeoutMs = 20000) {
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

class TTestMainForm : public WrenVcl::TWrenForm {
    Q_OBJECT

public:
    explicit TTestMainForm(QWidget* AOwner = nullptr);

    void FormPostInitialize() override { ++PostInitializeCount; }
    int PostInitializeCount = 0;
    // What ExtractData gave for each message of another instance.
    std::vector<std::u16string> Received;

protected:
    bool event(QEvent* Event) override;
};

class TRecordingSettingsStore : public WrenPlatform::TFakeSettingsStore {
public:
    bool WriteString(const std::u16string& keyPath, const std::u16string& name,
                     const std::u16string& value) override {
        Writes.push_back(keyPath + u"|" + name + u"=" + value);
        return TFakeSettingsStore::WriteString(keyPath, name, value);
    }
    std::vector<std::u16string> Writes;
};

class AppObjectTest : public TempEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The application object "Wren Snipcase" with its main form.
    void Start(bool MultiThreaded = false);
    // Destroys the application object (settings written, log freed).
    void Stop();

    std::string IniPath() const { return Path("home/.config/Wren Snipcase/Wren Snipcase.ini"); }
    void WriteIni(const std::string& text) { WriteBytes(IniPath(), text); }
    // The messages of the application log, oldest first.
    std::vector<std::u16string> LogMessages() const;

    std::unique_ptr<WrenVcl::TAppData> App;
    TTestMainForm* Main = nullptr;
    WrenPlatform::TFakeMessageBoxService Boxes;
    TRecordingSettingsStore Store;

private:
    std::unique_ptr<WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService>> FBoxGuard;
    std::unique_ptr<WrenPlatform::TScopedService<WrenPlatform::ISettingsStore>> FStoreGuard;
};

} // namespace WrenTest
