// Texts copied by Wayland programs, as they reach the category files and the backup file, with
// the program on sway natively (no XWayland).
#include "support_Sway.h"

#include <csignal>
#include <thread>

using namespace E2E;

namespace {

using WaylandCapture = TSwaySnipcaseTest;

constexpr const char* Bom = "\xEF\xBB\xBF";

TEST_F(WaylandCapture, CopiesLandInTheSelectedCategoryAsTheRulesSay) {
    // An empty clipboard at the start of monitoring gives no entry.
    std::string pad;
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return FileExists(CategoryFile("etc")); });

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

    // A text equal to a line of the pad but for the case of its letters is a duplicate.
    Copy("PLAIN ascii TEXT");
    Copy("after the duplicate");
    pad += "after the duplicate\r\n";
    ExpectFileBecomes(file, Bom + pad, "duplicate left out");

    QuitProgram(TQuit::TermSignal);
    EXPECT_EQ(ReadFile(file), Bom + pad) << "the exit saves the same pad";
}

TEST_F(WaylandCapture, F9TogglesMonitoringWhileTheBackupKeepsEveryTextButSecrets) {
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
    Background({SNIPCASE_WAYLAND_SECRET_OWNER, "p4ssw0rd-not-for-the-pad"}, "ready");
    // The pause lets the program take the secret's notification before the next copy's.
    std::this_thread::sleep_for(2s);
    Copy("copied after the secret");
    pad += "copied after the secret\r\n";
    backup += "\r\ncopied after the secret";
    ExpectFileBecomes(file, pad, "capture after a secret");
    ExpectFileBecomes(BackupFile(), backup, "backup after a secret");

    // Without the portal there is no global hot key on Wayland: F9 in the window does it.
    KeysToWindow({"-k", "F9"});
    std::this_thread::sleep_for(1s);
    Copy("copied while off");
    backup += "\r\ncopied while off";
    ExpectFileBecomes(BackupFile(), backup, "backup while not monitoring");
    EXPECT_EQ(ReadFile(file), pad) << "nothing is captured while monitoring is off";

    // Starting again captures what the clipboard holds; the backup has it already.
    KeysToWindow({"-k", "F9"});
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

TEST_F(WaylandCapture, TheSameTextOfferedAtOnceWhenItsOwnerWentIsNotCapturedAgain) {
    std::string pad = "[Main category]\r\n";
    WriteIni("[MainForm]\r\nchkBackup=1\r\n");
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == pad; });
    // Lines with a break are never duplicates of a pad line: a second capture would show.
    const std::string text = "two lines\nof one copy";
    std::string backup;

    const std::string source = Scratch + "/owner.txt";
    WriteFile(source, text);
    TChild& owner = Background({"sh", "-c", "exec wl-copy --foreground < \"$0\"", source});
    MarkAction();
    pad += WithCrLf(text) + "\r\n";
    backup += "\r\n" + WithCrLf(text);
    ExpectFileBecomes(file, pad, "the copy of the program that will go away");

    // The owner goes away (the compositor empties the clipboard) and a persisting tool offers
    // the same text at once.
    owner.Signal(SIGKILL);
    ASSERT_TRUE(owner.Wait(10s).has_value());
    Copy(text);
    // Its offer is read before the next copy replaces it: a copy replaced unread would prove
    // nothing.
    std::this_thread::sleep_for(1s);
    Copy("after the hand-over");
    pad += "after the hand-over\r\n";
    backup += "\r\nafter the hand-over";
    ExpectFileBecomes(file, pad, "the copy after the hand-over, and no second capture");
    ExpectFileBecomes(BackupFile(), backup, "the backup without the hand-over");

    // The same text copied again while the earlier owner is still there is a copy.
    Copy(text);
    Copy(text);
    pad += WithCrLf(text) + "\r\n" + WithCrLf(text) + "\r\n";
    backup += "\r\n" + WithCrLf(text) + "\r\n" + WithCrLf(text);
    ExpectFileBecomes(file, pad, "the same text copied again, twice");

    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
    EXPECT_EQ(ReadFile(BackupFile()), backup);
}

} // namespace
