#include "WrenCore.HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace WrenCore {
namespace {

constexpr std::uintptr_t HugePageBytes = std::uintptr_t{2} << 20;

} // namespace

void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
    if (bytes < HugePageWorthBytes)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HugePageBytes - 1);
    if (last <= first)
        return;
    // Advice only: a kernel without huge pages refuses it, and the buffer works as before.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void ReserveOnHugePages(std::u16string& text, std::size_t capacity) {
    if (capacity <= text.capacity())
        return;
    if (capacity * sizeof(char16_t) < HugePageWorthBytes) {
        text.reserve(capacity);
        return;
    }
    // A fresh buffer, advised before the copy touches it: reserve on the text itself would copy
    // first.
    std::u16string bigger;
    bigger.reserve(capacity);
    AdviseHugePages(bigger.data(), bigger.capacity() * sizeof(char16_t));
    bigger.append(text);
    text.swap(bigger);
}

} // namespace WrenCore
