/*
 * Both operating-system generation tests return true without querying anything.
 */
#include "WrenVcl.Common.WinVersion.h"

namespace WrenVcl {

bool IsWindowsVistaUp() {
    return true;
}

bool IsWindows8Up() {
    return true;
}

} // namespace WrenVcl
