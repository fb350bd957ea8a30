/*
 * Implements the reentrant reader/writer lock. A per-thread list records how deep each thread
 * holds each lock's read side, so nested reads, and reads under the thread's own write lock,
 * return without touching the mutex. Only the outermost BeginRead and BeginWrite wait on the
 * shared condition variable: readers while a writer holds or waits, writers until no reader or
 * writer remains. The outermost EndRead or EndWrite wakes them. Each Begin must be paired with an
 * End on the same thread.
 */
#include "WrenCore.ReadWriteLock.h"

#include "WrenCore.Errors.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace WrenCore {

namespace {

constexpr const char* Unit = "WrenCore.ReadWriteLock";

// How deep each thread holds the read locks it holds; a thread rarely holds more than one.
thread_local std::vector<std::pair<const TReadWriteLock*, int>> ReadHolds;

// Finds or adds this thread's entry for the lock; the reference stays valid only until an entry is
// added or erased.
int& ReadDepth(const TReadWriteLock* lock) {
    for (auto& hold : ReadHolds)
        if (hold.first == lock)
            return hold.second;
    ReadHolds.emplace_back(lock, 0);
    return ReadHolds.back().second;
}

bool HoldsRead(const TReadWriteLock* lock) {
    return std::any_of(ReadHolds.begin(), ReadHolds.end(),
                       [lock](const auto& hold) { return hold.first == lock && hold.second > 0; });
}

// Dropping the entry at depth zero keeps the list to the locks this thread still reads.
void Forget(const TReadWriteLock* lock) {
    std::erase_if(ReadHolds, [lock](const auto& hold) { return hold.first == lock; });
}

} // namespace

void TReadWriteLock::BeginRead() {
    const auto self = std::this_thread::get_id();
    // A relaxed load suffices: FWriter equals this thread's id only through this thread's own
    // store.
    if (FWriter.load(std::memory_order_relaxed) == self) {
        ++FWriteDepth; // the writer reads under its own write lock
        return;
    }
    int& depth = ReadDepth(this);
    if (depth > 0) {
        ++depth; // nested read: never waits, or a waiting writer would deadlock us
        return;
    }
    std::unique_lock lock(FMutex);
    // New readers also wait while a writer merely waits, so a stream of readers cannot keep
    // writers out.
    FChanged.wait(lock, [this] {
        return FWriter.load(std::memory_order_relaxed) == std::thread::id() && FWaitingWriters == 0;
    });
    ++FReaders;
    depth = 1;
}

void TReadWriteLock::EndRead() {
    const auto self = std::this_thread::get_id();
    // Reads taken under this thread's write lock were counted in FWriteDepth, so EndWrite undoes
    // them.
    if (FWriter.load(std::memory_order_relaxed) == self) {
        EndWrite();
        return;
    }
    int& depth = ReadDepth(this);
    WREN_ASSERT(depth > 0, Unit, u"TReadWriteLock.EndRead: the read lock is not held");
    if (--depth > 0)
        return;
    Forget(this);
    std::lock_guard lock(FMutex);
    if (--FReaders == 0)
        FChanged.notify_all();
}

void TReadWriteLock::BeginWrite() {
    const auto self = std::this_thread::get_id();
    if (FWriter.load(std::memory_order_relaxed) == self) {
        ++FWriteDepth;
        return;
    }
    // Waiting here would wait for FReaders to drop to zero, which counts this thread itself.
    WREN_ASSERT(!HoldsRead(this), Unit,
                u"TReadWriteLock.BeginWrite: a read lock cannot be promoted to a write lock");
    std::unique_lock lock(FMutex);
    ++FWaitingWriters;
    FChanged.wait(lock, [this] {
        return FWriter.load(std::memory_order_relaxed) == std::thread::id() && FReaders == 0;
    });
    --FWaitingWriters;
    FWriter.store(self, std::memory_order_relaxed);
    FWriteDepth = 1;
}

void TReadWriteLock::EndWrite() {
    WREN_ASSERT(FWriter.load(std::memory_order_relaxed) == std::this_thread::get_id(), Unit,
                u"TReadWriteLock.EndWrite: the write lock is not held");
    if (--FWriteDepth > 0)
        return;
    std::lock_guard lock(FMutex);
    // Cleared under the mutex, so a waiter's predicate cannot miss it between its check and its
    // wait.
    FWriter.store(std::thread::id(), std::memory_order_relaxed);
    FChanged.notify_all();
}

} // namespace WrenCore
