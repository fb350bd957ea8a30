// The main thread's queue: calls from several threads run on the main thread, each thread's in
// the order it posted them, and a queue that goes away drops what it has not run.
#include "Platform.MainThread.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace WrenPlatform;

TEST(MainThreadQueue, CallsFromSeveralThreadsRunOnTheMainThreadInTheirOrder) {
    constexpr int Threads = 4;
    constexpr int CallsEach = 200;
    TMainThreadQueue queue;
    std::vector<std::vector<int>> ran(Threads);
    bool allOnMainThread = true;
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < CallsEach; ++i)
                queue.Post([&, t, i] {
                    allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
                    ran[static_cast<std::size_t>(t)].push_back(i);
                });
        });
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::size_t total = 0;
        for (const auto& calls : ran)
            total += calls.size();
        return total == Threads * CallsEach;
    }));
    EXPECT_TRUE(allOnMainThread);
    std::vector<int> expected(CallsEach);
    for (int i = 0; i < CallsEach; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    for (const auto& calls : ran)
        EXPECT_EQ(calls, expected);
}

TEST(MainThreadQueue, AQueueThatGoesAwayDropsWhatItHasNotRun) {
    std::atomic<int> ran = 0;
    {
        TMainThreadQueue queue;
        std::thread poster([&] { queue.Post([&] { ++ran; }); });
        poster.join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);
}
