/*
 * Tests TRamLog, an in-memory log that keeps its lines in a line container, cleans each message
 * onto one line and tells a registered observer after each change. It can also save and load a
 * binary file. The helpers build the expected file bytes by hand: a header with a signature and
 * version, a lines block with a 32-bit count, one record per line, and two copies of the stream's
 * validation pattern closing the file. The fixture gives each test a temporary folder, a recording
 * observer and a log with no observer. Later tests drive the timed save and the save that empties
 * an oversized log.
 */
#include "FileTestSupport.h"
#include "LogTestSupport.h"
#include "WrenCore.Encoding.h"
#include "WrenCore.LogRam.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace WrenCore;
using FileTestSupport::ReadBytes;
using FileTestSupport::WriteBytes;
using ::testing::ElementsAre;

namespace {

// The pattern is 64 bytes long: the empty file's 168 bytes are 17 header bytes, 23 lines-block
// bytes and two copies of it.
const std::string Pattern(TWrenStream::ValidationPattern);

// Lays out the literal KeSt, one byte with the signature's length, three zero bytes, the
// signature, a version byte and a zero byte, so TRamLog gives 17 bytes and TLogLines 19.
std::string Header(const std::string& signature, uint8_t version) {
    return std::string("KeSt") + static_cast<char>(signature.size()) + std::string(3, '\0') +
           signature + static_cast<char>(version) + '\0';
}

// Appends the 32-bit count as raw host-order bytes after a TLogLines header, 23 bytes in all.
std::string LinesBlockStart(int32_t count, uint8_t version = 5) {
    std::string bytes = Header("TLogLines", version);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    return bytes;
}

// A record is the message length and bytes, the level, four zero bytes, a one byte, eight zero
// bytes and the first 8 pattern bytes, so a one-character message takes 30 bytes.
std::string LineRecord(const std::string& msg, int32_t level) {
    const auto count = static_cast<uint32_t>(msg.size());
    std::string bytes(reinterpret_cast<const char*>(&count), 4);
    bytes += msg;
    bytes.append(reinterpret_cast<const char*>(&level), 4);
    bytes += std::string(4, '\0') + '\1' + std::string(8, '\0') + Pattern.substr(0, 8);
    return bytes;
}

// The count sits at offset 36, after the 17-byte TRamLog header and the 19-byte TLogLines header.
int32_t LineCountOfFile(const std::string& bytes) {
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + 36, 4);
    return count;
}

// Returns the message of an E thrown by the action. Any other exception passes through, and when
// nothing is thrown a failure is recorded and empty text returned.
template <typename E> std::u16string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

class RamLogTest : public ::testing::Test {
protected:
    std::u16string Path(const std::string& name) const { return U16(Files / name); }
    std::vector<std::u16string> Messages() const {
        std::vector<std::u16string> messages;
        for (int i = 0; i < Log.Lines().Count(); ++i)
            messages.push_back(Log.Lines().Items(i)->Msg);
        return messages;
    }

    FileTestSupport::TempFolder Files;
    RecordingObserver Observer;
    TRamLog Log{false, nullptr, false};
};

TEST_F(RamLogTest, AddingOperationsSetLevelBoldAndCleanText) {
    struct Case {
        std::function<void(TRamLog&)> add;
        TLogVerbLvl level;
        bool bold;
    };
    const Case cases[] = {
        {[](TRamLog& l) { l.AddDebug(u"t"); }, lvDebug, false},
        {[](TRamLog& l) { l.AddVerb(u"t"); }, lvVerbose, false},
        {[](TRamLog& l) { l.AddHint(u"t"); }, lvHints, false},
        {[](TRamLog& l) { l.AddInfo(u"t"); }, lvInfos, false},
        {[](TRamLog& l) { l.AddImpo(u"t"); }, lvImportant, false},
        {[](TRamLog& l) { l.AddWarn(u"t"); }, lvWarnings, false},
        {[](TRamLog& l) { l.AddError(u"t"); }, lvErrors, false},
        {[](TRamLog& l) { l.AddMsg(u"t"); }, lvInfos, false},
        {[](TRamLog& l) { l.AddBold(u"t"); }, lvInfos, true},
    };
    for (const auto& c : cases) {
        c.add(Log);
        const PLogLine line = Log.Lines().Items(Log.Lines().Count() - 1);
        EXPECT_EQ(line->Msg, u"t");
        EXPECT_EQ(line->Level, c.level);
        EXPECT_EQ(line->Bold, c.bold);
        EXPECT_EQ(line->Indent, 0);
    }

    Log.Clear();
    // A CR LF pair becomes one space and a lone CR or LF becomes one space each, so the four
    // breaks of the second message give three spaces; AddMsgInt appends the number after cleaning
    // its text.
    Log.AddInfo(u"a\r\nb\rc\nd");
    Log.AddWarn(u"\n\r\n\r");
    Log.AddMsgInt(u"n=", 5);
    Log.AddMsgInt(u"x\r\n", -3);
    Log.AddEmptyRow();
    EXPECT_THAT(Messages(), ElementsAre(u"a b c d", u"   ", u"n=5", u"x -3", u""));
    EXPECT_EQ(Log.Lines().Items(4)->Level, lvInfos);
}

TEST_F(RamLogTest, TextExportJoinsWithLineBreaks) {
    // Lines are joined with CR LF and no break follows the last one, so a final empty row shows as
    // a trailing break.
    EXPECT_EQ(Log.GetAsText(), u"");
    Log.AddMsg(u"a");
    EXPECT_EQ(Log.GetAsText(), u"a");
    Log.AddEmptyRow();
    EXPECT_EQ(Log.GetAsText(), u"a\r\n");

    // An ASCII-only log is written without a byte order mark; once an é is added, the file starts
    // with the UTF-8 mark.
    Log.SaveAsText(Path("ascii.txt"));
    EXPECT_EQ(ReadBytes(Files / "ascii.txt"), "a\r\n");
    Log.AddError(u"\u00e9");
    Log.SaveAsText(Path("utf8.txt"));
    EXPECT_EQ(ReadBytes(Files / "utf8.txt"), "\xEF\xBB\xBF"
                                             "a\r\n\r\n\xC3\xA9");

    // The text-file layer's failure reaches the caller.
    std::filesystem::create_directory(Files / "folder");
    // Saving to a folder's path makes the text-file layer throw EFileError, and its message starts
    // with that path.
    const auto error = MessageOf<EFileError>([&] { Log.SaveAsText(Path("folder")); });
    EXPECT_TRUE(error.starts_with(u"Error writing to file " + Path("folder") + u": "));
}

TEST_F(RamLogTest, CountsFilteredOrAll) {
    Log.AddVerb(u"v");
    Log.AddInfo(u"i");
    Log.AddWarn(u"w");
    Log.AddError(u"e");
    // Filtered counts take lines at or above the level; unfiltered counts ignore the level.
    EXPECT_EQ(Log.Count(true, lvWarnings), 2);
    EXPECT_EQ(Log.Count(true, lvDebug), 4);
    EXPECT_EQ(Log.Count(false, lvErrors), 4);
}

TEST_F(RamLogTest, ObserverIsToldAndWarningsPopItUp) {
    Log.AddWarn(u"before any observer"); // nothing to tell, nothing breaks

    TRamLog log(true, &Observer, false);
    // This log was built with true as its first argument, so warnings and errors pop the window up
    // after Populate, while infos only populate.
    log.AddWarn(u"w");
    EXPECT_THAT(Observer.Calls(), ElementsAre("Populate", "PopUpWindow"));
    log.AddError(u"e");
    log.AddInfo(u"i");
    EXPECT_THAT(Observer.Calls(),
                ElementsAre("Populate", "PopUpWindow", "Populate", "PopUpWindow", "Populate"));

    RecordingObserver second;
    // Registering replaces the observer, and the first one gets nothing more. With ShowOnError
    // false, an error only populates. Clear populates too, and an explicit PopUpWindow is passed
    // on.
    log.RegisterLogObserver(&second);
    log.ShowOnError = false;
    log.AddError(u"e");
    log.Clear();
    log.PopUpWindow();
    EXPECT_THAT(second.Calls(), ElementsAre("Populate", "Populate", "PopUpWindow"));
    EXPECT_EQ(Observer.Calls().size(), 5u);

    // After unregistering, neither adding a line nor PopUpWindow reaches the second observer.
    log.UnregisterLogObserver();
    log.AddError(u"e");
    log.PopUpWindow();
    EXPECT_EQ(second.Calls().size(), 3u);
}

TEST_F(RamLogTest, SavedFilesHaveTheExactLayout) {
    Log.SaveToFile(Path("empty.logbin"));
    const std::string emptyLog = Header("TRamLog", 5) + LinesBlockStart(0) + Pattern + Pattern;
    // 168 = 17 + 23 + 64 + 64; the one-line file adds a 32-byte record for the three-character
    // message.
    EXPECT_EQ(emptyLog.size(), 168u);
    EXPECT_EQ(ReadBytes(Files / "empty.logbin"), emptyLog);

    Log.AddInfo(u"abc");
    // Time is fixed at 2.5 so the eight time bytes in the expected record are known in advance.
    Log.Lines().Items(0)->Time = 2.5;
    Log.SaveToFile(Path("one.logbin"));
    const std::string oneLine = Header("TRamLog", 5) + LinesBlockStart(1) +
                                std::string("\3\0\0\0abc\3\0\0\0\0\0\0\0\0", 16) +
                                std::string("\0\0\0\0\0\0\x04\x40", 8) + Pattern.substr(0, 8) +
                                Pattern + Pattern;
    EXPECT_EQ(oneLine.size(), 200u);
    EXPECT_EQ(ReadBytes(Files / "one.logbin"), oneLine);
}

TEST_F(RamLogTest, SaveAndLoadGiveBackEveryField) {
    Log.AddInfo(u"plain");
    Log.AddBold(u"bold \u00e9\U0001F600");
    Log.AddError(u"");
    auto line = std::make_unique<RLogLine>();
    line->Msg = u"indented";
    line->Level = lvDebug;
    line->Indent = -7;
    line->Time = 45123.987654321;
    Log.Lines().Add(std::move(line));
    Log.SaveToFile(Path("log.logbin"));

    TRamLog loaded(false, &Observer, false);
    // LoadFromFile clears the lines already there, so this line is gone after the load.
    loaded.AddInfo(u"replaced by the load");
    EXPECT_TRUE(loaded.LoadFromFile(Path("log.logbin")));
    ASSERT_EQ(loaded.Lines().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const RLogLine& a = *Log.Lines().Items(i);
        const RLogLine& b = *loaded.Lines().Items(i);
        EXPECT_EQ(a.Msg, b.Msg);
        EXPECT_EQ(a.Level, b.Level);
        EXPECT_EQ(a.Indent, b.Indent);
        EXPECT_EQ(a.Bold, b.Bold);
        EXPECT_EQ(a.Time, b.Time);
    }
    // Populate for the first addition, for the clearing and for the loaded lines.
    EXPECT_THAT(Observer.Calls(), ElementsAre("Populate", "Populate", "Populate"));

    // LoadFromStream appends after the lines already there.
    auto stream = TWrenStream::CreateRead(Path("log.logbin"));
    // Reading the same file through LoadFromStream adds its four lines to the four present, giving
    // 8.
    EXPECT_TRUE(loaded.LoadFromStream(stream));
    EXPECT_EQ(loaded.Lines().Count(), 8);
}

TEST_F(RamLogTest, LoadingMissingOrForeignFiles) {
    TRamLog log(false, &Observer, false);
    log.AddInfo(u"kept");
    // A missing path or a folder returns false and leaves the lines alone. A version-4 file also
    // returns false, but only after the lines were cleared, which the second Populate records.
    EXPECT_FALSE(log.LoadFromFile(Path("missing.logbin")));
    EXPECT_FALSE(log.LoadFromFile(Files.Path16())); // a folder is no log file
    EXPECT_EQ(log.Lines().Count(), 1);

    WriteBytes(Files / "v4.logbin", Header("TRamLog", 4) + LinesBlockStart(0) + Pattern + Pattern);
    EXPECT_FALSE(log.LoadFromFile(Path("v4.logbin")));
    EXPECT_EQ(log.Lines().Count(), 0);
    EXPECT_THAT(Observer.Calls(), ElementsAre("Populate", "Populate"));
}

TEST_F(RamLogTest, DamagedFilesFailWithTheStreamErrors) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string error;
        int linesLeft;
    };
    // linesLeft counts the lines read before the error, which stay in the log. A line count larger
    // than the records present fails only after reading the records that are there.
    const std::string head = Header("TRamLog", 5);
    const Case cases[] = {
        {"lines block version 6", head + LinesBlockStart(0, 6) + Pattern + Pattern,
         u"Unsupported stream version.", 0},
        {"damaged lines header", head + "KeSt" + std::string(70, 'x'), u"Invalid checkpoint!!", 0},
        {"damaged lines header at the end", head + "KeSt", u"Read beyond stream!", 0},
        {"line cut short",
         head + LinesBlockStart(2) + LineRecord("ok", 3) + std::string("\2\0\0", 3),
         u"Stream read error", 1},
        {"huge line count", head + LinesBlockStart(INT32_MAX) + LineRecord("ok", 3),
         u"Stream read error", 1},
        {"huge message count", head + LinesBlockStart(1) + "\xFF\xFF\xFF\x7F" + "abc",
         u"String too large. Trying to read: 2147483647 bytes", 0},
        {"bad line validation",
         head + LinesBlockStart(1) + LineRecord("ok", 3).substr(0, 23) + "<##Quilx",
         u"Invalid checkpoint!!", 0},
        {"missing end block", head + LinesBlockStart(1) + LineRecord("ok", 3) + Pattern,
         u"Read beyond stream!", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Files / "bad.logbin", c.bytes);
        TRamLog log(false, nullptr, false);
        try {
            log.LoadFromFile(Path("bad.logbin"));
            ADD_FAILURE() << "no exception";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        EXPECT_EQ(log.Lines().Count(), c.linesLeft);
    }

    // A level beyond the known ones is kept as its low byte.
    WriteBytes(Files / "odd.logbin",
               head + LinesBlockStart(1) + LineRecord("odd", 0x1C8) + Pattern + Pattern);
    EXPECT_TRUE(Log.LoadFromFile(Path("odd.logbin")));
    EXPECT_EQ(static_cast<int>(Log.Lines().Items(0)->Level), 0xC8);
}

TEST_F(RamLogTest, PeriodicSaveEveryMinute) {
    // The injected clock is in days, so one second is 1/86400. Saves fall due 60 seconds after the
    // start value 45000.25, not at 59.
    TDateTime now = 45000.25;
    Log.SetClock([&] { return now; });
    Log.SetAutoSaveFolder([this] { return Files.Path16() + u"logs"; });
    const std::string periodic = Files / "logs/PeriodicLogSave.logbin";

    now += 59.0 / 86400;
    Log.AddInfo(u"at 59 s");
    EXPECT_FALSE(FileTestSupport::Exists(periodic));

    // Due, but the folder is missing: the failure is swallowed and retried.
    now = 45000.25 + 60.0 / 86400;
    Log.AddInfo(u"at 60 s");
    EXPECT_FALSE(FileTestSupport::Exists(periodic));
    std::filesystem::create_directory(Files / "logs");
    // The retry saves all three lines added so far, since the failed save left the save still due.
    Log.AddInfo(u"at 60 s, folder ready");
    EXPECT_EQ(LineCountOfFile(ReadBytes(periodic)), 3);

    // The interval restarts at the save.
    now += 30.0 / 86400;
    Log.AddInfo(u"30 s later");
    EXPECT_EQ(LineCountOfFile(ReadBytes(periodic)), 3);
    now += 30.0 / 86400;
    Log.AddInfo(u"60 s later");
    // 60 s after the last save, another save writes all five lines.
    EXPECT_EQ(LineCountOfFile(ReadBytes(periodic)), 5);

    // A clock set back counts as well: the difference is absolute.
    now -= 120.0 / 86400;
    // The clock now reads the start value again, 120 s before the last save at the 120 s mark; the
    // absolute difference is enough for a save.
    Log.AddInfo(u"clock set back");
    EXPECT_EQ(LineCountOfFile(ReadBytes(periodic)), 6);
}

TEST_F(RamLogTest, LogPastAMillionLinesIsSavedAndEmptied) {
    Log.SetAutoSaveFolder([this] { return Files.Path16(); });
    Log.RegisterLogObserver(&Observer);
    int countSeen = -1;
    Observer.OnCall = [&] { countSeen = Log.Lines().Count(); };
    const std::string large = Files / "LargeLogSave.logbin";

    // Filling the container directly adds lines without the log's handling, and the AddInfo that
    // brings the count to LargeLogLines still keeps every line.
    for (int i = 1; i < TRamLog::LargeLogLines; ++i)
        Log.Lines().AddNewLine(u"x", lvInfos, false);
    Log.AddInfo(u"x"); // one million: kept
    EXPECT_FALSE(FileTestSupport::Exists(large));
    EXPECT_EQ(countSeen, TRamLog::LargeLogLines);

    // One line past the limit, the log saves all its lines to LargeLogSave.logbin and empties
    // itself before notifying, so the observer sees 0.
    Log.AddInfo(u"x");
    EXPECT_EQ(countSeen, 0);
    EXPECT_EQ(Log.Lines().Count(), 0);
    const std::string bytes = ReadBytes(large);
    EXPECT_EQ(LineCountOfFile(bytes), TRamLog::LargeLogLines + 1);
    // Each one-character line takes 30 bytes on top of the 168 bytes of an empty log.
    EXPECT_EQ(bytes.size(), 168u + 30u * (TRamLog::LargeLogLines + 1));
}

} // namespace
