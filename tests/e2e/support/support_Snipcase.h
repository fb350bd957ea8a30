// The fixture of the end-to-end tests: the built program on an X server of the test's own (Xvfb,
// so that clipboard, key grabs and notification area are the test's alone), with a home,
// configuration and documents folder of its own, driven by the X clients a user's desktop has
// (xclip, xdotool, xprop, xwininfo, trayer, ImageMagick).
//
// Everything started here is ended when the test ends, also when it fails. Every run of the
// program must end without a sanitizer report: its standard error is kept and checked.
#pragma once

#include "support_Process.h"

#include <gtest/gtest.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace E2E {

std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Bytes);
bool FileExists(const std::string& Path);
// The value of Key in Section of an INI text; nothing when it is not there.
std::optional<std::string> IniValue(const std::string& Ini, const std::string& Section,
                                    const std::string& Key);
// Polls Done until it holds or Timeout passes; returns Done().
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = 20s);

// Microsoft's line breaks, as the clipboard reading gives them.
std::string WithCrLf(const std::string& Text);

// An Xvfb of its own, on the first free display number.
class TXServer {
public:
    explicit TXServer(const std::string& ScratchFolder);
    ~TXServer();
    const std::string& Display() const { return FDisplay; }

private:
    std::unique_ptr<TChild> FServer;
    std::string FDisplay;
};

// How the program is asked to end.
enum class TQuit { FileExit, TermSignal };
void PrintTo(TQuit How, std::ostream* Out);

// What the fixtures of every display share: the test's own folders, the program's files, the
// clients it starts (ended when the test ends), waiting for a file's bytes, and the check that
// the program ended without a sanitizer report. A fixture adds its display and its clients.
class TProgramTest : public testing::Test {
protected:
    // --- Folders and files of the program ---
    std::string CategoriesFolder() const; // with a trailing '/'
    std::string CategoryFile(const std::string& Name) const;
    std::string SettingsFolder() const; // the application data folder, with a trailing '/'
    std::string IniFile() const;
    std::string SeparatorFile() const;
    std::string BackupFile() const;
    // Writes the settings file before the program starts (so the run is not the first one).
    void WriteIni(const std::string& Text);

    // --- Clients ---
    // The environment of the program and of the clients.
    virtual TEnvironment Environment() const = 0;
    // Runs a client to its end; fails the test when it does not end with 0.
    std::string Client(const std::vector<std::string>& Arguments);
    // Starts a client that runs until the test ends, and waits for it to print Ready (when not
    // empty).
    TChild& Background(const std::vector<std::string>& Arguments, const std::string& Ready = {});
    // Waits until File holds exactly Expected; reports how long it took after the last copy or
    // key (MarkAction). On a timeout, fails with what the file holds.
    void ExpectFileBecomes(const std::string& File, const std::string& Expected,
                           const std::string& What, std::chrono::milliseconds Timeout = 20s);
    // A copy or a key press happened now.
    void MarkAction();

    // --- The program ---
    // The program's standard error of its last run.
    std::string ProgramErrors() const;
    void ExpectNoSanitizerReport();

    // --- Set-up and tear-down of the fixtures ---
    // Makes the test's folders under /tmp (named after Prefix): home, configuration, the
    // documents folder the desktop names, a private runtime folder, a silent sound device.
    void MakeFolders(const char* Prefix);
    // Ends the program (which must end cleanly) and every client.
    void EndProcesses();
    // Removes the test's folders.
    void RemoveFolders();

    std::string Scratch;   // everything of this test, removed at its end
    std::string Home;      // $HOME
    std::string Config;    // $XDG_CONFIG_HOME
    std::string Documents; // the documents folder (user-dirs.dirs)
    std::unique_ptr<TChild> Program;
    int ProgramRuns = 0;

private:
    std::vector<std::unique_ptr<TChild>> FBackground;
    std::vector<pid_t> FGroups; // what clients left running (clipboard owners)
    std::chrono::steady_clock::time_point FLastAction;
};

class TSnipcaseTest : public TProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- X clients ---
    TEnvironment Environment() const override;
    // Puts Text on the clipboard with xclip, as a program copying it would.
    void Copy(const std::string& Text);
    // Presses keys (xdotool's names), one after the other: the focused window gets them, the
    // program's global hot key gets its key wherever the focus is.
    void Keys(const std::vector<std::string>& Keys);

    // --- Windows ---
    // The program's main window (by its caption), waiting for it to appear.
    std::string FindMainWindow(std::chrono::milliseconds Timeout = 60s);
    std::string Property(const std::string& Window, const std::string& Name);
    // "IsViewable", "IsUnMapped"...
    std::string MapState(const std::string& Window);
    // The ICCCM state the window manager gives: "Normal", "Iconic", "Withdrawn", "" when none.
    std::string WmState(const std::string& Window);
    // Gives the window the keyboard focus (there is no window manager to do it).
    void Focus(const std::string& Window);

    // --- The program ---
    // Starts it (with Arguments) and waits for its main window; WaitFor, when given, must then
    // come true (the end of its start-up).
    void StartProgram(const std::function<bool()>& WaitFor = {},
                      const std::vector<std::string>& Arguments = {});
    // A further run of the program beside the one started above (a second start, --help...),
    // to its end: its exit code (-1 when it did not end within Timeout) and what it printed. It
    // must end without a sanitizer report. Environment, when given, replaces the test's own.
    struct RProgramRun {
        int ExitCode = -1;
        std::string Output;
        std::string Errors;
    };
    RProgramRun RunProgram(const std::vector<std::string>& Arguments,
                           const std::optional<TEnvironment>& Environment = {},
                           std::chrono::milliseconds Timeout = 60s);
    // Ends it as asked and expects a clean end: exit code 0, no sanitizer report.
    void QuitProgram(TQuit How);
    std::string MainWindow;
    // Added to the program's environment (not the clients') by StartProgram.
    TEnvironment ProgramEnvironment;
    std::unique_ptr<TXServer> Server;
};

} // namespace E2E
