// The one way our own threads hand work to the main (interface) thread.
//
// The clipboard readers' threads and the log's writers post calls here; the main thread runs them
// from its event loop, in the order they were posted. A call crosses threads only inside a
// std::mutex, and the wake-up is an eventfd that a QSocketNotifier watches, so the hand-over is
// ordered where ThreadSanitizer can see it. (Qt's own queued calls order the functor they
// allocate with locks inside Qt, which is not built with the sanitizer.)
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace WrenPlatform {

class TMainThreadQueue {
public:
    // Made on the main thread once the application object exists; its calls run there.
    TMainThreadQueue();
    // On the main thread, once no other thread posts any more: calls not run yet are dropped.
    ~TMainThreadQueue();
    TMainThreadQueue(const TMainThreadQueue&) = delete;
    TMainThreadQueue& operator=(const TMainThreadQueue&) = delete;

    // Any thread. Call runs later on the main thread, after every call posted before it.
    void Post(std::function<void()> Call);

private:
    void RunPosted();
    void Wake() const;

    std::mutex FLock;
    std::deque<std::function<void()>> FCalls;
    int FEvent = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace WrenPlatform
