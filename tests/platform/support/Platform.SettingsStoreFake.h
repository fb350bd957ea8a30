// A settings store in memory for tests.
#pragma once

#include "Platform.SettingsStore.h"

#include "Platform.SettingsDocument.h"

namespace WrenPlatform {

class TFakeSettingsStore : public ISettingsStore {
public:
    bool WriteString(const std::u16string& keyPath, const std::u16string& name,
                     const std::u16string& value) override;
    std::optional<std::u16string> ReadString(const std::u16string& keyPath,
                                             const std::u16string& name) override;

    bool CanOpen = true; // false: every key fails to open, as in an unwritable store
    TSettingsDocument Document;
};

} // namespace WrenPlatform
