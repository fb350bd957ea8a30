// Verbosity levels and the log line record, with its encoding in log files.
#pragma once

#include "WrenCore.StreamBuff.h"

#include <cstdint>
#include <string>

namespace WrenCore {

// Ordinals are stored in log files; filters pass a line when its level is at least the filter's.
enum TLogVerbLvl : uint8_t {
    lvDebug = 0,
    lvVerbose = 1,
    lvHints = 2,
    lvInfos = 3,
    lvImportant = 4,
    lvWarnings = 5,
    lvErrors = 6,
};

// The display name of a level; fails with "Invalid verbosity" outside lvDebug..lvErrors.
std::u16string Verbosity2String(TLogVerbLvl Level);

struct RLogLine {
    std::u16string Msg;
    TLogVerbLvl Level = lvInfos; // only a damaged file brings a value beyond lvErrors
    int32_t Indent = 0;          // stored and loaded unchanged; nothing displays it
    bool Bold = false;
    TDateTime Time = 0; // local time of the addition
};

// A line owned by its container; valid until the container's next Clear.
using PLogLine = RLogLine*;

// One line record: counted UTF-8 message, level, indent, bold, time, 8-byte validation block.
void WriteLogLine(const RLogLine& Line, TWrenStream& Stream);
void ReadLogLine(RLogLine& Line, TWrenStream& Stream);

// The current local date and time as days since 1899-12-30.
TDateTime CurrentLocalDateTime();

} // namespace WrenCore
