// A cheap fingerprint of a file's bytes, fed in pieces: what a save or a read left on disk is
// recorded by it, and an append extends it without reading the file again. It tells "the same
// bytes" from "other bytes" for files that tools rewrite or touch; it is not proof against a
// file made on purpose to collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace WrenCore {

class TContentDigest {
public:
    // Feeds the next bytes of the stream; the value depends only on the whole stream, not on how
    // it was cut into pieces.
    void Add(std::string_view bytes) noexcept;
    std::uint64_t Value() const noexcept;
    std::uint64_t Length() const noexcept { return FLength; }

    bool operator==(const TContentDigest& other) const noexcept {
        return FLength == other.FLength && Value() == other.Value();
    }

    static TContentDigest Of(std::string_view bytes) noexcept {
        TContentDigest digest;
        digest.Add(bytes);
        return digest;
    }

private:
    void Mix(std::uint64_t word) noexcept;

    std::uint64_t FState = 0x9E3779B97F4A7C15ULL;
    std::uint64_t FLength = 0;
    // Bytes of a word not yet complete, lowest first.
    std::uint64_t FPending = 0;
};

} // namespace WrenCore
