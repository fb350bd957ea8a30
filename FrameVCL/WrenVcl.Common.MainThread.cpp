#include "WrenVcl.Common.MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace WrenVcl {

TQtMainThreadDispatcher::TQtMainThreadDispatcher(QCoreApplication* Application)
    : FApplication(Application) {}

bool TQtMainThreadDispatcher::IsMainThread() const {
    std::lock_guard guard(FLock);
    return FApplication && QThread::currentThread() == FApplication->thread();
}

void TQtMainThreadDispatcher::Queue(std::function<void()> Call) {
    // Posting is thread-safe; the lock only keeps the application alive while it is posted to.
    std::lock_guard guard(FLock);
    if (FApplication)
        QMetaObject::invokeMethod(FApplication, std::move(Call), Qt::QueuedConnection);
}

void TQtMainThreadDispatcher::Detach() {
    std::lock_guard guard(FLock);
    FApplication = nullptr;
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
    if (WrenCore::MainThreadDispatcher() == Dispatcher)
        WrenCore::SetMainThreadDispatcher(nullptr);
}

} // namespace WrenVcl
