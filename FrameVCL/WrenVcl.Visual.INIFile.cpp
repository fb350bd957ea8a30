#include "WrenVcl.Visual.INIFile.h"

#include "WrenVcl.Common.Components.h"

namespace WrenVcl {

namespace {

constexpr const char* Unit = "WrenVcl.Visual.INIFile";

[[noreturn]] void Unsupported(const QObject* comp) {
    throw WrenCore::Exception(u"Unsupported control: " + ComponentClassName(comp) + u", " +
                              ComponentName(comp));
}

} // namespace

bool TIniFileVCL::IsInHouseControl(const QObject* /*Comp*/) {
    return false;
}

bool TIniFileVCL::IsSupported(QObject* WinCtrl) {
    return TIniFileApp::IsSupported(WinCtrl) || IsInHouseControl(WinCtrl);
}

bool TIniFileVCL::WriteComp(QObject* Comp) {
    if (TIniFileApp::WriteComp(Comp))
        return true;
    Unsupported(Comp);
}

bool TIniFileVCL::ReadComp(QObject* Comp) {
    WREN_ASSERT(!Comp->objectName().isEmpty(), Unit,
                u"TIniFileVCL-The control has no name! Class: " + ComponentClassName(Comp));
    if (TIniFileApp::ReadComp(Comp))
        return true;
    Unsupported(Comp);
}

} // namespace WrenVcl
