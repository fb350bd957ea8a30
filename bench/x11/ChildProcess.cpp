/*
 * Starts a program with posix_spawnp in a new process group whose id is its own pid, with stdin
 * either a close-on-exec pipe or /dev/null and stdout and stderr appended to one file. The
 * constructor leaves FStdin as the pipe's write end or -1, and WriteStdinAndClose fills and closes
 * it. Wait polls waitpid without blocking, sleeping on a pid file descriptor between tries, and
 * sets FReaped once the child is collected. Terminate and KillGroup build on Wait, and FReaped
 * keeps the same pid from being reaped twice.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace SnipcaseBench {

namespace {

// Pointers into the strings' own buffers plus the terminating null that argv and envp need; they
// stay valid only while Strings lives unchanged, which is why the constructor copies the options
// into locals first.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::runtime_error SystemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

} // namespace

ChildProcess::ChildProcess(const Options& options) {
    std::vector<std::string> arguments = options.Arguments;
    std::vector<std::string> environment = options.Environment;
    std::vector<char*> argv = CStrings(arguments);
    std::vector<char*> envp = CStrings(environment);

    // Both stay -1 without PipeStdin, so FStdin ends as -1 then.
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps the parent's ends out of the child; the child still gets stdin because dup2
    // clears the flag on the copy.
    if (options.PipeStdin && pipe2(pipeFds, O_CLOEXEC) != 0)
        throw SystemError("pipe2", errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.PipeStdin)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // O_APPEND lets several children share one output file; stderr then duplicates the already
    // opened stdout, so the order of these two actions matters.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.OutputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child lead a new group numbered by its own pid, which kill(-FPid) relies
    // on; the empty mask and default handlers undo whatever the benchmark blocked or ignored, such
    // as SIGPIPE.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    // An empty Environment passes the benchmark's own environ rather than an empty one;
    // posix_spawnp returns the error number instead of setting errno.
    const int error = posix_spawnp(&FPid, argv[0], &actions, &attributes, argv.data(),
                                   environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The read end now belongs to the child; closing the parent's copy lets the child see end of
    // input once FStdin closes.
    if (options.PipeStdin)
        close(pipeFds[0]);
    if (error != 0) {
        if (options.PipeStdin)
            close(pipeFds[1]);
        throw SystemError("cannot start " + arguments[0], error);
    }
    FStdin = pipeFds[1];
}

ChildProcess::~ChildProcess() {
    if (FStdin >= 0)
        close(FStdin);
    KillGroup();
    if (!FReaped)
        waitpid(FPid, nullptr, 0);
}

void ChildProcess::WriteStdinAndClose(const std::string& text) {
    // A child that ends without reading must fail the benchmark, not kill it.
    static const bool ignoringBrokenPipes = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignoringBrokenPipes;
    // write may take only part of the text, so the loop resumes at Done and retries after a signal
    // interruption.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(FStdin, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SystemError("write to child", errno);
        done += static_cast<size_t>(n);
    }
    close(FStdin);
    FStdin = -1;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (FReaped)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A pid file descriptor becomes readable the moment the child ends, so latency measurements
    // that start at that moment start on time.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, FPid, 0));
    std::optional<int> result;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(FPid, &status, WNOHANG);
        if (done == FPid) {
            FReaped = true;
            // A death by signal is reported shell-style: SIGKILL (9) gives 128 + 9 = 137.
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // Any other failure, such as ECHILD, ends the wait with no status.
        if (done < 0 && errno != EINTR)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (pidFd >= 0) {
            pollfd entry{pidFd, POLLIN, 0};
            // poll counts whole milliseconds and Left was rounded down; the extra millisecond
            // keeps it from waking just before the deadline.
            poll(&entry, 1, static_cast<int>(left.count()) + 1);
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    if (pidFd >= 0)
        close(pidFd);
    return result;
}

bool ChildProcess::Terminate(std::chrono::milliseconds grace) {
    if (FReaped)
        return true;
    // SIGTERM reaches the leader only; on timeout the whole group gets SIGKILL and is reaped with
    // a blocking wait, so the child is gone on return whatever is returned.
    kill(FPid, SIGTERM);
    const bool ended = Wait(grace).has_value();
    if (!ended)
        KillGroup();
    return ended;
}

void ChildProcess::KillGroup() {
    // The group outlives its leader while a forked child of it runs; its id cannot be reused
    // before the group is empty.
    kill(-FPid, SIGKILL);
    if (!FReaped) {
        waitpid(FPid, nullptr, 0);
        FReaped = true;
    }
}

} // namespace SnipcaseBench
