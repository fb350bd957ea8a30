// A program started by a benchmark, in a process group of its own, so that whatever it leaves
// behind (xclip serves the clipboard from a forked child) can be ended with it. The destructor
// ends the whole group and reaps the child, whatever happened before.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace SnipcaseBench {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> Arguments;   // Arguments[0] is the program
        std::vector<std::string> Environment; // NAME=value; empty: the benchmark's own
        std::string OutputFile = "/dev/null"; // receives stdout and stderr
        bool PipeStdin = false;
    };

    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return FPid; }

    // Writes all of Text to the child's stdin and closes it.
    void WriteStdinAndClose(const std::string& text);

    // Waits for the child itself to end; its exit status, or none when the time ran out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    // Asks the child to end (SIGTERM) and waits for it; kills the group when that takes longer than
    // Grace. Returns whether the child ended of its own accord within Grace.
    bool Terminate(std::chrono::milliseconds grace);

private:
    void KillGroup();

    pid_t FPid = -1;
    int FStdin = -1;
    bool FReaped = false;
};

} // namespace SnipcaseBench
