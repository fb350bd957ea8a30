/*
 * Saves and restores the in-house path edit and log viewer in the control-state INI. Each read or
 * write asks the base class first, and only controls it declines reach the in-house branches. A
 * control that neither handles raises an error.
 */
#include "WrenVcl.Visual.INIFile.h"

#include "WrenVcl.Common.Components.h"
#include "WrenVcl.Common.LogViewer.h"
#include "WrenVcl.Visual.PathEdit.h"

#include <algorithm>

namespace WrenVcl {

namespace {

constexpr const char* Unit = "WrenVcl.Visual.INIFile";

// Never returns: every control that reaches it ends the read or write with this exception.
[[noreturn]] void Unsupported(const QObject* comp) {
    throw WrenCore::Exception(u"Unsupported control: " + ComponentClassName(comp) + u", " +
                              ComponentName(comp));
}

} // namespace

bool TIniFileVCL::IsInHouseControl(const QObject* Comp) {
    return qobject_cast<const TTesselPathEdit*>(Comp) || qobject_cast<const TLogViewer*>(Comp);
}

bool TIniFileVCL::IsSupported(QObject* WinCtrl) {
    return TIniFileApp::IsSupported(WinCtrl) || IsInHouseControl(WinCtrl);
}

bool TIniFileVCL::WriteComp(QObject* Comp) {
    if (TIniFileApp::WriteComp(Comp))
        return true;
    // Both branches store under the section OwnerSection gives, with the component's name as the
    // key.
    const std::u16string section = OwnerSection(Comp);
    const std::u16string key = ComponentName(Comp);
    if (const auto* pathEdit = qobject_cast<const TTesselPathEdit*>(Comp))
        WriteString(section, key, pathEdit->Path());
    else if (const auto* viewer = qobject_cast<const TLogViewer*>(Comp))
        WriteInteger(section, key, viewer->Verbosity());
    else
        Unsupported(Comp);
    // Reached only for a handled control, since Unsupported throws.
    return true;
}

bool TIniFileVCL::ReadComp(QObject* Comp) {
    // Checked before the base read, so an unnamed control fails here whatever its class.
    WREN_ASSERT(!Comp->objectName().isEmpty(), Unit,
                u"TIniFileVCL-The control has no name! Class: " + ComponentClassName(Comp));
    if (TIniFileApp::ReadComp(Comp))
        return true;
    const std::u16string section = OwnerSection(Comp);
    const std::u16string key = ComponentName(Comp);
    if (auto* pathEdit = qobject_cast<TTesselPathEdit*>(Comp))
        pathEdit->SetPath(ReadString(section, key, pathEdit->Path()));
    else if (auto* viewer = qobject_cast<TLogViewer*>(Comp)) {
        // A missing key keeps the viewer's current verbosity; lvDebug and lvErrors are passed as
        // the bounds of the number read, before it is cast back to a level.
        const int level =
            ReadInteger(section, key, static_cast<int>(viewer->Verbosity()),
                        static_cast<int>(WrenCore::lvDebug), static_cast<int>(WrenCore::lvErrors));
        viewer->SetVerbosity(static_cast<WrenCore::TLogVerbLvl>(level));
    } else
        Unsupported(Comp);
    return true;
}

} // namespace WrenVcl
