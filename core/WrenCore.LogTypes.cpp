#include "WrenCore.LogTypes.h"

#include <chrono>
#include <ctime>

namespace WrenCore {

std::u16string Verbosity2String(TLogVerbLvl Level) {
    switch (Level) {
    case lvDebug:
        return u"Debug";
    case lvVerbose:
        return u"Verbose";
    case lvHints:
        return u"Hints";
    case lvInfos:
        return u"Info";
    case lvImportant:
        return u"Important";
    case lvWarnings:
        return u"Warnings";
    case lvErrors:
        return u"Errors";
    }
    throw EArgumentException(u"Invalid verbosity");
}

void WriteLogLine(const RLogLine& Line, TWrenStream& Stream) {
    Stream.WriteString(Line.Msg);
    Stream.WriteInteger(Line.Level);
    Stream.WriteInteger(Line.Indent);
    Stream.WriteBoolean(Line.Bold);
    Stream.WriteDate(Line.Time);
    Stream.WritePaddingValidation(8);
}

void ReadLogLine(RLogLine& Line, TWrenStream& Stream) {
    Line.Msg = Stream.ReadString();
    // Only the low byte is kept, as the level is one byte wide; no range test.
    Line.Level = static_cast<TLogVerbLvl>(static_cast<uint8_t>(Stream.ReadInteger()));
    Line.Indent = Stream.ReadInteger();
    Line.Bold = Stream.ReadBoolean();
    Line.Time = Stream.ReadDate();
    Stream.ReadPaddingValidation(8);
}

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 counted from 1899-12-30

// Offset of local time from UTC. Zones change their offset only at whole minutes, so it is
// looked up once per minute and thread, which keeps a log line cheap to stamp.
long LocalOffsetSeconds(std::time_t now) {
    thread_local std::time_t cachedMinute = -1;
    thread_local long cachedOffset = 0;
    const std::time_t minute = now / 60;
    if (minute != cachedMinute) {
        std::tm local{};
        cachedOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
        cachedMinute = minute;
    }
    return cachedOffset;
}

} // namespace

TDateTime CurrentLocalDateTime() {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto wholeSeconds = duration_cast<seconds>(sinceEpoch);
    const auto micros = duration_cast<microseconds>(sinceEpoch - wholeSeconds).count();
    const std::time_t now = static_cast<std::time_t>(wholeSeconds.count());
    const double localSeconds = static_cast<double>(now + LocalOffsetSeconds(now)) + micros / 1e6;
    return UnixEpochDays + localSeconds / SecondsPerDay;
}

} // namespace WrenCore
