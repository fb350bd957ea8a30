// Watches an X server for top-level windows being mapped (made visible), through a connection of
// its own that listens to the root window's structure events. Create it before starting the
// program whose window it waits for, so that no event is missed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

struct xcb_connection_t;

namespace SnipcaseBench {

class WindowMapWatch {
public:
    explicit WindowMapWatch(const std::string& display);
    ~WindowMapWatch();
    WindowMapWatch(const WindowMapWatch&) = delete;
    WindowMapWatch& operator=(const WindowMapWatch&) = delete;

    // The moment the map of a top-level window of process Pid reached this client; none when the
    // time ran out first.
    std::optional<std::chrono::steady_clock::time_point>
    WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout);

private:
    pid_t WindowPid(unsigned window);

    xcb_connection_t* FConnection = nullptr;
    unsigned FPidAtom = 0;
};

} // namespace SnipcaseBench
