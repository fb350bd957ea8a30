/*
 * A single slot, made on first call; its factory opens the file store at DefaultFilePath when Get
 * first needs it.
 */
#include "Platform.SettingsStore.h"

#include "Platform.SettingsStoreFile.h"

namespace WrenPlatform {

TServiceSlot<ISettingsStore>& SettingsStoreService() {
    static TServiceSlot<ISettingsStore> slot([]() -> std::unique_ptr<ISettingsStore> {
        return std::make_unique<TFileSettingsStore>(TFileSettingsStore::DefaultFilePath());
    });
    return slot;
}

} // namespace WrenPlatform
