/*
 * The slot's default, made on first Get, is a TAlsaTonePlayer built without arguments.
 */
#include "Platform.Tone.h"

#include "Platform.ToneAlsa.h"

namespace WrenPlatform {

TServiceSlot<ITonePlayer>& TonePlayerService() {
    static TServiceSlot<ITonePlayer> slot(
        []() -> std::unique_ptr<ITonePlayer> { return std::make_unique<TAlsaTonePlayer>(); });
    return slot;
}

} // namespace WrenPlatform
