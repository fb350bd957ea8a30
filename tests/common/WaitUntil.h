// Waiting in tests for a condition rather than for a fixed time. Suites that run Qt's event loop
// may use QTest::qWaitFor, which processes events between looks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace WrenTest {

// Looks at Done until it holds; false when it still does not after Timeout. Between looks runs
// Pump when one is given (what the suite needs to make progress, such as an event loop) and
// pauses briefly; without one it pauses longer, as what it waits for happens in another thread
// or process, and a look may itself be costly (a file read, a child process).
inline bool WaitUntil(const std::function<bool()>& Done,
                      std::chrono::milliseconds Timeout = std::chrono::seconds(20),
                      const std::function<void()>& Pump = {}) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return Done();
        if (Pump)
            Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(Pump ? 2 : 20));
    }
    return true;
}

} // namespace WrenTest
