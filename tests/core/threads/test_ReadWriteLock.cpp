#include "WrenCore.Errors.h"
#include "WrenCore.ReadWriteLock.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace WrenCore;
using namespace std::chrono_literals;

namespace {

// The waits are generous: a thread may be slow to start on a busy machine.
constexpr auto Generous = 60s;

TEST(ReadWriteLock, WritersAreExclusiveAndReEnterTheirLock) {
    TReadWriteLock lock;
    // Plain integers: any access outside the lock's protection is a data race for ThreadSanitizer.
    long first = 0, second = 0;
    std::atomic<int> writersInside{0}, readersInside{0};
    std::atomic<bool> overlap{false};
    constexpr int Writers = 4, Readers = 4, Rounds = 2000;

    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; ++i) {
                TWriteGuard outer(lock);
                if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                    overlap = true;
                ++first;
                {
                    TWriteGuard inner(lock); // the writer takes its lock again
                    TReadGuard read(lock);   // and reads under it
                    ++second;
                }
                writersInside.fetch_sub(1);
            }
        });
    for (int r = 0; r < Readers; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; ++i) {
                TReadGuard outer(lock);
                readersInside.fetch_add(1);
                if (writersInside.load() != 0)
                    overlap = true;
                {
                    TReadGuard nested(lock);
                    if (first != second)
                        overlap = true;
                }
                readersInside.fetch_sub(1);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(first, Writers * Rounds);
    EXPECT_EQ(second, Writers * Rounds);
}

TEST(ReadWriteLock, ReadersShareTheLock) {
    TReadWriteLock lock;
    std::atomic<int> inside{0};
    auto reader = [&] {
        TReadGuard guard(lock);
        ++inside;
        // Both readers must be inside at once, or this waits until its deadline.
        EXPECT_TRUE(WrenTest::WaitUntil([&] { return inside.load() == 2; }, Generous));
    };
    std::thread a(reader), b(reader);
    a.join();
    b.join();
}

TEST(ReadWriteLock, NestedReadDoesNotWaitForAWaitingWriter) {
    TReadWriteLock lock;
    std::atomic<bool> writerStarted{false}, writerDone{false};
    lock.BeginRead();
    std::thread writer([&] {
        writerStarted = true;
        TWriteGuard guard(lock);
        writerDone = true;
    });
    ASSERT_TRUE(WrenTest::WaitUntil([&] { return writerStarted.load(); }, Generous));
    std::this_thread::sleep_for(50ms); // let the writer queue up
    EXPECT_FALSE(writerDone);
    lock.BeginRead(); // a new reader would wait here; a nested one must not
    lock.EndRead();
    EXPECT_FALSE(writerDone);
    lock.EndRead();
    writer.join();
    EXPECT_TRUE(writerDone);
}

TEST(ReadWriteLock, ReaderCannotPromoteItself) {
    TReadWriteLock lock;
    TReadGuard read(lock);
    try {
        lock.BeginWrite();
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(),
                  u"TReadWriteLock.BeginWrite: a read lock cannot be promoted to a write lock");
    }
    // Other threads can still read; the lock is not damaged.
    std::thread other([&] { TReadGuard again(lock); });
    other.join();
}

} // namespace
