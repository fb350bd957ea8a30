/*
 * Runs a private headless sway per test and drives the program under it. TSway prepares sway's
 * runtime folder and configuration, starts it (as nobody through setpriv when run as root) and
 * polls until both its sockets exist. SetUp adds a lasting keyboard and waits until sway lists it;
 * tests then call StartProgram, drive it with Copy, KeysToWindow and SwayCommand, and end with
 * QuitProgram.
 */
#include "support_Sway.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace E2E {

namespace fs = std::filesystem;

namespace {

// Children get the environments built here, so PATH is passed on, "/usr/bin:/bin" when the test
// has none.
std::string PathVariable() {
    const char* path = std::getenv("PATH");
    return "PATH=" + std::string(path ? path : "/usr/bin:/bin");
}

// The first entry of Folder whose name begins with Prefix and ends with Suffix.
std::string FindEntry(const std::string& Folder, const std::string& Prefix,
                      const std::string& Suffix) {
    // The error_code overload turns a missing folder into no entries, not an exception; only
    // sockets count, so a non-socket entry with the same prefix is skipped.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(Prefix) && name.ends_with(Suffix) &&
            entry.symlink_status().type() == fs::file_type::socket)
            return entry.path().string();
    }
    return {};
}

} // namespace

TSway::TSway(const std::string& ScratchFolder) {
    const std::string runtime = ScratchFolder + "/sway-runtime";
    fs::create_directories(runtime);
    // sway refuses to run as root: as root it runs as nobody, in a folder of nobody's.
    const bool root = ::geteuid() == 0;
    // As root, setpriv later drops sway to nobody:nogroup, so the folder must be theirs first.
    if (root) {
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (!nobody || !nogroup)
            throw std::runtime_error("no user nobody or group nogroup");
        if (::chown(runtime.c_str(), nobody->pw_uid, nogroup->gr_gid) != 0)
            throw std::runtime_error("cannot give the runtime folder to nobody");
    }
    // 0700 after the chown: private to nobody, yet root still enters.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string config = ScratchFolder + "/sway.config";
    // No XWayland: the program must do without X11.
    WriteFile(config, "xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n");
    // 0644: sway, as nobody, reads its configuration from the scratch folder that root owns.
    fs::permissions(config,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    fs::perm_options::replace);
    std::vector<std::string> arguments{"sway", "-c", config};
    if (root)
        arguments.insert(arguments.begin(),
                         {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    // Headless backend, software pixman renderer, no input devices; standard error goes to
    // sway.log, quoted if sway fails to start.
    FServer = std::make_unique<TChild>(
        arguments,
        TEnvironment{PathVariable(), "HOME=" + runtime, "XDG_RUNTIME_DIR=" + runtime,
                     "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
        RRedirect{.Stderr = ScratchFolder + "/sway.log"});
    // Both paths are searched again on each poll; a sway that exits ends the wait early.
    WaitUntil(
        [&] {
            FSocket = FindEntry(runtime, "wayland-", "");
            FIpcSocket = FindEntry(runtime, "sway-ipc.", ".sock");
            return (!FSocket.empty() && !FIpcSocket.empty()) || !FServer->Running();
        },
        60s);
    if (FSocket.empty() || FIpcSocket.empty())
        throw std::runtime_error("sway did not start: " + ReadFile(ScratchFolder + "/sway.log"));
}

TSway::~TSway() = default;

// ---------------------------------------------------------------------------------------------

void TSwaySnipcaseTest::SetUp() {
    for (const char* tool : {"sway", "setpriv", "swaymsg", "wl-copy", "wtype"})
        if (!InPath(tool))
            GTEST_SKIP() << tool << " is not installed";
    MakeFolders("snipcase-e2e-wayland");
    if (HasFatalFailure())
        return;
    // sway, as nobody, must reach its own folder inside.
    fs::permissions(Scratch, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::replace);
    ASSERT_NO_THROW(Sway = std::make_unique<TSway>(Scratch));
    // A keyboard that stays plugged in: without one the window has no keyboard focus, and a
    // keyboard that wtype brings for a moment leaves before Qt takes its keys.
    Background({"wtype", "-s", "3600000"});
    // The match relies on swaymsg's pretty-printed JSON spacing.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return RunToEnd({"swaymsg", "-s", Sway->IpcSocket(), "-t", "get_inputs"}, Environment(),
                            Scratch)
                       .Output.find("\"type\": \"keyboard\"") != std::string::npos;
        },
        60s))
        << "the keyboard did not appear";
}

// Processes using sway's sockets end first, then sway, then the folders it uses are removed.
void TSwaySnipcaseTest::TearDown() {
    EndProcesses();
    Sway.reset();
    RemoveFolders();
}

// Shared by the program and every client: the program's runtime folder is not sway's, so sway's
// sockets go by absolute path.
TEnvironment TSwaySnipcaseTest::Environment() const {
    const std::string source = SNIPCASE_SOURCE_DIR;
    return {
        PathVariable(),
        "WAYLAND_DISPLAY=" + Sway->Socket(),
        "SWAYSOCK=" + Sway->IpcSocket(),
        "HOME=" + Home,
        "XDG_CONFIG_HOME=" + Config,
        "XDG_RUNTIME_DIR=" + Scratch + "/runtime",
        "LC_ALL=C.UTF-8",
        "ALSA_CONFIG_PATH=" + Scratch + "/asound.conf",
        // Full stacks on every allocation: Qt's Wayland plugin keeps its objects until exit, and
        // the leak report must tell them from the program's own through libwayland-client,
        // which has no frame pointers.
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:fast_unwind_on_malloc=0:"
        "detect_stack_use_after_return=1:strict_string_checks=1:suppressions=" +
            source + "/tests/platform/x11/asan_system_libraries.supp",
        "LSAN_OPTIONS=suppressions=" + source + "/tests/lsan.supp:print_suppressions=0",
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1",
    };
}

// Through a file and sh, so blanks, line breaks and non-ASCII bytes reach wl-copy unchanged; sh -c
// gives the file as $0.
void TSwaySnipcaseTest::Copy(const std::string& Text) {
    const std::string file = Scratch + "/copied.txt";
    WriteFile(file, Text);
    Client({"sh", "-c", "exec wl-copy < \"$0\"", file});
    MarkAction();
}

void TSwaySnipcaseTest::SwayCommand(const std::string& Command) {
    Client({"swaymsg", "-s", Sway->IpcSocket(), Command});
}

void TSwaySnipcaseTest::KeysToWindow(const std::vector<std::string>& Keys) {
    // Focus first, by a title that must begin with the caption, so the typed keys reach the
    // program.
    SwayCommand("[title=\"^Wren Snipcase  v\"] focus");
    std::vector<std::string> arguments{"wtype"};
    arguments.insert(arguments.end(), Keys.begin(), Keys.end());
    Client(arguments);
    MarkAction();
}

void TSwaySnipcaseTest::StartProgram(const std::function<bool()>& WaitFor) {
    // Each run's standard error goes to its own numbered file, program-errors-1.txt for the first,
    // so a restart keeps the earlier report.
    ++ProgramRuns;
    Program = std::make_unique<TChild>(
        std::vector<std::string>{SNIPCASE_PROGRAM}, Environment(),
        RRedirect{.Stdout = Scratch + "/program-output.txt",
                  .Stderr = Scratch + "/program-errors-" + std::to_string(ProgramRuns) + ".txt"});
    // The window is on the compositor: sway lists it by its caption.
    const bool shown = WaitUntil(
        [&] {
            const RRun tree = RunToEnd({"swaymsg", "-s", Sway->IpcSocket(), "-t", "get_tree"},
                                       Environment(), Scratch);
            return tree.Output.find("\"name\": \"Wren Snipcase  v") != std::string::npos ||
                   !Program->Running();
        },
        60s);
    // The wait also ends when the program exits, so a window from a program that then died still
    // fails.
    ASSERT_TRUE(shown && Program->Running()) << "no window on sway; program's errors:\n"
                                             << ProgramErrors();
    if (WaitFor) {
        ASSERT_TRUE(WaitUntil(WaitFor, 60s))
            << "the program's start-up did not complete; its errors:\n"
            << ProgramErrors();
    }
}

void TSwaySnipcaseTest::QuitProgram(TQuit How) {
    ASSERT_TRUE(Program && Program->Running()) << ProgramErrors();
    // The menu's keys: alt held, f, alt released, a 300 ms pause for the menu, then x.
    if (How == TQuit::TermSignal)
        Program->Signal(SIGTERM);
    else
        // File > Exit through the menu's access keys.
        KeysToWindow({"-M", "alt", "f", "-m", "alt", "-s", "300", "x"});
    // An exit within 60 s with code 0 is required before the sanitizer report is checked.
    const std::optional<int> code = Program->Wait(60s);
    ASSERT_TRUE(code.has_value()) << "the program did not end; its errors:\n" << ProgramErrors();
    EXPECT_EQ(*code, 0) << ProgramErrors();
    ExpectNoSanitizerReport();
}

} // namespace E2E
