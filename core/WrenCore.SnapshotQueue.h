// An ordered hand-over of items from one thread to another: a producer (the clipboard reader's
// thread) pushes, the consumer (the interface thread) takes everything that waits, in the order it
// was pushed. Nothing is dropped or merged, and neither side ever waits for the other longer than
// a push or a take lasts.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace WrenCore {

template <class T> class TSnapshotQueue {
public:
    // Appends Item; true when the queue was empty before (the consumer then needs a wake-up; a
    // non-empty queue has one on its way already).
    bool Push(T Item) {
        std::lock_guard lock(FLock);
        const bool wasEmpty = FItems.empty();
        FItems.push_back(std::move(Item));
        return wasEmpty;
    }

    // Everything that waits, oldest first; the queue is empty afterwards.
    std::vector<T> TakeAll() {
        std::deque<T> taken;
        {
            std::lock_guard lock(FLock);
            taken.swap(FItems);
        }
        return std::vector<T>(std::make_move_iterator(taken.begin()),
                              std::make_move_iterator(taken.end()));
    }

    void Clear() {
        std::lock_guard lock(FLock);
        FItems.clear();
    }

    std::size_t Size() const {
        std::lock_guard lock(FLock);
        return FItems.size();
    }

private:
    mutable std::mutex FLock;
    std::deque<T> FItems;
};

} // namespace WrenCore
