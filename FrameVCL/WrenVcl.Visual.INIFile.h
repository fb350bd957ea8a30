// TIniFileVCL: the control-state INI (TIniFileApp) for the in-house controls as well:
//   TTesselPathEdit   its path, string
//   TLogViewer        its verbosity, the log level number
// The form base creates one for every save and every load of a form.
#pragma once

#include "WrenVcl.Common.IniFile.h"

namespace WrenVcl {

class TIniFileVCL : public TIniFileApp {
public:
    using TIniFileApp::TIniFileApp;
    ~TIniFileVCL() noexcept(false) override = default;

    bool IsSupported(QObject* WinCtrl) override;
    // The standard classes first; an in-house class without a value here raises
    // "Unsupported control: " + class name + ", " + component name.
    bool WriteComp(QObject* Comp) override;
    // Fails the assertion "TIniFileVCL-The control has no name! Class: " + class name for an
    // unnamed component; then as WriteComp.
    bool ReadComp(QObject* Comp) override;

private:
    static bool IsInHouseControl(const QObject* Comp);
};

} // namespace WrenVcl
