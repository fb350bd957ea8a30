// A vector with a gap at the place of its last insertion or removal: entries inserted or removed
// near the same place again move only the entries between the two places, not all the entries
// after them. Entries added at the very end go after the last entry without moving the gap, so
// that a pad's captures at its end do not move the gap away from the user's edit at its top.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace WrenCore {

template <class T> class TSplitVector {
public:
    std::size_t size() const noexcept { return FItems.size() - Gap(); }

    T operator[](std::size_t i) const noexcept { return FItems[Physical(i)]; }
    void Set(std::size_t i, T value) noexcept { FItems[Physical(i)] = value; }
    T back() const noexcept { return FItems[Physical(size() - 1)]; }

    void Assign(std::vector<T> items) noexcept {
        FItems = std::move(items);
        FGapStart = FGapEnd = FItems.size();
    }

    // Calls Apply(T&) on every entry of [First, Last).
    template <class TApply> void ForEach(std::size_t first, std::size_t last, TApply apply) {
        for (std::size_t i = first; i < std::min(last, FGapStart); ++i)
            apply(FItems[i]);
        for (std::size_t i = std::max(first, FGapStart); i < last; ++i)
            apply(FItems[i + Gap()]);
    }

    // Inserts Count entries at At, each set by Value(k) for k = 0..Count-1.
    template <class TValue> void Insert(std::size_t at, std::size_t count, TValue value) {
        if (count == 0)
            return;
        if (at == size()) {
            for (std::size_t k = 0; k < count; ++k)
                FItems.push_back(value(k));
            return;
        }
        MoveGap(at);
        if (Gap() < count) {
            // Room for more than this insertion: rows typed one after another near the same
            // place then move nothing.
            const std::size_t grow = count - Gap() + std::max<std::size_t>(256, size() / 64);
            FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(FGapEnd), grow, T{});
            FGapEnd += grow;
        }
        for (std::size_t k = 0; k < count; ++k)
            FItems[FGapStart + k] = value(k);
        FGapStart += count;
    }

    void Erase(std::size_t at, std::size_t count) {
        if (count == 0)
            return;
        if (at + count == size() && Physical(at) >= FGapEnd) {
            FItems.resize(Physical(at));
            return;
        }
        MoveGap(at);
        FGapEnd += count;
        if (FGapEnd == FItems.size()) {
            FItems.resize(FGapStart);
            FGapEnd = FGapStart;
        }
    }

private:
    std::size_t Gap() const noexcept { return FGapEnd - FGapStart; }
    std::size_t Physical(std::size_t i) const noexcept { return i < FGapStart ? i : i + Gap(); }

    void MoveGap(std::size_t at) {
        const auto begin = FItems.begin();
        const auto offset = [&](std::size_t i) { return begin + static_cast<std::ptrdiff_t>(i); };
        if (Gap() == 0) {
            FGapStart = FGapEnd = at;
        } else if (at < FGapStart) {
            std::move_backward(offset(at), offset(FGapStart), offset(FGapEnd));
            FGapEnd -= FGapStart - at;
            FGapStart = at;
        } else if (at > FGapStart) {
            std::move(offset(FGapEnd), offset(FGapEnd + (at - FGapStart)), offset(FGapStart));
            FGapEnd += at - FGapStart;
            FGapStart = at;
        }
    }

    std::vector<T> FItems;
    std::size_t FGapStart = 0;
    std::size_t FGapEnd = 0;
};

} // namespace WrenCore
