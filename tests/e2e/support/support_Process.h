// Child processes for the end-to-end tests: started with an environment of their own and their
// output in files, each in a process group of its own so that whatever it forks (xclip leaves a
// background owner of the clipboard behind) ends with it. A child still running when its object
// goes is killed, whatever the test's outcome.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace E2E {

using namespace std::chrono_literals;

// "NAME=value" entries.
using TEnvironment = std::vector<std::string>;

struct RRedirect {
    std::string Stdin = "/dev/null";
    std::string Stdout = "/dev/null";
    std::string Stderr = "/dev/null";
    // Another descriptor that the child receives as its descriptor 3 (-1: none).
    int Fd3 = -1;
};

class TChild {
public:
    // Starts Arguments[0] (looked up in PATH) with Arguments. Throws std::runtime_error when the
    // program cannot be started.
    TChild(const std::vector<std::string>& Arguments, const TEnvironment& Environment,
           const RRedirect& Redirect = {});
    ~TChild();
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return FPid; }
    bool Running();
    void Signal(int Number);
    // Its exit code once it ended within Timeout (128 + the signal that killed it); nothing
    // while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds Timeout);
    // SIGTERM, then SIGKILL after Grace; also ends whatever it left in its process group,
    // unless KeepGroup() was called.
    void Stop(std::chrono::milliseconds Grace = 10s);
    // What the child leaves in its group outlives this object (its owner ends the group).
    void KeepGroup() { FKeepGroup = true; }

private:
    pid_t FPid = -1;
    std::optional<int> FExitCode;
    bool FKeepGroup = false;
};

struct RRun {
    int ExitCode = -1; // -1: did not end within its time
    std::string Output;
    pid_t Group = -1; // the process group, with what the client left running in it
};

// Runs a client to its end (at most Timeout) and returns its standard output, read from a file
// so that a background child that keeps the descriptor cannot hold the caller up. What the
// client leaves running stays in Group, for the caller to end.
RRun RunToEnd(const std::vector<std::string>& Arguments, const TEnvironment& Environment,
              const std::string& ScratchFolder, std::chrono::milliseconds Timeout = 60s);

// Whether Program is found in PATH.
bool InPath(const std::string& Program);

} // namespace E2E
