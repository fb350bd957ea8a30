/*
 * Runs functions posted from any thread on the Qt main thread. Post appends to a locked deque and
 * bumps an eventfd counter; the notifier watching that eventfd fires in the main thread's event
 * loop, and RunPosted then drains the deque in order. The mutex and the eventfd are the only state
 * the threads share.
 */
#include "Platform.MainThread.h"

#include "WrenCore.Errors.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace WrenPlatform {

TMainThreadQueue::TMainThreadQueue() {
    WREN_ASSERT(QCoreApplication::instance() != nullptr &&
                    QThread::currentThread() == QCoreApplication::instance()->thread(),
                "Platform.MainThread", u"TMainThreadQueue is made on the main thread");
    FEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FEvent < 0)
        throw WrenCore::Exception(u"TMainThreadQueue: no eventfd for the main thread's queue");
    FNotifier = std::make_unique<QSocketNotifier>(FEvent, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [this] { RunPosted(); });
}

TMainThreadQueue::~TMainThreadQueue() {
    // The notifier goes before the descriptor it watches is closed, and its connection to
    // RunPosted goes with it.
    FNotifier.reset();
    ::close(FEvent);
}

void TMainThreadQueue::Post(std::function<void()> Call) {
    {
        std::lock_guard lock(FLock);
        FCalls.push_back(std::move(Call));
    }
    Wake();
}

void TMainThreadQueue::Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FEvent, &one, sizeof one);
}

void TMainThreadQueue::RunPosted() {
    std::uint64_t count = 0;
    // Reading zeroes the eventfd counter before the queue is drained, so a call posted during the
    // drain writes again and is not missed.
    [[maybe_unused]] const ssize_t got = ::read(FEvent, &count, sizeof count);
    // One call at a time, so that a call that throws leaves the later ones queued; the wake-up
    // they need is given again before the error goes on to the event loop's handler.
    struct RRewake {
        TMainThreadQueue& Queue;
        ~RRewake() {
            std::lock_guard lock(Queue.FLock);
            if (!Queue.FCalls.empty())
                Queue.Wake();
        }
    } rewake{*this};
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(FLock);
            if (FCalls.empty())
                return;
            call = std::move(FCalls.front());
            FCalls.pop_front();
        }
        // Runs outside the lock, so a call may itself Post without deadlock.
        call();
    }
}

} // namespace WrenPlatform
