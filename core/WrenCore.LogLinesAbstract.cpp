/*
 * Implements the lock-free operations shared by both log-line containers: indexed and filtered
 * access over the owned vector of lines, message joining, and reading and writing the versioned
 * log-lines block. Subclasses supply Add and AddNewLine. ReadLines appends through the virtual
 * Add, so a read goes through the subclass's own append and its checks.
 */
#include "WrenCore.LogLinesAbstract.h"

#include "WrenCore.Encoding.h"

#include <algorithm>

namespace WrenCore {

namespace {

// The smallest line record: count, level, indent, bold, time and validation block.
constexpr int64_t MinLineRecordBytes = 4 + 4 + 4 + 1 + 8 + 8;
// Padding size of the block's closing validation block; the write and the read use the same value.
constexpr int32_t LineValidationBytes = 64;

} // namespace

// Returns a non-owning pointer; the line stays owned by FList and is released by Clear.
PLogLine TAbstractLogLines::getItem(int Index) const {
    if (Index < 0 || static_cast<size_t>(Index) >= FList.size())
        throw EArgumentException(u"List index out of bounds (" + U16(std::to_string(Index)) + u")");
    return FList[static_cast<size_t>(Index)].get();
}

void TAbstractLogLines::Clear() {
    FList.clear();
}

int TAbstractLogLines::Count() const {
    return static_cast<int>(FList.size());
}

int TAbstractLogLines::CountFiltered(TLogVerbLvl Verbosity) const {
    return static_cast<int>(
        std::count_if(FList.begin(), FList.end(),
                      [Verbosity](const auto& line) { return line->Level >= Verbosity; }));
}

int TAbstractLogLines::Row2FilteredRow(int Row, TLogVerbLvl Verbosity) const {
    if (Row < 0)
        return -1;
    int passed = 0;
    for (size_t i = 0; i < FList.size(); ++i) {
        // passed counts matching lines seen so far and is compared before it is incremented. For
        // three lines where only the first and third reach Verbosity, Row 1 gives index 2 and Row
        // 2 gives -1.
        if (FList[i]->Level >= Verbosity && passed++ == Row)
            return static_cast<int>(i);
    }
    return -1;
}

int TAbstractLogLines::AppendOwned(std::unique_ptr<RLogLine> Value) {
    FList.push_back(std::move(Value));
    return static_cast<int>(FList.size() - 1);
}

std::unique_ptr<RLogLine> TAbstractLogLines::NewLine(std::u16string Msg, TLogVerbLvl Level,
                                                     bool Bold) {
    auto line = std::make_unique<RLogLine>();
    line->Msg = std::move(Msg);
    line->Level = Level;
    line->Bold = Bold;
    line->Time = CurrentLocalDateTime();
    return line;
}

void TAbstractLogLines::ReadFromStream(TWrenStream& Stream) {
    const uint16_t version = Stream.ReadHeader(StreamSignature);
    // Version 0 marks an unreadable header; the block then adds no lines and no error is raised.
    if (version == 0)
        return;
    if (version != StreamVersion)
        throw EStreamError(u"Unsupported stream version.");
    ReadLines(Stream);
}

void TAbstractLogLines::ReadLines(TWrenStream& Stream) {
    const int32_t count = Stream.ReadInteger();
    if (count > 0) {
        // Room for no more lines than the rest of the file can hold, whatever the count says.
        const int64_t fit = (Stream.Size() - Stream.Position()) / MinLineRecordBytes;
        FList.reserve(FList.size() + static_cast<size_t>(std::min<int64_t>(count, fit)));
    }
    // A count of zero or less reads no lines, but the validation block is still read.
    for (int32_t i = 0; i < count; ++i) {
        auto line = std::make_unique<RLogLine>();
        ReadLogLine(*line, Stream);
        Add(std::move(line)); // only a completely read line joins the log
    }
    Stream.ReadPaddingValidation(LineValidationBytes);
}

void TAbstractLogLines::WriteToStream(TWrenStream& Stream) const {
    Stream.WriteHeader(StreamSignature, StreamVersion);
    Stream.WriteInteger(static_cast<int32_t>(FList.size()));
    for (const auto& line : FList)
        WriteLogLine(*line, Stream);
    Stream.WritePaddingValidation(LineValidationBytes);
}

// The length counts one separator per line, one more than the joined text uses.
std::u16string TAbstractLogLines::JoinMessages(std::u16string_view Separator) const {
    size_t length = 0;
    for (const auto& line : FList)
        length += line->Msg.size() + Separator.size();
    std::u16string text;
    text.reserve(length);
    for (size_t i = 0; i < FList.size(); ++i) {
        if (i > 0)
            text += Separator;
        text += FList[i]->Msg;
    }
    return text;
}

} // namespace WrenCore
