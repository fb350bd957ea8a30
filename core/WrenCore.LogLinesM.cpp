/*
 * Wraps each base operation of TAbstractLogLines in FLock, then delegates to the unlocked base
 * code. Queries, getItem and writing a block hold the lock shared; Clear, Add and reading a block
 * hold it exclusively. AddNewLine builds its line without the lock and locks only inside Add.
 */
#include "WrenCore.LogLinesM.h"

namespace WrenCore {

PLogLine TLogLinesMultiThreaded::getItem(int Index) const {
    TReadGuard guard(FLock);
    return TAbstractLogLines::getItem(Index);
}

void TLogLinesMultiThreaded::Clear() {
    TWriteGuard guard(FLock);
    TAbstractLogLines::Clear();
}

int TLogLinesMultiThreaded::Count() const {
    TReadGuard guard(FLock);
    return TAbstractLogLines::Count();
}

int TLogLinesMultiThreaded::CountFiltered(TLogVerbLvl Verbosity) const {
    TReadGuard guard(FLock);
    return TAbstractLogLines::CountFiltered(Verbosity);
}

int TLogLinesMultiThreaded::Row2FilteredRow(int Row, TLogVerbLvl Verbosity) const {
    TReadGuard guard(FLock);
    return TAbstractLogLines::Row2FilteredRow(Row, Verbosity);
}

// The null check runs before the lock is taken, so a failed assertion never happens while holding
// it.
int TLogLinesMultiThreaded::Add(std::unique_ptr<RLogLine> Value) {
    // A missing line would break every later reader, so it is refused here as well.
    WREN_ASSERT(Value != nullptr, "WrenCore.LogLinesM",
                u"TLogLinesMultiThreaded.Add: Value cannot be nil");
    TWriteGuard guard(FLock);
    return AppendOwned(std::move(Value));
}

PLogLine TLogLinesMultiThreaded::AddNewLine(std::u16string Msg, TLogVerbLvl Level, bool Bold) {
    // The line is built outside the lock; only the append is exclusive.
    auto line = NewLine(std::move(Msg), Level, Bold);
    // The pointer is taken before ownership moves into the list; it stays valid after Add because
    // the list holds that same object.
    const PLogLine added = line.get();
    Add(std::move(line));
    return added;
}

void TLogLinesMultiThreaded::ReadFromStream(TWrenStream& Stream) {
    TWriteGuard guard(FLock);
    TAbstractLogLines::ReadFromStream(Stream);
}

void TLogLinesMultiThreaded::WriteToStream(TWrenStream& Stream) const {
    TReadGuard guard(FLock);
    TAbstractLogLines::WriteToStream(Stream);
}

std::u16string TLogLinesMultiThreaded::JoinMessages(std::u16string_view Separator) const {
    TReadGuard guard(FLock);
    return TAbstractLogLines::JoinMessages(Separator);
}

} // namespace WrenCore
