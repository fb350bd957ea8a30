// The global hot key on Wayland through the desktop portal: the program on sway, on a session bus
// of the test's own where a portal of the suite's own offers global shortcuts and presses them.
#include "support_Sway.h"

#include <csignal>
#include <thread>

using namespace E2E;

namespace {

class WaylandPortalHotKey : public TSwaySnipcaseTest {
protected:
    void SetUp() override {
        TSwaySnipcaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!InPath("dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon is not installed";
        Background({"dbus-daemon", "--session", "--nofork", "--address=" + BusAddress(),
                    "--print-address=1"},
                   "unix:");
        Portal = &Background({SNIPCASE_WAYLAND_FAKE_PORTAL, Events()}, "ready");
    }

    TEnvironment Environment() const override {
        TEnvironment environment = TSwaySnipcaseTest::Environment();
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + BusAddress());
        return environment;
    }

    std::string BusAddress() const { return "unix:path=" + Scratch + "/session-bus"; }
    std::string Events() const { return Scratch + "/portal-events.txt"; }
    bool Asked(const std::string& Line) const {
        return ReadFile(Events()).find(Line + "\n") != std::string::npos;
    }

    // The user presses the key the portal bound: the monitoring key, or the recall key.
    void PressBoundKey(int Signal = SIGUSR1) {
        Portal->Signal(Signal);
        MarkAction();
    }
    // Whether sway shows a window with the caption Caption.
    bool WindowShown(const std::string& Caption) {
        const RRun tree = RunToEnd({"swaymsg", "-s", Sway->IpcSocket(), "-t", "get_tree"},
                                   Environment(), Scratch);
        return tree.Output.find("\"name\": \"" + Caption + "\"") != std::string::npos;
    }
    std::string Pasted() {
        return RunToEnd({"wl-paste", "--no-newline"}, Environment(), Scratch).Output;
    }

    TChild* Portal = nullptr;
};

TEST_F(WaylandPortalHotKey, TheKeyBoundThroughThePortalTogglesMonitoringAndTheExitClosesIt) {
    WriteIni("[MainForm]\r\nchkBackup=1\r\n");
    std::string pad = "[Main category]\r\n";
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == pad; });
    ASSERT_TRUE(WaitUntil([&] {
        return Asked("BindShortcuts hotStartMonitor CTRL+F9 Monitor clipboard");
    })) << "the portal was asked: "
        << ReadFile(Events()) << "\nprogram's errors:\n"
        << ProgramErrors();
    // Both keys in one session: the monitoring key and the recall key.
    EXPECT_EQ(ReadFile(Events()),
              "CreateSession\nBindShortcuts hotStartMonitor CTRL+F9 Monitor clipboard\n"
              "BindShortcuts hotRecall CTRL+SHIFT+F9 Recall a collected line\n");

    std::string backup;
    Copy("copied while on");
    pad += "copied while on\r\n";
    backup += "\r\ncopied while on";
    ExpectFileBecomes(file, pad, "capture while monitoring");

    // The key is pressed while another window could have the focus: the portal tells the
    // program, which stops monitoring.
    PressBoundKey();
    std::this_thread::sleep_for(1s);
    Copy("copied while off");
    backup += "\r\ncopied while off";
    ExpectFileBecomes(BackupFile(), backup, "backup while not monitoring");
    EXPECT_EQ(ReadFile(file), pad) << "nothing is captured while monitoring is off";

    // Pressed again: monitoring starts, and captures what the clipboard holds.
    PressBoundKey();
    pad += "copied while off\r\n";
    ExpectFileBecomes(file, pad, "capture at the start of monitoring");

    QuitProgram(TQuit::FileExit);
    EXPECT_TRUE(WaitUntil([&] { return Asked("Close"); }))
        << "the exit closes the session; the portal was asked: " << ReadFile(Events());
    EXPECT_EQ(ReadFile(file), pad);
}

// The recall key is the session's second shortcut: the popup opens, takes the keyboard, filters as
// typed, and Enter puts the line on the clipboard without capturing it again.
TEST_F(WaylandPortalHotKey, TheRecallKeyOpensThePopupAndEnterCopiesWithoutACapture) {
    WriteIni("[MainForm]\r\n");
    std::string pad = "[Main category]\r\n";
    const std::string file = CategoryFile("Main category");
    StartProgram([&] { return ReadFile(file) == pad; });
    ASSERT_TRUE(WaitUntil([&] {
        return Asked("BindShortcuts hotRecall CTRL+SHIFT+F9 Recall a "
                     "collected line");
    })) << ReadFile(Events());
    for (const char* text : {"Apple pie", "banana split"}) {
        Copy(text);
        pad += std::string(text) + "\r\n";
        ExpectFileBecomes(file, pad, text);
    }
    PressBoundKey(SIGUSR2);
    ASSERT_TRUE(WaitUntil([&] { return WindowShown("Recall"); })) << "no popup; program's errors:\n"
                                                                  << ProgramErrors();
    Client({"wtype", "-d", "50", "app"});
    Client({"wtype", "-k", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return Pasted() == "Apple pie"; }))
        << "the clipboard holds: " << Pasted();
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("Recall"); }));
    Copy("after the recall");
    pad += "after the recall\r\n";
    ExpectFileBecomes(file, pad, "the next copy, and nothing before it");
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(ReadFile(file), pad);
}

} // namespace
