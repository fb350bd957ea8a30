// Starting the program: one monitor per user (a second start hands its command to the first),
// the command line, and starts that must not be stopped by a damaged settings file.
#include "support_Snipcase.h"

#include <csignal>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace E2E;

namespace {

class StartUp : public TSnipcaseTest {
protected:
    bool FileHolds(const std::string& File, const std::string& Text) {
        return ReadFile(File).find(Text) != std::string::npos;
    }
    // Waits until the program has handled the clipboard's text: with "Keep backup" on, every
    // text reaches the backup file, monitored or not.
    void ExpectHandled(const std::string& Text) {
        EXPECT_TRUE(WaitUntil([&] { return FileHolds(BackupFile(), Text); }))
            << Text << " never reached the backup; program's errors:\n"
            << ProgramErrors();
    }
    // The program's sockets in the runtime folder.
    std::vector<std::string> Sockets() const {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Scratch + "/runtime", error))
            if (entry.path().extension() == ".sock")
                found.push_back(entry.path().filename().string());
        return found;
    }
    // The test's environment with Name set to Value, or without Name when Value is empty.
    TEnvironment With(const std::string& Name, const std::string& Value) const {
        TEnvironment result;
        for (const std::string& entry : Environment())
            if (!entry.starts_with(Name + "="))
                result.push_back(entry);
        if (!Value.empty())
            result.push_back(Name + "=" + Value);
        return result;
    }
    // The environment of a desktop-less shell: no display of any kind.
    TEnvironment WithoutDisplay() const {
        TEnvironment result;
        for (const std::string& entry : Environment())
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("QT_QPA_PLATFORM="))
                result.push_back(entry);
        return result;
    }
};

TEST_F(StartUp, ASecondStartBringsTheFirstWindowBackAndEndsWithoutTouchingAnyFile) {
    Background({SNIPCASE_ICONIFY_AGENT}, "ready");
    Copy("before the start");
    StartProgram([&] { return FileHolds(CategoryFile("Main category"), "before the start"); });
    Client({"xdotool", "windowminimize", MainWindow});
    ASSERT_TRUE(WaitUntil([&] { return WmState(MainWindow) == "Iconic"; }));

    const RProgramRun second = RunProgram({});
    EXPECT_EQ(second.ExitCode, 0) << second.Errors;
    EXPECT_TRUE(WaitUntil([&] { return WmState(MainWindow) == "Normal"; })) << WmState(MainWindow);
    EXPECT_EQ(MapState(MainWindow), "IsViewable");
    // The first run writes its settings when it ends: a second start that read or wrote them,
    // or that ran a window of its own, would have left the file.
    EXPECT_FALSE(FileExists(IniFile()));
    EXPECT_TRUE(Program->Running());

    // One monitor: the next copy is captured once.
    Copy("after the second start");
    ExpectFileBecomes(CategoryFile("Main category"),
                      "before the start\r\nafter the second start\r\n", "one capture");
    QuitProgram(TQuit::FileExit);
}

TEST_F(StartUp, AnInstanceKilledOutrightDoesNotBlockTheNextStart) {
    StartProgram([&] { return FileExists(CategoryFile("Main category")); });
    Program->Signal(SIGKILL);
    ASSERT_TRUE(Program->Wait(30s).has_value());
    ASSERT_EQ(Sockets().size(), 1u) << "the killed instance left its socket behind";
    Copy("after the crash");
    StartProgram([&] { return FileHolds(CategoryFile("Main category"), "after the crash"); });
    QuitProgram(TQuit::TermSignal);
}

TEST_F(StartUp, ToggleSwitchesMonitoringOfTheRunningInstanceWithoutShowingIt) {
    Background({SNIPCASE_ICONIFY_AGENT}, "ready");
    WriteIni("[MainForm]\r\nchkAutoMonitor=1\r\nchkBackup=1\r\n");
    Copy("at the start");
    StartProgram([&] { return FileHolds(CategoryFile("Main category"), "at the start\r\n"); });
    // Minimised, so that a toggle that brought the window up would show.
    Client({"xdotool", "windowminimize", MainWindow});
    ASSERT_TRUE(WaitUntil([&] { return WmState(MainWindow) == "Iconic"; }));

    EXPECT_EQ(RunProgram({"--toggle"}).ExitCode, 0);
    Copy("while off");
    ExpectHandled("while off");
    EXPECT_FALSE(FileHolds(CategoryFile("Main category"), "while off"));
    EXPECT_EQ(WmState(MainWindow), "Iconic") << "the toggle does not bring the window up";

    EXPECT_EQ(RunProgram({"--toggle"}).ExitCode, 0);
    Copy("on again");
    EXPECT_TRUE(WaitUntil([&] { return FileHolds(CategoryFile("Main category"), "on again"); }))
        << ReadFile(CategoryFile("Main category"));
    EXPECT_EQ(WmState(MainWindow), "Iconic") << "the toggle does not bring the window up";
    EXPECT_EQ(MapState(MainWindow), "IsUnMapped");
    // The menu cannot be reached in a minimised window.
    QuitProgram(TQuit::TermSignal);
}

TEST_F(StartUp, ToggleStartsTheProgramWithMonitoringOnWhenNoneRuns) {
    WriteIni("[MainForm]\r\nchkAutoMonitor=0\r\nchkBackup=1\r\n");
    Copy("before the toggle start");
    StartProgram(
        [&] { return FileHolds(CategoryFile("Main category"), "before the toggle start"); },
        {"--toggle"});
    EXPECT_TRUE(Program->Running());
    QuitProgram(TQuit::FileExit);
    EXPECT_EQ(IniValue(ReadFile(IniFile()), "MainForm", "chkAutoMonitor"), "0")
        << "a start by --toggle does not change the setting";
}

TEST_F(StartUp, ADamagedSettingsFileIsReportedAndItsDefaultsAreKept) {
    WriteIni("[AppData Settings]\r\nOpacity=abc\r\nHintType=7\r\n"
             "[MainForm]\r\nhotMonitor=70000\r\nspnOpacity=abc\r\nchkAutoMonitor=1\r\n"
             "chkBackup=1\r\nchkTrim=2\r\nMainFormFont=\r\nMainFormFontName=DejaVu Sans\r\n"
             "MainFormFontSize=0\r\n");
    Copy("despite the damage");
    StartProgram([&] { return FileHolds(CategoryFile("Main category"), "despite the damage"); });
    const std::string errors = ProgramErrors();
    for (const char* named : {"[AppData Settings] Opacity=abc", "[AppData Settings] HintType=7",
                              "[MainForm] hotMonitor=70000", "[MainForm] spnOpacity=abc",
                              "[MainForm] chkTrim=2", "[MainForm] MainFormFontSize=0"})
        EXPECT_NE(errors.find(named), std::string::npos) << named << " not reported:\n" << errors;
    // Opaque, as a settings file without "Opacity" gives; not the nearly invisible 30 that
    // "abc" once became.
    EXPECT_EQ(Property(MainWindow, "_NET_WM_WINDOW_OPACITY"),
              "_NET_WM_WINDOW_OPACITY:  not found.\n");
    // Ctrl+F9, the hot key the window had before the read, still switches monitoring.
    Keys({"ctrl+F9"});
    Copy("while off");
    ExpectHandled("while off");
    EXPECT_FALSE(FileHolds(CategoryFile("Main category"), "while off"));
    Keys({"ctrl+F9"});
    Copy("on again");
    EXPECT_TRUE(WaitUntil([&] { return FileHolds(CategoryFile("Main category"), "on again"); }));
    QuitProgram(TQuit::FileExit);
    const std::string ini = ReadFile(IniFile());
    EXPECT_EQ(IniValue(ini, "MainForm", "hotMonitor"), "16504");
    EXPECT_EQ(IniValue(ini, "MainForm", "spnOpacity"), "199");
    EXPECT_EQ(IniValue(ini, "AppData Settings", "Opacity"), "255");
    EXPECT_EQ(IniValue(ini, "MainForm", "chkTrim"), "1") << "checked, as by default";
    EXPECT_NE(IniValue(ini, "MainForm", "MainFormFontSize"), "0");
}

TEST_F(StartUp, HelpVersionAndUsageErrorsNeedNoDisplayAndTouchNoFile) {
    const RProgramRun version = RunProgram({"--version"}, WithoutDisplay());
    EXPECT_EQ(version.ExitCode, 0) << version.Errors;
    EXPECT_EQ(version.Output.rfind("snipcase ", 0), 0u) << version.Output;

    const RProgramRun help = RunProgram({"--help"}, WithoutDisplay());
    EXPECT_EQ(help.ExitCode, 0) << help.Errors;
    EXPECT_NE(help.Output.find("--toggle"), std::string::npos) << help.Output;

    const RProgramRun unknown = RunProgram({"--frobnicate"}, WithoutDisplay());
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_NE(unknown.Errors.find("unknown option '--frobnicate'"), std::string::npos)
        << unknown.Errors;
    EXPECT_FALSE(FileExists(SettingsFolder())) << "no settings folder was made";

    // Without a display the window cannot exist: a clear message and status 1, not an abort.
    const RProgramRun noDisplay = RunProgram({}, WithoutDisplay());
    EXPECT_EQ(noDisplay.ExitCode, 1) << noDisplay.Errors;
    EXPECT_NE(noDisplay.Errors.find("snipcase: cannot start"), std::string::npos)
        << noDisplay.Errors;
}

// An error that keeps the window from existing at all (here: the settings folder cannot be made,
// its place is taken by a file) is shown in a dialog, and the program ends with status 1.
TEST_F(StartUp, AStartThatCannotMakeItsWindowSaysWhyInADialog) {
    WriteFile(SettingsFolder().substr(0, SettingsFolder().size() - 1), "not a folder");
    ++ProgramRuns;
    Program = std::make_unique<TChild>(
        std::vector<std::string>{SNIPCASE_PROGRAM}, Environment(),
        RRedirect{.Stderr = Scratch + "/program-errors-" + std::to_string(ProgramRuns) + ".txt"});
    std::string dialog;
    ASSERT_TRUE(WaitUntil(
        [&] {
            dialog = RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^Snipcase$"},
                              Environment(), Scratch)
                         .Output;
            return !dialog.empty();
        },
        60s))
        << "no dialog; program's errors:\n"
        << ProgramErrors();
    dialog = dialog.substr(0, dialog.find('\n'));
    Focus(dialog);
    Keys({"Escape"});
    const std::optional<int> code = Program->Wait(60s);
    ASSERT_TRUE(code.has_value()) << ProgramErrors();
    EXPECT_EQ(*code, 1) << ProgramErrors();
    EXPECT_NE(ProgramErrors().find("snipcase: cannot start"), std::string::npos) << ProgramErrors();
}

// A first instance that is stopped (or too busy to take a connection) holds up no start: each
// ends within its one second, says so in one line and runs no second monitor, also once the
// first instance's listen queue is full.
TEST_F(StartUp, StartsAgainstAStoppedInstanceEndWithoutHangingOrASecondMonitor) {
    Copy("before the start");
    StartProgram([&] { return FileHolds(CategoryFile("Main category"), "before the start"); });
    Program->Signal(SIGSTOP);
    std::vector<std::unique_ptr<TChild>> starts;
    for (int i = 0; i < 20; ++i)
        starts.push_back(std::make_unique<TChild>(
            std::vector<std::string>{SNIPCASE_PROGRAM}, Environment(),
            RRedirect{.Stderr = Scratch + "/stopped-start-" + std::to_string(i) + ".err"}));
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        const std::optional<int> code = starts[i]->Wait(60s);
        ASSERT_TRUE(code.has_value()) << "start " << i << " hangs";
        EXPECT_EQ(*code, 0) << i;
        const std::string errors =
            ReadFile(Scratch + "/stopped-start-" + std::to_string(i) + ".err");
        EXPECT_EQ(errors, "snipcase: Snipcase is running but does not answer.\n") << i;
    }
    // Under the sanitizers on a busy machine a start takes its time, but not one second more for
    // each start before it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 40s);
    EXPECT_EQ(Sockets().size(), 1u);

    // Woken up, the first instance is the one monitor and ends cleanly; the starts that gave up
    // are not replayed to it.
    Program->Signal(SIGCONT);
    Copy("after the wake-up");
    ExpectFileBecomes(CategoryFile("Main category"), "before the start\r\nafter the wake-up\r\n",
                      "one capture");
    QuitProgram(TQuit::TermSignal);
}

// The claim is the settings folder's: a start from a shell with another runtime folder, or
// none, finds the running instance and hands it its command instead of monitoring beside it.
TEST_F(StartUp, AStartWithAnotherRuntimeFolderRunsNoSecondMonitor) {
    Background({SNIPCASE_ICONIFY_AGENT}, "ready");
    Copy("before the start");
    StartProgram([&] { return FileHolds(CategoryFile("Main category"), "before the start"); });
    const std::string otherRuntime = Scratch + "/other-runtime";
    std::filesystem::create_directories(otherRuntime);
    std::filesystem::permissions(otherRuntime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    for (const std::string& runtime : {otherRuntime, std::string()}) {
        Client({"xdotool", "windowminimize", MainWindow});
        ASSERT_TRUE(WaitUntil([&] { return WmState(MainWindow) == "Iconic"; }));
        const RProgramRun second = RunProgram({}, With("XDG_RUNTIME_DIR", runtime), 30s);
        EXPECT_EQ(second.ExitCode, 0) << runtime << ": " << second.Errors;
        EXPECT_TRUE(WaitUntil([&] { return WmState(MainWindow) == "Normal"; })) << runtime;
    }
    EXPECT_FALSE(FileExists(IniFile())) << "no second instance ran and saved its settings";
    Copy("one monitor");
    ExpectFileBecomes(CategoryFile("Main category"), "before the start\r\none monitor\r\n",
                      "one capture");
    QuitProgram(TQuit::FileExit);
}

// A display named on the command line, in the form a user types, is where the window goes and
// where the clipboard is read: no DISPLAY is needed.
TEST_F(StartUp, ADisplayGivenOnTheCommandLineIsWhereItCaptures) {
    Copy("before the start");
    ++ProgramRuns;
    Program = std::make_unique<TChild>(
        std::vector<std::string>{SNIPCASE_PROGRAM, "--display=" + Server->Display()},
        With("DISPLAY", ""),
        RRedirect{.Stderr = Scratch + "/program-errors-" + std::to_string(ProgramRuns) + ".txt"});
    MainWindow = FindMainWindow();
    ASSERT_FALSE(MainWindow.empty()) << ProgramErrors();
    ExpectFileBecomes(CategoryFile("Main category"), "before the start\r\n", "start-up capture");
    Copy("after the start");
    ExpectFileBecomes(CategoryFile("Main category"), "before the start\r\nafter the start\r\n",
                      "capture");
    QuitProgram(TQuit::TermSignal);
}

} // namespace
