#include "WrenCore.MainThread.h"

namespace WrenCore {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id ProcessMainThread = std::this_thread::get_id();

std::mutex DispatcherLock;

std::shared_ptr<IMainThreadDispatcher>& Installed() {
    static std::shared_ptr<IMainThreadDispatcher> dispatcher;
    return dispatcher;
}

// Without an event loop there is nobody to run a queued call: it is dropped, which loses only
// a redraw request (the next notification on the main thread redraws everything).
class TNoEventLoop final : public IMainThreadDispatcher {
public:
    bool IsMainThread() const override { return std::this_thread::get_id() == ProcessMainThread; }
    void Queue(std::function<void()>) override {}
};

std::shared_ptr<IMainThreadDispatcher> StandIn() {
    static const auto standIn = std::make_shared<TNoEventLoop>();
    return standIn;
}

} // namespace

void TManualDispatcher::Queue(std::function<void()> Call) {
    std::lock_guard guard(FLock);
    FPending.push_back(std::move(Call));
}

size_t TManualDispatcher::RunPending() {
    size_t ran = 0;
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard guard(FLock);
            if (FPending.empty())
                return ran;
            call = std::move(FPending.front());
            FPending.pop_front();
        }
        call();
        ++ran;
    }
}

size_t TManualDispatcher::PendingCount() const {
    std::lock_guard guard(FLock);
    return FPending.size();
}

void SetMainThreadDispatcher(std::shared_ptr<IMainThreadDispatcher> Dispatcher) {
    std::lock_guard guard(DispatcherLock);
    Installed() = std::move(Dispatcher);
}

std::shared_ptr<IMainThreadDispatcher> MainThreadDispatcher() {
    {
        std::lock_guard guard(DispatcherLock);
        if (Installed())
            return Installed();
    }
    return StandIn();
}

} // namespace WrenCore
