// How many times each 64-bit hash was added: the index of a pad's folded lines, one entry per
// distinct line, with no text in it. An open-addressing table in two flat arrays (12 bytes a slot,
// at most three quarters full), so that a pad of a million lines costs tens of megabytes less
// than a node-based map and a lookup touches one or two cache lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WrenCore {

class THashCounts {
public:
    void Clear() noexcept;
    // Makes room for Count distinct hashes without growing again.
    void Reserve(std::size_t count);
    void Add(std::uint64_t hash);
    // Removes one of Hash's additions; nothing when it has none.
    void Remove(std::uint64_t hash) noexcept;
    std::uint32_t Count(std::uint64_t hash) const noexcept;
    // Distinct hashes held.
    std::size_t Size() const noexcept { return FSize; }

private:
    // The slot holding Key, or the empty slot where it belongs.
    std::size_t Find(std::uint64_t key) const noexcept;
    void Rehash(std::size_t capacity);

    // Zero marks an empty slot; a hash of zero is kept as one (see KeyOf).
    std::vector<std::uint64_t> FKeys;
    std::vector<std::uint32_t> FCounts;
    std::size_t FSize = 0;
};

} // namespace WrenCore
