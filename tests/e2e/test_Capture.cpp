// Texts copied by other programs, as they reach the category files and the backup file.
#include "support_Snipcase.h"

#include <cstdio>
#include <sstream>
#include <thread>

using namespace E2E;

namespace {

using Capture = TSnipcaseTest;

constexpr const char* Bom = "\xEF\xBB\xBF";

// Ten megabytes of printable lines.
std::string LargeText() {
    const std::string line =
        "0123456789 the quick brown fox jumps over the lazy dog ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
    std::string text;
    text.reserve(10u << 20);
    while (text.size() + line.size() <= (10u << 20))
        text += line;
    text.append(line, 0, (10u << 20) - text.size());
    return text;
}

TEST_F(Capture, CopiesLandInTheSelectedCategoryAsTheRulesSay) {
    // An empty clipboard at the start of monitoring gives no entry.
    std::string pad;
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    const std::string file = CategoryFile("Main category");

    Copy("plain ASCII text");
    pad += "plain ASCII text\r\n";
    ExpectFileBecomes(file, pad, "ASCII text");

    Copy(" \t padded with blanks  \n");
    pad += "padded with blanks\r\n";
    ExpectFileBecomes(file, pad, "trimmed text");

    // From the first text beyond ASCII on, the file begins with a byte-order mark.
    Copy("Grüße, café ✓ 日本語");
    pad += "Grüße, café ✓ 日本語\r\n";
    ExpectFileBecomes(file, Bom + pad, "accented UTF-8 text");

    Copy("first line\nsecond line\n");
    pad += "first line\r\nsecond line\r\n";
    ExpectFileBecomes(file, Bom + pad, "multi-line text");

    // The same text again: one with a line break never equals a line of the pad, so it is added
    // again.
    Copy("first line\nsecond line\n");
    pad += "first line\r\nsecond line\r\n";
    ExpectFileBecomes(file, Bom + pad, "the multi-line text again");

    // A text equal to a line of the pad but for the case of its letters is a duplicate: left
    // out. The next copy shows that it has been handled (should both notifications read the
    // newer text, the second read is a duplicate in its turn).
    Copy("PLAIN ascii TEXT");
    Copy("after the duplicate");
    pad += "after the duplicate\r\n";
    ExpectFileBecomes(file, Bom + pad, "duplicate left out");

    const std::string large = LargeText();
    Copy(large);
    pad += WithCrLf(large) + "\r\n";
    ExpectFileBecomes(file, Bom + pad, "10 MB text", 180s);

    QuitProgram(TQuit::TermSignal);
    EXPECT_EQ(ReadFile(file), Bom + pad) << "the exit saves the same pad";
}

TEST_F(Capture, ABurstOfCopiesIsSavedInTheOrderTheyWereCopied) {
    // The text found at the start shows that monitoring is on.
    Copy("on the clipboard at the start");
    const std::string file = CategoryFile("Main category");
    StartProgram(
        [&] { return ReadFile(file).find("on the clipboard at the start") != std::string::npos; });
    // Back to back: each copy is made once the one before is on the clipboard. A copy replaced
    // before it could be read is gone from the clipboard, and missing is all that may happen to
    // it; those that are there keep their order.
    constexpr int Copies = 150;
    const auto line = [](int index) {
        const std::string number = std::to_string(index);
        return "burst " + std::string(5 - number.size(), '0') + number;
    };
    for (int i = 0; i < Copies; ++i)
        Copy(line(i));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string pad = ReadFile(file);
        return pad.size() >= line(Copies - 1).size() + 2 &&
               pad.compare(pad.size() - line(Copies - 1).size() - 2, std::string::npos,
                           line(Copies - 1) + "\r\n") == 0;
    })) << "the last copy never arrived";
    int previous = -1, saved = 0;
    std::istringstream lines(ReadFile(file));
    for (std::string text; std::getline(lines, text);) {
        if (!text.starts_with("burst "))
            continue;
        const int index = std::stoi(text.substr(6));
        EXPECT_GT(index, previous) << "saved after " << line(previous);
        previous = index;
        ++saved;
    }
    std::printf("[ burst    ] %d of %d copies saved\n", saved, Copies);
    QuitProgram(TQuit::FileExit);
}

TEST_F(Capture, HotKeyTogglesMonitoringWhileTheBackupKeepsEveryTextButSecrets) {
    WriteIni("[MainForm]\r\nchkBackup=1\r\n");
    // Not the first run: the pad holds the category's file, and the empty clipboard gives no
    // entry.
    std::string pad = "[Main category]\r\n";
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == pad; });
    std::string backup;

    Copy("copied while on");
    pad += "copied while on\r\n";
    backup += "\r\ncopied while on";
    ExpectFileBecomes(file, pad, "capture while monitoring");
    ExpectFileBecomes(BackupFile(), backup, "backup while monitoring");

    // A password manager's copy: nowhere, not even in the backup.
    Background({SNIPCASE_SECRET_OWNER, "p4ssw0rd-not-for-the-pad"}, "ready");
    // Should the program read the clipboard for the secret's notification only after the next
    // copy, it would read that copy twice and back it up twice: the pause lets it take the
    // secret's notification first.
    std::this_thread::sleep_for(2s);
    Copy("copied after the secret");
    pad += "copied after the secret\r\n";
    backup += "\r\ncopied after the secret";
    ExpectFileBecomes(file, pad, "capture after a secret");
    ExpectFileBecomes(BackupFile(), backup, "backup after a secret");

    Keys({"ctrl+F9"});
    // The key and the next copy reach the program in this order through the X server; the pause
    // only keeps the test clear of the key's handling.
    std::this_thread::sleep_for(1s);
    Copy("copied while off");
    backup += "\r\ncopied while off";
    ExpectFileBecomes(BackupFile(), backup, "backup while not monitoring");
    EXPECT_EQ(ReadFile(file), pad) << "nothing is captured while monitoring is off";

    // Starting again captures what the clipboard holds; the backup has it already.
    Keys({"ctrl+F9"});
    pad += "copied while off\r\n";
    ExpectFileBecomes(file, pad, "capture at the start of monitoring");

    Copy("copied when on again");
    pad += "copied when on again\r\n";
    backup += "\r\ncopied when on again";
    ExpectFileBecomes(file, pad, "capture when on again");
    ExpectFileBecomes(BackupFile(), backup, "backup when on again");

    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
    EXPECT_EQ(ReadFile(BackupFile()), backup);
}

} // namespace

// Category files are plain text that users open in other programs: a line written into the file
// between two copies stays, and the next copy goes after it.
TEST_F(Capture, ALineWrittenIntoTheFileByAnotherProgramIsKept) {
    std::string pad;
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    const std::string file = CategoryFile("Main category");
    Copy("first copy");
    pad += "first copy\r\n";
    ExpectFileBecomes(file, pad, "the first copy");

    pad += "typed in an editor\r\n";
    WriteFile(file, pad);
    Copy("second copy");
    pad += "second copy\r\n";
    ExpectFileBecomes(file, pad, "the copy after the other program's line");

    // Written again by an editor that uses LF breaks and leaves out the final one.
    WriteFile(file, "rewritten\nby an editor");
    Copy("third copy");
    pad = "rewritten\r\nby an editor\r\nthird copy";
    ExpectFileBecomes(file, pad, "the copy after a rewrite");
    Copy("fourth copy");
    pad += "\r\nfourth copy";
    ExpectFileBecomes(file, pad, "the next copy");
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
}

namespace {

// Blanks are no text while trimming is on: at the start of monitoring and while monitoring,
// a copy of blanks adds nothing, saves nothing and sounds no beep, at the first start and at the
// next one; the backup still keeps what was copied.
TEST_F(Capture, BlanksAreNoCaptureWhileTrimming) {
    // Beeps are written to a file instead of discarded, so that a beep shows; the sound device
    // starts its file afresh whenever it is opened, so each run of the program gets its own.
    const auto beepsTo = [&](const std::string& File) {
        WriteFile(Scratch + "/asound.conf", "pcm.!default {\n    type file\n    slave.pcm {\n"
                                            "        type null\n    }\n    file \"" +
                                                File + "\"\n    format \"raw\"\n}\n");
    };
    // A beep reaches its file by the time the sound device is let go, two seconds after the last
    // tone.
    const auto beeped = [&](const std::string& File) {
        return WaitUntil([&] { return FileExists(File) && !ReadFile(File).empty(); }, 4s);
    };
    const std::string firstBeeps = Scratch + "/first.raw";
    const std::string nextBeeps = Scratch + "/next.raw";
    beepsTo(firstBeeps);
    WriteIni("[MainForm]\r\nchkBackup=1\r\n");
    std::string pad = "[Main category]\r\n";
    const std::string file = CategoryFile("Main category");

    Copy("  \n");
    StartProgram([&] { return FileExists(file); });
    // The file is there before monitoring starts, and a copy made before then is the clipboard
    // found at the start, which is not backed up: one capture first shows that monitoring is on.
    Copy("monitoring");
    pad += "monitoring\r\n";
    ExpectFileBecomes(file, pad, "a first capture");
    ASSERT_TRUE(WaitUntil([&] {
        return FileExists(BackupFile()) &&
               ReadFile(BackupFile()).find("monitoring") != std::string::npos;
    }));
    const std::string backedUp = ReadFile(BackupFile());
    Copy("\t \n");
    // The backup gets every text as the clipboard gave it.
    std::string backup = backedUp + "\r\n\t \r\n";
    ExpectFileBecomes(BackupFile(), backup, "blanks in the backup");
    Copy("after the blanks");
    pad += "after the blanks\r\n";
    ExpectFileBecomes(file, pad, "no line for the blanks");
    EXPECT_FALSE(beeped(firstBeeps)) << "no beep for the blanks";

    // A duplicate beeps where the blanks did not: the beeps do reach the file.
    Copy("AFTER THE BLANKS");
    Copy("after the duplicate");
    pad += "after the duplicate\r\n";
    ExpectFileBecomes(file, pad, "duplicate left out");
    EXPECT_TRUE(beeped(firstBeeps)) << "the duplicate's beep";
    QuitProgram(TQuit::TermSignal);

    // The next start finds blanks on the clipboard again: still no line and no beep.
    Copy(" \n\n ");
    beepsTo(nextBeeps);
    StartProgram([&] { return FileExists(file); });
    Copy("after the restart");
    pad += "after the restart\r\n";
    ExpectFileBecomes(file, pad, "no line for the blanks at the next start");
    EXPECT_FALSE(beeped(nextBeeps)) << "no beep for the blanks at the next start";
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
}

} // namespace
