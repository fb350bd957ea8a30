// Big buffers on huge pages. A newly touched 4 KiB page costs a fault of its own; a text of a
// hundred megabytes takes hundreds of milliseconds to fault in that way, and a small fraction of
// that on 2 MiB pages. The kernel is only asked: where it keeps huge pages for those who ask
// (transparent huge pages in "madvise" or "always" mode) it grants them, elsewhere nothing changes.
#pragma once

#include <cstddef>
#include <string>

namespace WrenCore {

// Buffers smaller than this are left alone: they hold at most one whole huge page.
constexpr std::size_t HugePageWorthBytes = std::size_t{4} << 20;

// Asks for huge pages for the whole 2 MiB pages inside [Data, Data + Bytes). Best done before
// the memory is first touched.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

// Gives Text room for Capacity code units, in a buffer asked for huge pages before the text is
// copied into it. Nothing when it has that room already.
template <class TString> void ReserveOnHugePages(TString& text, std::size_t capacity) {
    if (capacity <= text.capacity())
        return;
    if (capacity * sizeof(typename TString::value_type) < HugePageWorthBytes) {
        text.reserve(capacity);
        return;
    }
    // A fresh buffer, advised before the copy touches it: reserve on the text itself would copy
    // first.
    TString bigger;
    bigger.reserve(capacity);
    AdviseHugePages(bigger.data(), bigger.capacity() * sizeof(typename TString::value_type));
    bigger.append(text);
    text.swap(bigger);
}

} // namespace WrenCore
