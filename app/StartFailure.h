// Errors that keep the main window from ever existing. They never end in an abort: the user is
// told (on standard error always, in a dialog as well when a display is there) and the program
// ends with ExitStartFailure.
#pragma once

#include <exception>

namespace Snipcase {

inline constexpr int ExitStartFailure = 1;

// While it lives, a fatal error of Qt (no display to connect to, no platform plugin) prints its
// message and ends the program with ExitStartFailure instead of aborting it.
class TStartGuard {
public:
    TStartGuard();
    ~TStartGuard();
    TStartGuard(const TStartGuard&) = delete;
    TStartGuard& operator=(const TStartGuard&) = delete;
};

// Tells the user that the program cannot start, and why.
void ReportStartFailure(std::exception_ptr Error) noexcept;

} // namespace Snipcase
