#include "Platform.ProgramIdentity.h"

namespace WrenPlatform {

std::string RProgramIdentity::DisplayName() const {
    if (!ExeName.empty())
        return ExeName;
    if (!Comm.empty())
        return Comm;
    return !WmClass.empty() ? WmClass : WmInstance;
}

// Looked up in the next change; until then no owner is known.
RProgramIdentity ProgramOfWindow(xcb_connection_t*, xcb_window_t) {
    return {};
}

bool MatchesProgramList(const RProgramIdentity&, std::u16string_view) {
    return false;
}

} // namespace WrenPlatform
