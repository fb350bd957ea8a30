// A multi-reader / single-writer lock in which the writer may take the lock again, for writing
// or for reading, while it holds it, and a reader may take the read lock again. A reader that
// asks for the write lock fails an assertion: waiting there would wait for itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace WrenCore {

class TReadWriteLock {
public:
    TReadWriteLock() = default;
    TReadWriteLock(const TReadWriteLock&) = delete;
    TReadWriteLock& operator=(const TReadWriteLock&) = delete;

    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FReaders = 0;        // threads holding the read lock (each counted once)
    int FWaitingWriters = 0; // new readers wait while a writer waits, so writers are not starved
    std::atomic<std::thread::id> FWriter{};
    int FWriteDepth = 0; // touched only by the writing thread
};

class TReadGuard {
public:
    explicit TReadGuard(TReadWriteLock& lock) : FLock(lock) { FLock.BeginRead(); }
    ~TReadGuard() { FLock.EndRead(); }
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;

private:
    TReadWriteLock& FLock;
};

class TWriteGuard {
public:
    explicit TWriteGuard(TReadWriteLock& lock) : FLock(lock) { FLock.BeginWrite(); }
    ~TWriteGuard() { FLock.EndWrite(); }
    TWriteGuard(const TWriteGuard&) = delete;
    TWriteGuard& operator=(const TWriteGuard&) = delete;

private:
    TReadWriteLock& FLock;
};

} // namespace WrenCore
