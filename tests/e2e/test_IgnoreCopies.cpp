// "Ignore copies from:" on a real X server: a program named there copies and nothing of it reaches
// the category file, the backup or the log; the program's name does reach the log.
#include "support_Snipcase.h"

#include "WrenCore.Encoding.h"
#include "WrenCore.LogRam.h"

#include <thread>

using namespace E2E;

namespace {

using IgnoreCopies = TSnipcaseTest;

// The program saves its log a minute after it started, at the next line it logs.
constexpr auto LogSaveInterval = std::chrono::seconds(WrenCore::TRamLog::FSaveInterval);

// The saved log as text, once it holds Expected; empty when it does not within Timeout.
std::string SavedLogWith(const std::string& File, const std::string& Expected,
                         std::chrono::milliseconds Timeout = 20s) {
    std::string text;
    WaitUntil(
        [&] {
            if (!FileExists(File))
                return false;
            try {
                WrenCore::TRamLog log(false, nullptr, false);
                if (!log.LoadFromFile(WrenCore::Utf8ToUtf16(File)))
                    return false;
                text = WrenCore::Utf16ToUtf8(log.GetAsText());
            } catch (const std::exception&) {
                return false; // being written
            }
            return text.find(Expected) != std::string::npos;
        },
        Timeout);
    return text;
}

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
    std::size_t count = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++count;
    return count;
}

TEST_F(IgnoreCopies, ANamedProgramsCopiesAreLeftOutAndTheLogNamesIt) {
    WriteIni("[MainForm]\r\nchkBackup=1\r\nedtIgnoreCopiesFrom=gimp; snipcase-test-owner\r\n");
    std::string pad = "[Main category]\r\n";
    std::string backup;
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == pad; });

    Background({SNIPCASE_TEST_OWNER, "owner secret one"}, "ready");
    // Should the program read the clipboard for the owner's notification only after the next
    // copy, it would find xclip there: the pause lets it take the owner's notification first.
    std::this_thread::sleep_for(2s);
    Copy("copied right after the ignored program");
    pad += "copied right after the ignored program\r\n";
    backup += "\r\ncopied right after the ignored program";
    ExpectFileBecomes(file, pad, "capture after an ignored copy");
    ExpectFileBecomes(BackupFile(), backup, "backup after an ignored copy");
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(IniValue(ReadFile(IniFile()), "MainForm", "edtIgnoreCopiesFrom"),
              "gimp; snipcase-test-owner");

    // The name in other letters' case matches as well.
    WriteIni("[MainForm]\r\nchkBackup=1\r\nedtIgnoreCopiesFrom=SNIPCASE-Test-Owner\r\n");
    StartProgram([&] { return ReadFile(file) == pad; });
    // The log was made before the window showed.
    const auto started = std::chrono::steady_clock::now();
    Background({SNIPCASE_TEST_OWNER, "owner secret two"}, "ready");
    std::this_thread::sleep_for(2s);
    Copy("copied after the second ignored copy");
    pad += "copied after the second ignored copy\r\n";
    backup += "\r\ncopied after the second ignored copy";
    ExpectFileBecomes(file, pad, "capture after an ignored copy, name in other case");
    ExpectFileBecomes(BackupFile(), backup, "backup after an ignored copy, name in other case");

    // The log is on disk only from its first save on: a copy of the owner a minute after the
    // start logs the line that saves it.
    std::this_thread::sleep_until(started + LogSaveInterval + 2s);
    Background({SNIPCASE_TEST_OWNER, "owner secret three"}, "ready");
    const std::string line = "Ignored a clipboard text copied by snipcase-test-owner";
    const std::string log = SavedLogWith(SettingsFolder() + "PeriodicLogSave.logbin", line);
    EXPECT_EQ(Occurrences(log, line), 2u) << log;
    EXPECT_EQ(log.find("owner secret"), std::string::npos) << log;

    Copy("the last copy");
    pad += "the last copy\r\n";
    backup += "\r\nthe last copy";
    ExpectFileBecomes(file, pad, "capture after the third ignored copy");
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
    EXPECT_EQ(ReadFile(BackupFile()), backup);
}

} // namespace
