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

    // The user presses the key the portal bound.
    void PressBoundKey() {
        Portal->Signal(SIGUSR1);
        MarkAction();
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
    EXPECT_EQ(ReadFile(Events()),
              "CreateSession\nBindShortcuts hotStartMonitor CTRL+F9 Monitor clipboard\n");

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

} // namespace
