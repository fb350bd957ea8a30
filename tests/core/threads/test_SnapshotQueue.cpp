#include "WrenCore.SnapshotQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using WrenCore::TSnapshotQueue;

namespace {

struct RItem {
    int Number = 0;
    std::u16string Text; // heap-allocated for longer numbers: moves must hand it over whole
};

// A producer pushes as fast as it can while the consumer takes whatever waits, as the clipboard
// reader's thread and the interface thread do. Every item arrives once, in order, intact, and
// each wake-up the producer asks for is for a queue the consumer had emptied.
TEST(SnapshotQueue, HandsEveryItemOverInOrderUnderAProducerThread) {
    TSnapshotQueue<RItem> queue;
    constexpr int Items = 200000;
    std::atomic<bool> producerDone{false};
    std::atomic<int> wakeUps{0};

    std::thread producer([&] {
        for (int i = 0; i < Items; ++i) {
            RItem item{i, std::u16string(static_cast<std::size_t>(i % 40), u'x') + u"#"};
            if (queue.Push(std::move(item)))
                wakeUps.fetch_add(1);
        }
        producerDone.store(true);
    });

    std::vector<int> received;
    received.reserve(Items);
    int takes = 0;
    for (;;) {
        const bool finished = producerDone.load();
        std::vector<RItem> batch = queue.TakeAll();
        if (!batch.empty())
            ++takes;
        for (RItem& item : batch) {
            ASSERT_EQ(item.Text.size(), static_cast<std::size_t>(item.Number % 40) + 1);
            ASSERT_EQ(item.Text.back(), u'#');
            received.push_back(item.Number);
        }
        if (finished && queue.Size() == 0)
            break;
    }
    producer.join();

    ASSERT_EQ(received.size(), static_cast<std::size_t>(Items));
    for (int i = 0; i < Items; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    // A wake-up is asked only by a push into an empty queue, so there are never more than the
    // batches taken, and at least one.
    EXPECT_GE(wakeUps.load(), 1);
    EXPECT_LE(wakeUps.load(), takes);
}

TEST(SnapshotQueue, ClearDropsWhatWaitsAndTheNextPushWakesAgain) {
    TSnapshotQueue<int> queue;
    EXPECT_TRUE(queue.Push(1));
    EXPECT_FALSE(queue.Push(2));
    EXPECT_EQ(queue.Size(), 2u);
    queue.Clear();
    EXPECT_TRUE(queue.TakeAll().empty());
    EXPECT_TRUE(queue.Push(3));
    EXPECT_EQ(queue.TakeAll(), std::vector<int>{3});
}

} // namespace
