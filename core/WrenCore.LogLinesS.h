// Log lines for a log that is used from one thread only: no locking.
#pragma once

#include "WrenCore.LogLinesAbstract.h"

namespace WrenCore {

class TLogLinesSingleThreaded final : public TAbstractLogLines {
public:
    // Fails the assertion "TLogLinesSingleThreaded.Add: Value cannot be nil" without a line.
    int Add(std::unique_ptr<RLogLine> Value) override;
    PLogLine AddNewLine(std::u16string Msg, TLogVerbLvl Level, bool Bold) override;
};

} // namespace WrenCore
