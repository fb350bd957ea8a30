/*
 * Starts programs through posix_spawnp, each with its standard descriptors opened on files, an
 * optional extra descriptor placed at 3, a process group of its own and default handling for the
 * common ending signals, and follows each one's end by polling waitpid. TChild keeps the exit code
 * once waitpid has reported it, so Running, Signal, Wait and Stop's SIGTERM act on that cached
 * value from then on. RunToEnd builds on TChild: it waits for a client, records its group and
 * keeps that group alive for the caller, then reads the output file once the child object is gone.
 * InPath searches PATH as a program lookup does.
 */
#include "support_Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace E2E {

namespace {

// Follows the shell's convention: a normal exit gives its own code, a death by signal gives 128
// plus the signal (SIGKILL, 9, gives 137), anything else -1.
int DecodeStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The pointers point into the given strings, so the strings must stay alive and unchanged while
// the array is used; the trailing nullptr ends the list as posix_spawnp requires.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

} // namespace

TChild::TChild(const std::vector<std::string>& Arguments, const TEnvironment& Environment,
               const RRedirect& Redirect) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, Redirect.Stdin.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Redirect.Stdout.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, Redirect.Stderr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The copy to 3 happens in the child only; the caller's own descriptor stays open for the
    // caller to close.
    if (Redirect.Fd3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, Redirect.Fd3, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child the leader of a new group whose id is its pid, which Stop's
    // kill(-FPid) relies on; the empty mask and the reset signals keep blocked or ignored signals
    // of the test from making the child deaf to SIGTERM.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<char*> argv = CStrings(Arguments);
    std::vector<char*> envp = CStrings(Environment);
    // posix_spawnp returns the error number itself rather than setting errno, so that number is
    // what the exception reports.
    const int error = posix_spawnp(&FPid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        FPid = -1;
        throw std::runtime_error("cannot start " + Arguments.front() + ": " +
                                 std::to_string(error));
    }
}

TChild::~TChild() {
    Stop(5s);
}

// Timeout 0 makes Wait check once without sleeping.
bool TChild::Running() {
    return !Wait(0ms).has_value();
}

void TChild::Signal(int Number) {
    if (FPid > 0 && !FExitCode)
        ::kill(FPid, Number);
}

// Polls every 10 ms until the deadline. ECHILD, a child that can no longer be waited for, is
// recorded as exit code -1 so later calls return at once.
std::optional<int> TChild::Wait(std::chrono::milliseconds Timeout) {
    if (FExitCode || FPid <= 0)
        return FExitCode;
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(FPid, &status, WNOHANG);
        if (done == FPid || (done < 0 && errno == ECHILD)) {
            FExitCode = done == FPid ? DecodeStatus(status) : -1;
            return FExitCode;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

// After SIGKILL the 60 s wait reaps the child so it does not stay a zombie.
void TChild::Stop(std::chrono::milliseconds Grace) {
    if (FPid <= 0)
        return;
    if (!FExitCode) {
        ::kill(FPid, SIGTERM);
        if (!Wait(Grace)) {
            ::kill(FPid, SIGKILL);
            Wait(60s);
        }
    }
    // What it forked into its group (the child's pid is the group's id).
    if (!FKeepGroup)
        ::kill(-FPid, SIGKILL);
}

RRun RunToEnd(const std::vector<std::string>& Arguments, const TEnvironment& Environment,
              const std::string& ScratchFolder, std::chrono::milliseconds Timeout) {
    // The counter gives each run its own output file, so two runs never write into the same one.
    static int counter = 0;
    const std::string outputFile =
        ScratchFolder + "/client-output-" + std::to_string(++counter) + ".txt";
    RRun run;
    {
        TChild child(Arguments, Environment, {.Stdout = outputFile});
        // On a timeout ExitCode and Group keep -1, and the destructor at the end of this scope
        // stops the client and its whole group.
        if (const std::optional<int> code = child.Wait(Timeout)) {
            run.ExitCode = *code;
            run.Group = child.Pid();
            child.KeepGroup();
        }
    }
    // Reading only after the child's scope has ended means the client has exited or been stopped
    // and will write no more.
    std::ifstream in(outputFile, std::ios::binary);
    run.Output.assign(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(outputFile);
    return run;
}

bool InPath(const std::string& Program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Example: PATH "/usr/bin::/bin" checks /usr/bin/Program, skips the empty entry (end equals
    // start), then checks /bin/Program; after the last entry, find returns npos, end becomes the
    // size and start passes it, ending the loop.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + Program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace E2E
