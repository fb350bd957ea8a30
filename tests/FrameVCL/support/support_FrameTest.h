// A fixture for the application frame: a scratch HOME, an executable folder of its own, the
// application core "Wren Snipcase", recorded message boxes, and a stand-in application object
// whose main form and translator a test chooses.
#pragma once

#include "Platform.MessageBoxFake.h"
#include "WrenCore.AppData.h"
#include "WrenVcl.Common.AppFrame.h"
#include "support_TempEnv.h"

#include <QString>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace WrenTest {

class TFakeAppFrame : public WrenVcl::IAppFrame {
public:
    QWidget* MainForm() const override { return Main; }
    WrenVcl::TTranslator* Translator() const override { return TheTranslator; }
    void HandleException(std::exception_ptr Error) override {
        Errors.push_back(WrenVcl::ExceptionMessage(Error));
    }

    QWidget* Main = nullptr;
    WrenVcl::TTranslator* TheTranslator = nullptr;
    std::vector<std::u16string> Errors;
};

class FrameTest : public TempEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The INI file's bytes as they are on disk.
    std::string IniText() const;
    // The messages of the core's log at the given level.
    std::vector<std::u16string> LogLines(WrenCore::TLogVerbLvl Level) const;
    // The folder the program runs from: Path("app") with a trailing delimiter.
    std::string AppFolder() const { return Path("app/"); }

    std::unique_ptr<WrenCore::TAppDataCore> Core;
    TFakeAppFrame Frame;
    WrenPlatform::TFakeMessageBoxService Boxes;

private:
    std::unique_ptr<WrenPlatform::TScopedService<WrenPlatform::IMessageBoxService>> FBoxGuard;
};

inline QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

} // namespace WrenTest

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
