/*
 * Holds the program's one desktop shell slot, whose factory makes a TLinuxDesktopShell; the static
 * is created on first call.
 */
#include "Platform.DesktopShell.h"

#include "Platform.DesktopShellLinux.h"

namespace WrenPlatform {

TServiceSlot<IDesktopShell>& DesktopShellService() {
    static TServiceSlot<IDesktopShell> slot(
        []() -> std::unique_ptr<IDesktopShell> { return std::make_unique<TLinuxDesktopShell>(); });
    return slot;
}

} // namespace WrenPlatform
