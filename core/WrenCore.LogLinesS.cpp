/*
 * Provides the same appends as the threaded list with no locking: Add asserts that a line is given
 * and appends it, and AddNewLine builds one and returns a pointer to it.
 */
#include "WrenCore.LogLinesS.h"

namespace WrenCore {

int TLogLinesSingleThreaded::Add(std::unique_ptr<RLogLine> Value) {
    WREN_ASSERT(Value != nullptr, "WrenCore.LogLinesS",
                u"TLogLinesSingleThreaded.Add: Value cannot be nil");
    return AppendOwned(std::move(Value));
}

PLogLine TLogLinesSingleThreaded::AddNewLine(std::u16string Msg, TLogVerbLvl Level, bool Bold) {
    auto line = NewLine(std::move(Msg), Level, Bold);
    const PLogLine added = line.get();
    Add(std::move(line));
    return added;
}

} // namespace WrenCore
