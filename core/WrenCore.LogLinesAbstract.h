// TAbstractLogLines: the ordered list of log lines that a log keeps, and the log-lines block of
// the log file. The list owns its lines. The plain operations here take no lock; the
// multi-threaded container wraps each of them in its lock.
#pragma once

#include "WrenCore.LogTypes.h"
#include "WrenCore.StreamBuff.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace WrenCore {

class TAbstractLogLines {
public:
    static constexpr std::string_view StreamSignature = "TLogLines";
    static constexpr uint16_t StreamVersion = 5;

    TAbstractLogLines() = default;
    TAbstractLogLines(const TAbstractLogLines&) = delete;
    TAbstractLogLines& operator=(const TAbstractLogLines&) = delete;
    virtual ~TAbstractLogLines() = default;

    // The line at a 0-based index; fails with "List index out of bounds (i)" outside the list.
    virtual PLogLine getItem(int Index) const;
    PLogLine Items(int Index) const { return getItem(Index); }
    // Releases every line.
    virtual void Clear();
    virtual int Count() const;
    // Lines with Level >= Verbosity.
    virtual int CountFiltered(TLogVerbLvl Verbosity) const;
    // Index of the line that is number Row (0-based) among those with Level >= Verbosity, or -1.
    virtual int Row2FilteredRow(int Row, TLogVerbLvl Verbosity) const;
    // Appends a line, which the container then owns; returns its index.
    virtual int Add(std::unique_ptr<RLogLine> Value) = 0;
    // Appends a new line with Indent 0 and Time = now.
    virtual PLogLine AddNewLine(std::u16string Msg, TLogVerbLvl Level, bool Bold) = 0;
    // Appends the lines of a log-lines block. A block whose header is unreadable (version 0)
    // adds nothing; another version than 5 fails with "Unsupported stream version.".
    virtual void ReadFromStream(TWrenStream& Stream);
    // Writes all lines as a log-lines block.
    virtual void WriteToStream(TWrenStream& Stream) const;
    // Every message in order, joined by Separator (none after the last).
    virtual std::u16string JoinMessages(std::u16string_view Separator) const;

protected:
    // The count and the line records of a block, then its closing validation block.
    void ReadLines(TWrenStream& Stream);
    int AppendOwned(std::unique_ptr<RLogLine> Value);
    static std::unique_ptr<RLogLine> NewLine(std::u16string Msg, TLogVerbLvl Level, bool Bold);

    std::vector<std::unique_ptr<RLogLine>> FList;
};

} // namespace WrenCore
