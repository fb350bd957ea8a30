#include "WrenCore.HandOver.h"

namespace WrenCore {

void THandOverRule::OwnerGone(std::uint32_t Time) {
    FGoneAt = Time;
}

void THandOverRule::Forget() {
    FLastText.reset();
    FGoneAt.reset();
}

bool THandOverRule::Taken(std::uint32_t Time, std::u16string_view Text) {
    // Unsigned subtraction keeps the difference right across the clock's wrap-around; a new owner
    // stamped before the departure (a difference near 2^32) is no hand-over.
    const bool handOver = FGoneAt && FLastText && *FLastText == Text && Time - *FGoneAt <= WindowMs;
    FLastText = std::u16string(Text);
    FGoneAt.reset();
    return handOver;
}

} // namespace WrenCore
