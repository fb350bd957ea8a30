// Log lines that several threads may add and read at once. Reads share the lock, additions and
// Clear take it alone; reading a file holds it for the whole block and its additions take it
// again. A line returned by getItem stays valid only until the next Clear: a caller on another
// thread must not keep it across one.
#pragma once

#include "WrenCore.LogLinesAbstract.h"
#include "WrenCore.ReadWriteLock.h"

namespace WrenCore {

class TLogLinesMultiThreaded final : public TAbstractLogLines {
public:
    PLogLine getItem(int Index) const override;
    void Clear() override;
    int Count() const override;
    int CountFiltered(TLogVerbLvl Verbosity) const override;
    int Row2FilteredRow(int Row, TLogVerbLvl Verbosity) const override;
    int Add(std::unique_ptr<RLogLine> Value) override;
    PLogLine AddNewLine(std::u16string Msg, TLogVerbLvl Level, bool Bold) override;
    void ReadFromStream(TWrenStream& Stream) override;
    void WriteToStream(TWrenStream& Stream) const override;
    std::u16string JoinMessages(std::u16string_view Separator) const override;

private:
    mutable TReadWriteLock FLock;
};

} // namespace WrenCore
