// The way core code reaches the user-interface (main) thread. The user-interface layer installs
// a dispatcher on its event loop at start-up. Until then the main thread is the thread that
// started the process, and calls queued from other threads are dropped.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace WrenCore {

class IMainThreadDispatcher {
public:
    virtual ~IMainThreadDispatcher() = default;
    virtual bool IsMainThread() const = 0;
    // Runs Call later on the main thread; calls run in the order they were queued.
    virtual void Queue(std::function<void()> Call) = 0;
};

// A dispatcher whose queue is run by hand (tests, programs without an event loop).
class TManualDispatcher final : public IMainThreadDispatcher {
public:
    explicit TManualDispatcher(std::thread::id MainThread = std::this_thread::get_id())
        : FMainThread(MainThread) {}
    bool IsMainThread() const override { return std::this_thread::get_id() == FMainThread; }
    void Queue(std::function<void()> Call) override;
    // Runs the queued calls in order, including those they queue; returns how many ran.
    // To be called on the main thread.
    size_t RunPending();
    size_t PendingCount() const;

private:
    const std::thread::id FMainThread;
    mutable std::mutex FLock;
    std::deque<std::function<void()>> FPending;
};

// Installs a dispatcher; nullptr goes back to the stand-in queue.
void SetMainThreadDispatcher(std::shared_ptr<IMainThreadDispatcher> Dispatcher);
// Never null.
std::shared_ptr<IMainThreadDispatcher> MainThreadDispatcher();

} // namespace WrenCore
