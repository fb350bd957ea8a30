/*
 * Folds a byte stream into one 64-bit state, eight bytes at a time as little-endian words. The
 * unfinished word and the total length stay aside, so Value can finish the digest without changing
 * the state, and Add can go on afterwards.
 */
#include "WrenCore.ContentDigest.h"

#include <cstring>

namespace WrenCore {
namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4FULL;

std::uint64_t RotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t LoadLittleEndian(const char* bytes) {
    std::uint64_t word = 0;
    // Byte 0 ends up lowest whatever the host's byte order.
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(bytes[i]);
    return word;
}

} // namespace

void TContentDigest::Mix(std::uint64_t word) noexcept {
    FState = RotateLeft(FState ^ (word * Prime2), 31) * Prime1;
}

void TContentDigest::Add(std::string_view bytes) noexcept {
    // Used counts the bytes already pending. After Add("abc"), Add("defghi") puts d through h into
    // the pending word and mixes it, which leaves only i pending.
    std::size_t used = FLength % 8;
    FLength += bytes.size();
    // Words are cut at multiples of eight from the stream's start, whatever the pieces.
    while (used != 0 && !bytes.empty()) {
        FPending |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.front()))
                    << (8 * used);
        bytes.remove_prefix(1);
        if (++used == 8) {
            Mix(FPending);
            FPending = 0;
            used = 0;
        }
    }
    while (bytes.size() >= 8) {
        Mix(LoadLittleEndian(bytes.data()));
        bytes.remove_prefix(8);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        FPending |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
}

std::uint64_t TContentDigest::Value() const noexcept {
    std::uint64_t value = FState ^ (FPending * Prime1) ^ (FLength * Prime2);
    value ^= value >> 33;
    value *= Prime2;
    value ^= value >> 29;
    value *= Prime1;
    value ^= value >> 32;
    return value;
}

} // namespace WrenCore
