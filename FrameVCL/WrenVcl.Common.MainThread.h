// The log's way to the user-interface thread on Qt: calls queued from other threads are posted to
// the application object's event queue and run by its event loop, in the order they were queued.
#pragma once

#include "WrenCore.MainThread.h"

#include <functional>
#include <memory>
#include <mutex>

class QCoreApplication;

namespace WrenVcl {

class TQtMainThreadDispatcher final : public WrenCore::IMainThreadDispatcher {
public:
    // Application is the running Qt application; its thread is the main thread.
    explicit TQtMainThreadDispatcher(QCoreApplication* Application);

    bool IsMainThread() const override;
    // Dropped after Detach (the event loop is gone; only a redraw request is lost).
    void Queue(std::function<void()> Call) override;
    // Called before the application goes away; later calls are dropped.
    void Detach();

private:
    mutable std::mutex FLock;
    QCoreApplication* FApplication;
};

// Installs a dispatcher on the running Qt application for the core's log and returns it; the
// caller detaches and uninstalls it (UninstallQtMainThreadDispatcher) before the application ends.
std::shared_ptr<TQtMainThreadDispatcher> InstallQtMainThreadDispatcher();
void UninstallQtMainThreadDispatcher(const std::shared_ptr<TQtMainThreadDispatcher>& Dispatcher);

} // namespace WrenVcl
