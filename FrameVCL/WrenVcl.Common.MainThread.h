// The log's way to the user-interface thread on Qt: calls queued from other threads go through the
// main thread's queue (WrenPlatform::TMainThreadQueue) and are run by the event loop, in the order
// they were queued.
#pragma once

#include "WrenCore.MainThread.h"

#include <functional>
#include <memory>
#include <mutex>

class QCoreApplication;

namespace WrenPlatform {
class TMainThreadQueue;
}

namespace WrenVcl {

class TQtMainThreadDispatcher final : public WrenCore::IMainThreadDispatcher {
public:
    // Application is the running Qt application; its thread is the main thread, on which the
    // dispatcher is made.
    explicit TQtMainThreadDispatcher(QCoreApplication* Application);
    ~TQtMainThreadDispatcher() override;

    bool IsMainThread() const override;
    // Dropped after Detach (the event loop is gone; only a redraw request is lost).
    void Queue(std::function<void()> Call) override;
    // Called on the main thread before the application goes away; later calls are dropped, and
    // so are those not run yet.
    void Detach();

private:
    mutable std::mutex FLock;
    QCoreApplication* FApplication;
    std::unique_ptr<WrenPlatform::TMainThreadQueue> FQueue;
};

// Installs a dispatcher on the running Qt application for the core's log and returns it; the
// caller detaches and uninstalls it (UninstallQtMainThreadDispatcher) before the application ends.
std::shared_ptr<TQtMainThreadDispatcher> InstallQtMainThreadDispatcher();
void UninstallQtMainThreadDispatcher(const std::shared_ptr<TQtMainThreadDispatcher>& Dispatcher);

} // namespace WrenVcl
