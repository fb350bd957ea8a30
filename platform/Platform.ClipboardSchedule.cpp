/*
 * Builds the messages of EClipboardReadLimit from the limits a reader kept.
 */
#include "Platform.ClipboardSchedule.h"

#include "WrenCore.Encoding.h"

#include <string>

namespace WrenPlatform {

EClipboardReadLimit::EClipboardReadLimit(std::u16string_view reason)
    : WrenCore::Exception(std::u16string(reason)) {}

EClipboardReadLimit EClipboardReadLimit::TooLarge(const RReadLimits& Limits) {
    // Whole megabytes, rounded down: 64 << 20 gives "64 MB" and 1.5 MB gives "1 MB", while a limit
    // under 1 MB, such as 4096, is printed as "4096 bytes".
    const std::size_t mb = Limits.Size >> 20;
    return EClipboardReadLimit(u"the copy is larger than " +
                               WrenCore::U16(mb > 0 ? std::to_string(mb) + " MB"
                                                    : std::to_string(Limits.Size) + " bytes"));
}

EClipboardReadLimit EClipboardReadLimit::TooSlow(const RReadLimits& Limits) {
    const auto ms = Limits.Time.count();
    return EClipboardReadLimit(u"the program that holds it took longer than " +
                               WrenCore::U16(ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                                            : std::to_string(ms) + " ms") +
                               u" to send the copy");
}

} // namespace WrenPlatform
