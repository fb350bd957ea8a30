/*
 * Fixtures and helpers for end-to-end tests that run the program against an X server of their own.
 * TXServer starts Xvfb and learns its display number through a pipe; TProgramTest lays out a
 * scratch tree (home, config, runtime folder, a silent sound configuration) and ends the
 * processes; TSnipcaseTest's SetUp skips the test when a tool is missing, then builds both, and
 * TearDown takes them down in reverse. Test steps use Client, which runs a tool to its end and
 * records the process group it left, or Background, which keeps a child alive until EndProcesses.
 * Copy and Keys stamp FLastAction so ExpectFileBecomes can report the time since the last input,
 * and sanitizer reports in the program's error file fail the test.
 */
#include "support_Snipcase.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace E2E {

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty string: the stream fails and the iterator range is
// empty.
std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The parent folders are created first, so callers can write into a tree that does not exist yet;
// an existing file is truncated.
void WriteFile(const std::string& Path, const std::string& Bytes) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// The error_code form makes an inaccessible path read as absent instead of throwing.
bool FileExists(const std::string& Path) {
    std::error_code error;
    return fs::exists(Path, error);
}

// Reads line by line, dropping a trailing CR; a bracketed line switches the current section, and
// the first "Key=" line inside Section wins, its value taken verbatim. Example:
// "[General]\r\nSize=3" with Section "General" and Key "Size" gives "3", while "Size = 3" or
// "SizeX=3" does not match.
std::optional<std::string> IniValue(const std::string& Ini, const std::string& Section,
                                    const std::string& Key) {
    std::istringstream lines(Ini);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[') && line.ends_with(']'))
            current = line.substr(1, line.size() - 2);
        else if (current == Section && line.starts_with(Key + "="))
            return line.substr(Key.size() + 1);
    }
    return std::nullopt;
}

// Polls every 20 ms; at the deadline Done is asked once more, so a condition met during the last
// sleep still counts as success.
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return Done();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Lets googletest print TQuit values by name in test names and failure messages.
void PrintTo(TQuit How, std::ostream* Out) {
    *Out << (How == TQuit::FileExit ? "FileExit" : "SIGTERM");
}

// Each LF gets a CR in front of it, e.g. "a\nb" becomes "a\r\nb".
std::string WithCrLf(const std::string& Text) {
    std::string result;
    for (char c : Text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

TXServer::TXServer(const std::string& ScratchFolder) {
    // -displayfd 3 makes Xvfb choose a free display and write its number and a newline to
    // descriptor 3, the pipe's write end. The parent closes its copy of that end, so if Xvfb dies
    // the read sees end of file instead of blocking.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    // -noreset: the server keeps its state when the program's last connection closes between two
    // runs of it.
    FServer = std::make_unique<TChild>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        TEnvironment{"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")},
        RRedirect{.Stderr = ScratchFolder + "/xvfb.log", .Fd3 = pipeFds[1]});
    ::close(pipeFds[1]);
    std::string number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Reads in chunks until a newline arrives, the pipe reaches end of file or fails, or 60 s
    // pass, waking every 100 ms to check the deadline.
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        if (::poll(&wait, 1, 100) > 0) {
            char buffer[32];
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeFds[0]);
    // Example: Xvfb writes "99\n", which becomes the display ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + ReadFile(ScratchFolder + "/xvfb.log"));
    FDisplay = ":" + number;
}

// Destroying FServer stops Xvfb through TChild's destructor.
TXServer::~TXServer() = default;

// ---------------------------------------------------------------------------------------------

void TProgramTest::MakeFolders(const char* Prefix) {
    // mkdtemp fills in the X's in place, so the pattern then holds the created folder; if it
    // fails, ASSERT_NE returns with Scratch still empty, which SetUp sees through HasFatalFailure
    // and RemoveFolders through its empty check.
    std::string pattern = std::string("/tmp/") + Prefix + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Scratch = pattern;
    Home = Scratch + "/home";
    Config = Scratch + "/config";
    Documents = Home + "/My Documents";
    fs::create_directories(Home);
    fs::create_directories(Scratch + "/runtime");
    // The XDG base directory rules require the runtime folder to be accessible by its owner alone.
    fs::permissions(Scratch + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Where the desktop keeps the documents folder; the program follows it.
    WriteFile(Config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
    // Beeps go to a sound device that discards them: quiet, the same on every machine.
    WriteFile(Scratch + "/asound.conf", "pcm.!default {\n    type null\n}\n");
}

// The program ends first and is checked for sanitizer reports, which it writes on its way out;
// then the background children are destroyed, each stopped with its group, and last the groups
// that clients left behind are killed.
void TProgramTest::EndProcesses() {
    if (Program && Program->Running()) {
        Program->Stop(30s);
        ExpectNoSanitizerReport();
    }
    Program.reset();
    FBackground.clear();
    for (pid_t group : FGroups)
        ::kill(-group, SIGKILL);
    FGroups.clear();
}

void TProgramTest::RemoveFolders() {
    if (!Scratch.empty()) {
        std::error_code error;
        // The error_code form keeps a failed removal from throwing during teardown.
        fs::remove_all(Scratch, error);
    }
}

void TProgramTest::MarkAction() {
    FLastAction = std::chrono::steady_clock::now();
}

void TSnipcaseTest::SetUp() {
    // GTEST_SKIP returns from SetUp, so nothing further is created for a skipped test.
    for (const char* tool : {"Xvfb", "xclip", "xdotool", "xprop", "xwininfo"})
        if (!InPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    MakeFolders("snipcase-e2e");
    if (HasFatalFailure())
        return;
    ASSERT_NO_THROW(Server = std::make_unique<TXServer>(Scratch));
}

// The processes end while their X server still runs, then the server goes, and only then is the
// folder they wrote into removed.
void TSnipcaseTest::TearDown() {
    EndProcesses();
    Server.reset();
    RemoveFolders();
}

// ---------------------------------------------------------------------------------------------

std::string TProgramTest::CategoriesFolder() const {
    return Documents + "/Wren Snipcase/";
}

std::string TProgramTest::CategoryFile(const std::string& Name) const {
    return CategoriesFolder() + Name + ".txt";
}

std::string TProgramTest::SettingsFolder() const {
    return Config + "/Wren Snipcase/";
}

std::string TProgramTest::IniFile() const {
    return SettingsFolder() + "Wren Snipcase.ini";
}

std::string TProgramTest::SeparatorFile() const {
    return SettingsFolder() + "Separator.data";
}

std::string TProgramTest::BackupFile() const {
    return CategoriesFolder() + " ClipboardItems backup.temp";
}

void TProgramTest::WriteIni(const std::string& Text) {
    WriteFile(IniFile(), Text);
}

// Builds the whole environment from scratch, inheriting only PATH: DISPLAY points at the test's
// Xvfb, and HOME and the XDG folders point into the scratch tree, so the program reads and writes
// nothing outside it.
TEnvironment TSnipcaseTest::Environment() const {
    const char* path = std::getenv("PATH");
    const std::string source = SNIPCASE_SOURCE_DIR;
    return {
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
        "DISPLAY=" + Server->Display(),
        "HOME=" + Home,
        "XDG_CONFIG_HOME=" + Config,
        "XDG_RUNTIME_DIR=" + Scratch + "/runtime",
        "LC_ALL=C.UTF-8",
        "QT_QPA_PLATFORM=xcb",
        "ALSA_CONFIG_PATH=" + Scratch + "/asound.conf",
        // The test command's sanitizer settings, with the system libraries' known faults set
        // aside; a report about the program's own code still ends it with an error.
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:"
        "detect_stack_use_after_return=1:strict_string_checks=1:suppressions=" +
            source + "/tests/platform/x11/asan_system_libraries.supp",
        "LSAN_OPTIONS=suppressions=" + source + "/tests/lsan.supp:print_suppressions=0",
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1",
    };
}

std::string TProgramTest::Client(const std::vector<std::string>& Arguments) {
    // Only a client that ended within its time reports a group; it is killed in EndProcesses. A
    // failing exit code is a non-fatal expectation, so the output is still returned.
    RRun run = RunToEnd(Arguments, Environment(), Scratch);
    if (run.Group > 0)
        FGroups.push_back(run.Group);
    EXPECT_EQ(run.ExitCode, 0) << Arguments.front() << " failed: " << run.Output;
    return run.Output;
}

TChild& TProgramTest::Background(const std::vector<std::string>& Arguments,
                                 const std::string& Ready) {
    // Each background child gets its own output file, numbered by how many came before it.
    const std::string output =
        Scratch + "/background-" + std::to_string(FBackground.size()) + ".txt";
    FBackground.push_back(std::make_unique<TChild>(
        Arguments, Environment(), RRedirect{.Stdout = output, .Stderr = output + ".errors"}));
    TChild& child = *FBackground.back();
    // An empty Ready means no wait; otherwise its stdout is polled for up to 60 s, and a child
    // that never gets ready fails the test but is still returned.
    if (!Ready.empty()) {
        EXPECT_TRUE(
            WaitUntil([&] { return ReadFile(output).find(Ready) != std::string::npos; }, 60s))
            << Arguments.front() << " did not get ready: " << ReadFile(output)
            << ReadFile(output + ".errors");
    }
    return child;
}

namespace {

// Hears of every new owner of the clipboard from its making on (XFixes), on a connection of its
// own to the test's X server.
class TClipboardOwners {
public:
    explicit TClipboardOwners(const std::string& Display)
        : FConnection(xcb_connect(Display.c_str(), nullptr)) {
        // Any failure (no connection, no atom, no XFixes) returns with FValid false; the
        // destructor still disconnects.
        if (xcb_connection_has_error(FConnection))
            return;
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const char name[] = "CLIPBOARD";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(FConnection,
                                  xcb_intern_atom(FConnection, 0, sizeof name - 1, name), nullptr),
            &std::free);
        const xcb_query_extension_reply_t* xfixes =
            xcb_get_extension_data(FConnection, &xcb_xfixes_id);
        if (!atom || !xfixes || !xfixes->present)
            return;
        // XFixes requires the client to announce its version before any other request of the
        // extension.
        std::free(xcb_xfixes_query_version_reply(
            FConnection, xcb_xfixes_query_version(FConnection, 1, 0), nullptr));
        xcb_xfixes_select_selection_input(FConnection, root, atom->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        // This round trip makes sure the server has handled the selection request before the
        // constructor returns, so every owner change after it is reported.
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        FFirstEvent = xfixes->first_event;
        FValid = true;
    }
    ~TClipboardOwners() { xcb_disconnect(FConnection); }
    bool Valid() const { return FValid; }

    // Waits until a program has taken the clipboard (an emptying does not count).
    bool WaitForNewOwner(std::chrono::milliseconds Timeout) {
        // Drains the events already queued, then sleeps on the connection's socket for the time
        // left; the next pass reads what woke it.
        const auto deadline = std::chrono::steady_clock::now() + Timeout;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
                // The top bit marks sent events and is masked off; an owner of XCB_NONE means the
                // clipboard was emptied, not taken.
                const bool taken =
                    (event->response_type & 0x7f) == FFirstEvent + XCB_XFIXES_SELECTION_NOTIFY &&
                    reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->owner !=
                        XCB_NONE;
                std::free(event);
                if (taken)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(FConnection))
                return false;
            pollfd wait{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

private:
    xcb_connection_t* FConnection;
    // The number the server gave XFixes's first event; its events' codes are counted from it.
    std::uint8_t FFirstEvent = 0;
    bool FValid = false;
};

} // namespace

void TSnipcaseTest::Copy(const std::string& Text) {
    const std::string file = Scratch + "/copied.txt";
    WriteFile(file, Text);
    // The watcher exists before xclip runs, so the owner change it must see cannot happen before
    // it listens.
    TClipboardOwners owners(Server->Display());
    ASSERT_TRUE(owners.Valid()) << "no XFixes on the test's X server";
    Client({"xclip", "-selection", "clipboard", "-i", file});
    // xclip ends before the child it leaves behind has asked for the clipboard: a copy made
    // next could reach the X server first, and the two would be on the clipboard in the other
    // order. The copy is made once the server has its new owner.
    ASSERT_TRUE(owners.WaitForNewOwner(20s)) << "xclip never took the clipboard";
    MarkAction();
}

void TProgramTest::ExpectFileBecomes(const std::string& File, const std::string& Expected,
                                     const std::string& What, std::chrono::milliseconds Timeout) {
    // The size first: reading a large file over and over would slow the program down.
    const bool arrived = WaitUntil(
        [&] {
            std::error_code error;
            return fs::file_size(File, error) == Expected.size() && !error &&
                   ReadFile(File) == Expected;
        },
        Timeout);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - FLastAction);
    if (arrived) {
        // Measured, not asserted: the speed target is a benchmark's business.
        std::printf("[ latency  ] %s: %lld ms after the last copy or key\n", What.c_str(),
                    static_cast<long long>(took.count()));
        return;
    }
    const std::string actual = ReadFile(File);
    // The contents are printed only below 4096 bytes, to keep a large file out of the log.
    ADD_FAILURE() << What << ": " << File << " holds " << actual.size() << " bytes, expected "
                  << Expected.size() << "\n"
                  << (actual.size() < 4096 ? testing::PrintToString(actual) : std::string())
                  << "\nprogram's errors:\n"
                  << ProgramErrors();
}

void TSnipcaseTest::Keys(const std::vector<std::string>& Keys) {
    // 50 ms between keys gives the program time to handle each one before the next.
    std::vector<std::string> arguments{"xdotool", "key", "--delay", "50"};
    arguments.insert(arguments.end(), Keys.begin(), Keys.end());
    Client(arguments);
    MarkAction();
}

// Searches windows by a caption pattern, takes the first id printed and waits until xwininfo
// reports it viewable.
std::string TSnipcaseTest::FindMainWindow(std::chrono::milliseconds Timeout) {
    std::string window;
    WaitUntil(
        [&] {
            // The caption: the application name, two blanks, the letter v and the version, nothing
            // more.
            RRun run = RunToEnd({"xdotool", "search", "--name", "^Wren Snipcase  v[0-9][0-9.]*$"},
                                Environment(), Scratch);
            std::istringstream ids(run.Output);
            ids >> window;
            return !window.empty() && MapState(window) == "IsViewable";
        },
        Timeout);
    return window;
}

std::string TSnipcaseTest::Property(const std::string& Window, const std::string& Name) {
    return RunToEnd({"xprop", "-id", Window, Name}, Environment(), Scratch).Output;
}

// Takes the rest of xwininfo's "Map State: " line, e.g. "IsViewable" or "IsUnMapped"; an unknown
// window gives an empty string.
std::string TSnipcaseTest::MapState(const std::string& Window) {
    const std::string info = RunToEnd({"xwininfo", "-id", Window}, Environment(), Scratch).Output;
    const std::string key = "Map State: ";
    const std::size_t at = info.find(key);
    if (at == std::string::npos)
        return {};
    return info.substr(at + key.size(), info.find('\n', at) - at - key.size());
}

// xprop prints e.g. "window state: Iconic", which gives "Iconic"; a window without WM_STATE gives
// an empty string.
std::string TSnipcaseTest::WmState(const std::string& Window) {
    const std::string state = Property(Window, "WM_STATE");
    const std::string key = "window state: ";
    const std::size_t at = state.find(key);
    if (at == std::string::npos)
        return {};
    return state.substr(at + key.size(), state.find('\n', at) - at - key.size());
}

void TSnipcaseTest::Focus(const std::string& Window) {
    // --sync makes xdotool return only once the focus has moved.
    Client({"xdotool", "windowfocus", "--sync", Window});
}

void TSnipcaseTest::StartProgram(const std::function<bool()>& WaitFor,
                                 const std::vector<std::string>& Arguments) {
    // Each run writes its errors into a file numbered by ProgramRuns, which ProgramErrors and
    // ExpectNoSanitizerReport read; stdout is one file, truncated on each start.
    ++ProgramRuns;
    TEnvironment environment = Environment();
    // ProgramEnvironment's entries come after the defaults.
    environment.insert(environment.end(), ProgramEnvironment.begin(), ProgramEnvironment.end());
    std::vector<std::string> command{SNIPCASE_PROGRAM};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    Program = std::make_unique<TChild>(
        command, environment,
        RRedirect{.Stdout = Scratch + "/program-output.txt",
                  .Stderr = Scratch + "/program-errors-" + std::to_string(ProgramRuns) + ".txt"});
    MainWindow = FindMainWindow();
    ASSERT_FALSE(MainWindow.empty()) << "no main window; program's errors:\n" << ProgramErrors();
    if (WaitFor) {
        ASSERT_TRUE(WaitUntil(WaitFor, 60s))
            << "the program's start-up did not complete; its errors:\n"
            << ProgramErrors();
    }
}

TSnipcaseTest::RProgramRun TSnipcaseTest::RunProgram(const std::vector<std::string>& Arguments,
                                                     const std::optional<TEnvironment>& Env,
                                                     std::chrono::milliseconds Timeout) {
    // Further runs have their own numbered files and do not touch Program or ProgramRuns.
    static int runs = 0;
    const std::string base = Scratch + "/further-run-" + std::to_string(++runs);
    std::vector<std::string> command{SNIPCASE_PROGRAM};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    RProgramRun run;
    {
        // Env replaces the whole default environment when given.
        TChild child(command, Env ? *Env : Environment(),
                     RRedirect{.Stdout = base + ".out", .Stderr = base + ".err"});
        if (const std::optional<int> code = child.Wait(Timeout))
            run.ExitCode = *code;
    }
    run.Output = ReadFile(base + ".out");
    run.Errors = ReadFile(base + ".err");
    // The same reports that ExpectNoSanitizerReport looks for, read from this run's own error
    // file.
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "UndefinedBehaviorSanitizer"})
        EXPECT_EQ(run.Errors.find(report), std::string::npos) << run.Errors;
    return run;
}

void TSnipcaseTest::QuitProgram(TQuit How) {
    ASSERT_TRUE(Program && Program->Running()) << ProgramErrors();
    if (How == TQuit::TermSignal) {
        Program->Signal(SIGTERM);
    } else {
        // File > Exit through the menu's access keys.
        Focus(MainWindow);
        Keys({"alt+f"});
        Keys({"x"});
    }
    // Both ways must lead to a normal end with exit code 0 within 60 s.
    const std::optional<int> code = Program->Wait(60s);
    ASSERT_TRUE(code.has_value()) << "the program did not end; its errors:\n" << ProgramErrors();
    EXPECT_EQ(*code, 0) << ProgramErrors();
    ExpectNoSanitizerReport();
}

std::string TProgramTest::ProgramErrors() const {
    // Always the error file of the latest StartProgram.
    return ReadFile(Scratch + "/program-errors-" + std::to_string(ProgramRuns) + ".txt");
}

void TProgramTest::ExpectNoSanitizerReport() {
    const std::string errors = ProgramErrors();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "UndefinedBehaviorSanitizer"})
        EXPECT_EQ(errors.find(report), std::string::npos) << errors;
}

} // namespace E2E
