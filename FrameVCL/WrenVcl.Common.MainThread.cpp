/*
 * Connects the core's main-thread dispatching to the running Qt application. Install makes a
 * dispatcher on QCoreApplication::instance() and registers it with the core, and Queue posts calls
 * to a platform queue that the event loop drains. Detach, then Uninstall, must come before the
 * application ends. Without an application, the dispatcher never reports the main thread and drops
 * every call.
 */
#include "WrenVcl.Common.MainThread.h"

#include "Platform.MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace WrenVcl {

TQtMainThreadDispatcher::TQtMainThreadDispatcher(QCoreApplication* Application)
    : FApplication(Application),
      FQueue(Application ? std::make_unique<WrenPlatform::TMainThreadQueue>() : nullptr) {}

TQtMainThreadDispatcher::~TQtMainThreadDispatcher() = default;

bool TQtMainThreadDispatcher::IsMainThread() const {
    // The lock is taken because Detach clears FApplication on the main thread while other threads
    // may be asking.
    std::lock_guard guard(FLock);
    return FApplication && QThread::currentThread() == FApplication->thread();
}

void TQtMainThreadDispatcher::Queue(std::function<void()> Call) {
    // Posting is thread-safe; the lock only keeps the queue alive while it is posted to.
    std::lock_guard guard(FLock);
    if (FQueue)
        FQueue->Post(std::move(Call));
}

void TQtMainThreadDispatcher::Detach() {
    std::unique_ptr<WrenPlatform::TMainThreadQueue> queue;
    {
        std::lock_guard guard(FLock);
        FApplication = nullptr;
        // The queue is moved into a local so that it is destroyed after the lock is released, when
        // this function returns.
        queue = std::move(FQueue);
    }
}

std::shared_ptr<TQtMainThreadDispatcher> InstallQtMainThreadDispatcher() {
    auto dispatcher = std::make_shared<TQtMainThreadDispatcher>(QCoreApplication::instance());
    WrenCore::SetMainThreadDispatcher(dispatcher);
    return dispatcher;
}

void UninstallQtMainThreadDispatcher(const std::shared_ptr<TQtMainThreadDispatcher>& Dispatcher) {
    if (!Dispatcher)
        return;
    Dispatcher->Detach();
    // Only a dispatcher that is still registered is cleared, so one installed later stays in
    // place.
    if (WrenCore::MainThreadDispatcher() == Dispatcher)
        WrenCore::SetMainThreadDispatcher(nullptr);
}

} // namespace WrenVcl
