#include "WrenCore.HashCounts.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using WrenCore::THashCounts;

namespace {

// Every count agrees with a plain map's.
void ExpectSame(const THashCounts& counts, const std::map<std::uint64_t, std::uint32_t>& expected,
                const std::vector<std::uint64_t>& keys) {
    std::size_t distinct = 0;
    for (const auto& [key, count] : expected)
        distinct += count > 0 ? 1 : 0;
    ASSERT_EQ(counts.Size(), distinct);
    for (std::uint64_t key : keys) {
        const auto it = expected.find(key);
        ASSERT_EQ(counts.Count(key), it == expected.end() ? 0u : it->second) << key;
    }
}

TEST(HashCounts, AddsAndRemovesCountsOfEachHash) {
    THashCounts counts;
    EXPECT_EQ(counts.Count(7), 0u);
    counts.Remove(7); // nothing to remove
    counts.Add(7);
    counts.Add(7);
    counts.Add(0); // zero is a hash like any other
    EXPECT_EQ(counts.Count(7), 2u);
    EXPECT_EQ(counts.Count(0), 1u);
    EXPECT_EQ(counts.Size(), 2u);
    counts.Remove(7);
    EXPECT_EQ(counts.Count(7), 1u);
    counts.Remove(7);
    counts.Remove(7);
    EXPECT_EQ(counts.Count(7), 0u);
    EXPECT_EQ(counts.Size(), 1u);
    counts.Clear();
    EXPECT_EQ(counts.Count(0), 0u);
    EXPECT_EQ(counts.Size(), 0u);
}

// Random additions and removals against a map, with hashes that share their low bits (they all
// probe the same run of slots, so removals must move the run's later entries up) and hashes
// spread out, through several growths of the table.
TEST(HashCounts, AgreesWithAMapThroughCollisionsRemovalsAndGrowth) {
    for (const std::uint64_t spread : {std::uint64_t{1} << 32, std::uint64_t{0x9E3779B97F4A7C15}}) {
        SCOPED_TRACE(spread);
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> keys;
        for (std::uint64_t i = 0; i < 300; ++i)
            keys.push_back(i * spread + (i % 3)); // few distinct low bits when spread is 2^32
        THashCounts counts;
        std::map<std::uint64_t, std::uint32_t> expected;
        for (int step = 0; step < 20000; ++step) {
            const std::uint64_t key = keys[random() % keys.size()];
            if (random() % 5 < 3) {
                counts.Add(key);
                ++expected[key];
            } else {
                counts.Remove(key);
                if (expected[key] > 0)
                    --expected[key];
            }
            if (step % 997 == 0)
                ExpectSame(counts, expected, keys);
        }
        ExpectSame(counts, expected, keys);
        // Emptied again, every slot is found free.
        for (auto& [key, count] : expected)
            while (count > 0) {
                counts.Remove(key);
                --count;
            }
        ExpectSame(counts, expected, keys);
    }
}

} // namespace
