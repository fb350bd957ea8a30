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

} // namespace WrenCore
