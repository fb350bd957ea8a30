// A clipboard manager's hand-over: the program that copied a text goes away and a manager takes
// the clipboard over at once with the same text. That is no new copy; copying the same text again
// from a program is.
#include "support_Snipcase.h"

#include <csignal>
#include <memory>
#include <vector>

using namespace E2E;

namespace {

using HandOver = TSnipcaseTest;

TEST_F(HandOver, TheSameTextTakenOverWhenItsProgramExitsIsNotCapturedAgain) {
    WriteIni("[MainForm]\r\nchkBackup=1\r\n");
    std::string pad = "[Main category]\r\n";
    const std::string file = CategoryFile("Main category");
    // The category file is there before monitoring starts, and a copy made before then would be
    // the clipboard found at the start, which is not backed up. The text found at the start
    // shows that monitoring is on, and copies from then on are heard.
    Copy("on the clipboard at the start");
    pad += "on the clipboard at the start\r\n";
    StartProgram([&] { return ReadFile(file) == pad; });
    // Lines with a break are never duplicates of a pad line: a second capture would show.
    const std::string text = "two lines\nof one copy";
    std::string backup;

    TChild& owner = Background({SNIPCASE_CLIPBOARD_OWNER, text}, "ready");
    MarkAction();
    pad += WithCrLf(text) + "\r\n";
    backup += "\r\n" + WithCrLf(text);
    ExpectFileBecomes(file, pad, "the copy of the program that will exit");

    // The program exits; the manager (here xclip) takes the same text over at once.
    owner.Signal(SIGKILL);
    ASSERT_TRUE(owner.Wait(10s).has_value());
    Copy(text);
    // The next copy shows that the hand-over has been handled.
    Copy("after the hand-over");
    pad += "after the hand-over\r\n";
    backup += "\r\nafter the hand-over";
    ExpectFileBecomes(file, pad, "the copy after the hand-over, and no second capture");
    ExpectFileBecomes(BackupFile(), backup, "the backup without the hand-over");

    // The same text copied again by a program, while the earlier owner is still there, is a copy.
    Copy(text);
    pad += WithCrLf(text) + "\r\n";
    backup += "\r\n" + WithCrLf(text);
    ExpectFileBecomes(file, pad, "the same text copied again");
    ExpectFileBecomes(BackupFile(), backup, "its backup");

    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
    EXPECT_EQ(ReadFile(BackupFile()), backup);
}

TEST_F(HandOver, EachOwnerIsCapturedInOrderEvenWhenTheNextTakesOverAtOnce) {
    std::string pad;
    StartProgram([&] { return FileExists(CategoryFile("etc")); });
    const std::string file = CategoryFile("Main category");
    // Each owner is replaced as soon as its text has been read once: the next owner takes the
    // clipboard while the window may still be busy with the earlier ones, and the earlier text
    // can no longer be read from anybody.
    std::vector<std::unique_ptr<TChild>> owners;
    for (int i = 0; i < 20; ++i) {
        const std::string text = "copy " + std::to_string(i);
        const std::string output = Scratch + "/owner-" + std::to_string(i) + ".txt";
        // The owner before it ends by itself when this one takes the clipboard.
        owners.push_back(
            std::make_unique<TChild>(std::vector<std::string>{SNIPCASE_CLIPBOARD_OWNER, text},
                                     Environment(), RRedirect{.Stdout = output}));
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(output).find("served") != std::string::npos; }))
            << text << " was never read: " << ReadFile(output);
        pad += text + "\r\n";
    }
    ExpectFileBecomes(file, pad, "every owner's text, in order, once");
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
}

} // namespace
