#include "WrenCore.HashCounts.h"

#include <algorithm>
#include <bit>

namespace WrenCore {
namespace {

constexpr std::size_t MinCapacity = 16;

// Zero stands for an empty slot; the hashes come mixed, so folding zero onto one costs nothing.
constexpr std::uint64_t KeyOf(std::uint64_t hash) noexcept {
    return hash == 0 ? 1 : hash;
}

} // namespace

void THashCounts::Clear() noexcept {
    FKeys.clear();
    FKeys.shrink_to_fit();
    FCounts.clear();
    FCounts.shrink_to_fit();
    FSize = 0;
}

void THashCounts::Reserve(std::size_t count) {
    // At most three quarters full.
    const std::size_t capacity = std::bit_ceil(std::max(MinCapacity, count + count / 3 + 1));
    if (capacity > FKeys.size())
        Rehash(capacity);
}

std::size_t THashCounts::Find(std::uint64_t key) const noexcept {
    const std::size_t mask = FKeys.size() - 1;
    std::size_t slot = static_cast<std::size_t>(key) & mask;
    while (FKeys[slot] != 0 && FKeys[slot] != key)
        slot = (slot + 1) & mask;
    return slot;
}

void THashCounts::Rehash(std::size_t capacity) {
    std::vector<std::uint64_t> keys(capacity, 0);
    std::vector<std::uint32_t> counts(capacity, 0);
    keys.swap(FKeys);
    counts.swap(FCounts);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 0)
            continue;
        const std::size_t slot = Find(keys[i]);
        FKeys[slot] = keys[i];
        FCounts[slot] = counts[i];
    }
}

void THashCounts::Add(std::uint64_t hash) {
    Reserve(FSize + 1);
    const std::uint64_t key = KeyOf(hash);
    const std::size_t slot = Find(key);
    if (FKeys[slot] == 0) {
        FKeys[slot] = key;
        FCounts[slot] = 0;
        ++FSize;
    }
    ++FCounts[slot];
}

void THashCounts::Remove(std::uint64_t hash) noexcept {
    if (FSize == 0)
        return;
    const std::uint64_t key = KeyOf(hash);
    std::size_t hole = Find(key);
    if (FKeys[hole] == 0 || --FCounts[hole] != 0)
        return;
    --FSize;
    // Backward shift: the entries after the hole that may sit in it move up, so that no probe
    // for them stops early at an empty slot.
    const std::size_t mask = FKeys.size() - 1;
    for (std::size_t next = (hole + 1) & mask; FKeys[next] != 0; next = (next + 1) & mask) {
        const std::size_t home = static_cast<std::size_t>(FKeys[next]) & mask;
        // Next may fill the hole when its home is not in the cyclic range (hole, next].
        const bool homeInRange =
            hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRange) {
            FKeys[hole] = FKeys[next];
            FCounts[hole] = FCounts[next];
            hole = next;
        }
    }
    FKeys[hole] = 0;
    FCounts[hole] = 0;
}

std::uint32_t THashCounts::Count(std::uint64_t hash) const noexcept {
    if (FSize == 0)
        return 0;
    const std::size_t slot = Find(KeyOf(hash));
    return FKeys[slot] == 0 ? 0 : FCounts[slot];
}

} // namespace WrenCore
