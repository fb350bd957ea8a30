// The log of the one core object for code that may run without one (a test of one unit, the last
// steps of the exit), where each call would otherwise first ask whether AppDataCore is there.
#pragma once

#include "WrenCore.LogTypes.h"

#include <string_view>

namespace WrenCore {

// Writes Msg at Level to the log of AppDataCore; nothing when there is no core object or log.
void AppLog(TLogVerbLvl Level, std::u16string_view Msg);

} // namespace WrenCore
